// A console reporter for benchmarks held to fixed time limits (a paint under 2 ms): after the usual
// table it prints, for each benchmark it was given, the median CPU time per iteration over the
// repetitions, their range (fastest .. slowest) and the limit, and marks a median above its limit.
// Use it with WithRepetitionsByDefault (PeerRatioReporter.h), so that the repetitions of all
// benchmarks run interleaved and a busy spell of the machine does not fall on one benchmark only.
//
//   int main(int argc, char** argv) {
//     benchmarksupport::WithRepetitionsByDefault args(argc, argv, 9, 0.05);
//     benchmark::Initialize(&args.Argc(), args.Argv());
//     benchmarksupport::TimeTargetReporter reporter({{"BM_Paint<PannerView>", 2e-3}});
//     benchmark::RunSpecifiedBenchmarks(&reporter);
//   }
#ifndef BENCH_SUPPORT_TIMETARGETREPORTER_H
#define BENCH_SUPPORT_TIMETARGETREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchmarksupport {

struct TimeTarget {
  std::string name;  // benchmark name with its arguments ("BM_Paint<PannerView>")
  double seconds;    // the median CPU time per iteration is to stay at or below this
};

class TimeTargetReporter : public benchmark::ConsoleReporter {
 public:
  explicit TimeTargetReporter(std::vector<TimeTarget> targets) : mTargets(std::move(targets)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      mTimes[NameOf(run)].push_back(run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-44s %12s %25s %10s\n", "benchmark", "median", "range", "target");
    for (const TimeTarget& t : mTargets) {
      auto found = mTimes.find(t.name);
      if (found == mTimes.end() || found->second.empty()) {
        std::fprintf(out, "%-44s %12s %25s %8.3fms\n", t.name.c_str(), "missing", "", t.seconds * 1e3);
        continue;
      }
      std::vector<double> v = found->second;
      std::sort(v.begin(), v.end());
      const double median = (v.size() % 2) ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
      char range[64];
      std::snprintf(range, sizeof(range), "%.3f .. %.3fms (%zu)", v.front() * 1e3, v.back() * 1e3, v.size());
      std::fprintf(out, "%-44s %10.3fms %25s %8.3fms%s\n", t.name.c_str(), median * 1e3, range, t.seconds * 1e3,
                   median <= t.seconds ? "" : "  (above target)");
    }
  }

 private:
  static std::string NameOf(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }

  std::vector<TimeTarget> mTargets;
  std::map<std::string, std::vector<double>> mTimes;  // CPU seconds per iteration, one per repetition
};

}  // namespace benchmarksupport

#endif
