// A console reporter for latency benchmarks whose every repetition measures many single events
// and reports their median and 99th percentile as counters (median_us, p99_us): after the usual
// table it prints, for each benchmark it was given, the median over the repetitions of those two
// figures with their range (lowest .. highest), beside the limits they are held to, and marks a
// figure above its limit. A benchmark given without limits (a raw peer) is printed for comparison.
// Use it with WithRepetitionsByDefault (PeerRatioReporter.h), so the repetitions interleave.
//
//   benchmarksupport::LatencyTargetReporter reporter({{"BM_HostToSystem", 1000.0, 5000.0},
//                                                     {"BM_RawTcpRoundTrip", 0.0, 0.0}});
//   benchmark::RunSpecifiedBenchmarks(&reporter);
#ifndef BENCH_SUPPORT_LATENCYTARGETREPORTER_H
#define BENCH_SUPPORT_LATENCYTARGETREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchmarksupport {

struct LatencyTarget {
  std::string name;     // benchmark name with its arguments
  double medianMicros;  // the median of the repetitions' medians is to stay at or below this; 0: none
  double p99Micros;     // the same for the 99th percentiles; 0: none
};

class LatencyTargetReporter : public benchmark::ConsoleReporter {
 public:
  explicit LatencyTargetReporter(std::vector<LatencyTarget> targets) : mTargets(std::move(targets)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto median = run.counters.find("median_us");
      const auto p99 = run.counters.find("p99_us");
      if (median == run.counters.end() || p99 == run.counters.end()) continue;
      mMedians[NameOf(run)].push_back(median->second.value);
      mP99s[NameOf(run)].push_back(p99->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-30s %10s %22s %8s %10s %22s %8s\n", "benchmark (us)", "median", "range", "limit", "p99",
                 "range", "limit");
    for (const LatencyTarget& t : mTargets) {
      const auto medians = mMedians.find(t.name);
      if (medians == mMedians.end() || medians->second.empty()) {
        std::fprintf(out, "%-30s %10s\n", t.name.c_str(), "missing");
        continue;
      }
      const Figure median = Summary(medians->second);
      const Figure p99 = Summary(mP99s[t.name]);
      std::fprintf(out, "%-30s %10.1f %22s %8s %10.1f %22s %8s%s\n", t.name.c_str(), median.middle,
                   median.range.c_str(), Limit(t.medianMicros).c_str(), p99.middle, p99.range.c_str(),
                   Limit(t.p99Micros).c_str(),
                   (Above(median.middle, t.medianMicros) || Above(p99.middle, t.p99Micros)) ? "  (above limit)" : "");
    }
  }

 private:
  struct Figure {
    double middle;
    std::string range;
  };

  static Figure Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double middle = (v.size() % 2) ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    char range[64];
    std::snprintf(range, sizeof(range), "%.1f .. %.1f (%zu)", v.front(), v.back(), v.size());
    return {middle, range};
  }
  static std::string Limit(double micros) {
    if (micros <= 0.0) return "-";
    char text[32];
    std::snprintf(text, sizeof(text), "%.0f", micros);
    return text;
  }
  static bool Above(double value, double limit) { return (limit > 0.0) && (value > limit); }
  static std::string NameOf(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }

  std::vector<LatencyTarget> mTargets;
  std::map<std::string, std::vector<double>> mMedians;
  std::map<std::string, std::vector<double>> mP99s;
};

}  // namespace benchmarksupport

#endif
