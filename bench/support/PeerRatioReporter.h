// A console reporter for benchmarks that measure the project's code beside a peer or a limit in the
// same program (msgpack-c, memcpy, raw TCP), or beside itself on a smaller input (for how it
// grows): after the usual table it prints, for each pair it was given, the median per-iteration
// CPU time of each side with the range of its repetitions, the ratio of the medians and the
// target that ratio is held to.
//
//   int main(int argc, char** argv) {
//     benchmarksupport::WithRepetitionsByDefault args(argc, argv, 15, 0.1);
//     benchmark::Initialize(&args.Argc(), args.Argv());
//     benchmarksupport::PeerRatioReporter reporter({{"BM_OurUnflatten", "BM_PeerUnpack", 1.0}});
//     benchmark::RunSpecifiedBenchmarks(&reporter);
//   }
//
// A pair with a peer scale compares costs per item: {"BM_Read/1024", "BM_Read/16", 1.5, 64.0} holds
// the cost per item of 1024 items to 1.5 x that of 16.
//
// The figures come from the repetitions themselves (with --benchmark_repetitions; a single run
// otherwise), never from the fastest one alone: a ratio of two fastest repetitions hides how much
// a shared machine disturbed either side, which the range shows. A pair whose benchmarks did not
// run (filtered out, or failed) is reported as missing.
//
// WithRepetitionsByDefault gives a program that is run without any repetition flag interleaved
// repetitions: the repetitions of all benchmarks run in a random order, so that a spell in which
// another guest of the machine slows it falls on both sides of a ratio rather than on one.
#ifndef BENCH_SUPPORT_PEERRATIOREPORTER_H
#define BENCH_SUPPORT_PEERRATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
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
  double peerScale = 1.0;  // the peer's time is multiplied by this first: for a cost per item, the
                           // ratio of the two runs' item counts (ours / peer)
};

/** Adds the fastest repetition to a benchmark's aggregates (for ->Apply), for the table; the
 *  ratios use the medians whatever a benchmark computes. */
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

/** The median and the range of a set of per-iteration times (seconds). */
struct Spread {
  double median = 0, lowest = 0, highest = 0;
  size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.median = (n % 2) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  s.lowest = v.front();
  s.highest = v.back();
  s.count = n;
  return s;
}

class PeerRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit PeerRatioReporter(std::vector<PeerRatio> ratios) : mRatios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      mTimes[NameOf(run)].push_back(Seconds(run));  // one repetition (interleaved runs come one by one)
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\nmedian per iteration over the repetitions, with their range (lowest..highest)\n");
    std::fprintf(out, "%-36s %-30s %-36s %-30s %7s %7s\n", "ours", "median (range)", "peer or limit",
                 "median (range)", "ratio", "target");
    for (const PeerRatio& r : mRatios) {
      const auto o = mTimes.find(r.ours);
      const auto p = mTimes.find(r.peer);
      char target[16] = "-";
      if (r.target > 0.0) std::snprintf(target, sizeof(target), "%.2f", r.target);
      if (o == mTimes.end() || p == mTimes.end()) {
        std::fprintf(out, "%-36s %-30s %-36s %-30s %7s %7s\n", r.ours.c_str(), "", r.peer.c_str(), "",
                     "missing", target);
        continue;
      }
      const Spread so = SpreadOf(o->second);
      const Spread sp = SpreadOf(p->second);
      const double ratio = (sp.median > 0.0) ? so.median / (sp.median * r.peerScale) : 0.0;
      std::string peer = r.peer;
      if (r.peerScale != 1.0) peer += " x" + FormatScale(r.peerScale);
      std::fprintf(out, "%-36s %-30s %-36s %-30s %7.2f %7s%s\n", r.ours.c_str(), Text(so).c_str(), peer.c_str(),
                   Text(sp).c_str(), ratio, target,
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

  static std::string FormatScale(double scale) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", scale);
    return text;
  }

  // "412 ns (398..455)", in the unit that suits the median.
  static std::string Text(const Spread& s) {
    const double scale = (s.median < 1e-6) ? 1e9 : (s.median < 1e-3) ? 1e6 : (s.median < 1.0) ? 1e3 : 1.0;
    const char* unit = (scale == 1e9) ? "ns" : (scale == 1e6) ? "us" : (scale == 1e3) ? "ms" : "s";
    char text[64];
    std::snprintf(text, sizeof(text), "%.4g %s (%.4g..%.4g)", s.median * scale, unit, s.lowest * scale,
                  s.highest * scale);
    return text;
  }

  std::vector<PeerRatio> mRatios;
  std::map<std::string, std::vector<double>> mTimes;  // CPU seconds per iteration of each repetition
};

}  // namespace benchmarksupport

#endif
