// A console reporter for benchmarks that measure the project's code beside a peer or a limit in the
// same program (msgpack-c, memcpy, raw TCP), or beside itself on a smaller input (for how it
// grows): after the usual table it prints, for each pair it was given, the ratio of the two
// per-iteration CPU times and the target that ratio is held to.
//
//   int main(int argc, char** argv) {
//     benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
//     benchmark::Initialize(&args.Argc(), args.Argv());
//     benchmarksupport::PeerRatioReporter reporter({{"BM_OurUnflatten", "BM_PeerUnpack", 1.0}});
//     benchmark::RunSpecifiedBenchmarks(&reporter);
//   }
//
// With --benchmark_repetitions the fastest repetition of each benchmark is used when the benchmark
// computes the "min" statistic (AddMinStatistic), else the median: on a shared machine the fastest
// run is the one least disturbed by other work. A pair whose benchmarks did not run (filtered
// out, or failed) is reported as missing.
//
// WithRepetitionsByDefault gives a program that is run without any repetition flag interleaved
// repetitions: the repetitions of all benchmarks run in a random order, so that a spell in which
// another guest of the machine slows it falls on both sides of a ratio rather than on one.
#ifndef BENCH_SUPPORT_PEERRATIOREPORTER_H
#define BENCH_SUPPORT_PEERRATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchmarksupport {

struct PeerRatio {
  std::string ours;   // benchmark name (with its arguments, "BM_Compact/4000") of the project's code
  std::string peer;   // the same of the peer or limit, or of a smaller run of the same code
  double target;      // the ratio ours / peer is to stay at or below this; 0 when the pair is
                      // printed for information only
};

/** Lets a benchmark report its fastest repetition as the aggregate "min" (for ->Apply). */
inline void AddMinStatistic(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) {
    double m = v.empty() ? 0.0 : v[0];
    for (double x : v) m = (x < m) ? x : m;
    return m;
  });
}

/** The arguments for benchmark::Initialize: argv as given, plus repetitions repetitions of
 *  minSeconds each in random interleaving when argv names none of the repetition, minimum time and
 *  interleaving flags. The strings live as long as the returned object. */
class WithRepetitionsByDefault {
 public:
  WithRepetitionsByDefault(int argc, char** argv, int repetitions, double minSeconds) {
    bool given = false;
    for (int i = 0; i < argc; i++) {
      mArgs.emplace_back(argv[i]);
      for (const char* flag : {"--benchmark_repetitions", "--benchmark_min_time",
                               "--benchmark_enable_random_interleaving"}) {
        given = given || (i > 0 && mArgs.back().rfind(flag, 0) == 0);
      }
    }
    if (!given) {
      char minTime[32];
      std::snprintf(minTime, sizeof(minTime), "%g", minSeconds);
      mArgs.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
      mArgs.push_back(std::string("--benchmark_min_time=") + minTime);
      mArgs.push_back("--benchmark_enable_random_interleaving=true");
    }
    for (std::string& a : mArgs) mPointers.push_back(a.data());
    mPointers.push_back(nullptr);
    mArgc = int(mArgs.size());
  }

  int& Argc() { return mArgc; }
  char** Argv() { return mPointers.data(); }

 private:
  std::vector<std::string> mArgs;
  std::vector<char*> mPointers;
  int mArgc = 0;
};

class PeerRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit PeerRatioReporter(std::vector<PeerRatio> ratios) : mRatios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Rank: a single run 0, the median 1, the fastest repetition 2; the highest seen wins.
      const int rank = (run.run_type != Run::RT_Aggregate) ? 0
                       : (run.aggregate_name == "median") ? 1
                       : (run.aggregate_name == "min")    ? 2
                                                          : -1;
      if (rank < 0) continue;
      const std::string name = NameOf(run);
      const auto seen = mRanks.find(name);
      if (seen != mRanks.end() && seen->second > rank) continue;
      mRanks[name] = rank;
      mTimes[name] = Seconds(run);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-40s %-40s %8s %8s\n", "ours", "peer or limit", "ratio", "target");
    for (const PeerRatio& r : mRatios) {
      const auto o = mTimes.find(r.ours);
      const auto p = mTimes.find(r.peer);
      char target[16] = "-";
      if (r.target > 0.0) std::snprintf(target, sizeof(target), "%.2f", r.target);
      if (o == mTimes.end() || p == mTimes.end() || p->second <= 0.0) {
        std::fprintf(out, "%-40s %-40s %8s %8s\n", r.ours.c_str(), r.peer.c_str(), "missing", target);
        continue;
      }
      const double ratio = o->second / p->second;
      std::fprintf(out, "%-40s %-40s %8.2f %8s%s\n", r.ours.c_str(), r.peer.c_str(), ratio, target,
                   (r.target <= 0.0 || ratio <= r.target) ? "" : "  (above target)");
    }
  }

 private:
  // The benchmark's name with its arguments ("BM_Compact/4000"), without repetition or aggregate.
  static std::string NameOf(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }

  static double Seconds(const Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  std::vector<PeerRatio> mRatios;
  std::map<std::string, double> mTimes;  // CPU seconds per iteration, by benchmark name
  std::map<std::string, int> mRanks;      // which figure mTimes holds, see ReportRuns
};

}  // namespace benchmarksupport

#endif
