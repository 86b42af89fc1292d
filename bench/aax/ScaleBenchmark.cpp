// A console's worth of instances in one host: the plug-in library in the test host, N instances
// made by the host script's "create N instances" step, all connected by name to one simulated
// system (64 named channels) on a veth peer, for N = 1, 8, 32 and 64 in one run, each N in a host
// of its own. The whole program runs in a network namespace of its own (entered first in main);
// the system runs in another, so that discovery and lookups go over the veth pair as on a
// console's network. Per N it prints:
//
//   threads        threads of the process with the N instances connected, and per instance added
//                  (over the host's own before the first instance)
//   rss_mb         resident memory, and per instance added (MB)
//   connect_s      from the N-th instance's creation to every instance holding its channel's
//                  position (both sessions up, its channel subscribed); create+con: the same from
//                  the first instance's creation (the host pumps its message loop while it
//                  creates instances, so the first ones connect meanwhile)
//   idle_cpu_%     CPU time of the whole process per second while idle, in % of one core
//                  (20 s unless --idle-seconds says otherwise; the figures to quote use 20 s)
//   idle_msg/s     Messages and datagrams the host sends while idle (discovery queries,
//                  keep-alives, pings, requests), counted in the system's log
//   burst          the system moves every instance's channel 50 times a second (--burst-seconds,
//                  5 s): median and p99 from the system's send (its log line of the move) to the
//                  host record's new X, in ms, the share of the values that arrived (each run's
//                  value once per instance), and the process's CPU time, in % of one core
//   and the idle CPU time by thread name, to tell where it goes.
//
// --repetitions=R runs the whole sequence of counts R times (interleaved) and holds the medians
// over the repetitions, printed with their range, to the targets.
//
// Targets: idle with 64 instances under 2 % of one core, growing no faster than N; under 4 MB per
// added instance; no thread per instance beyond its connection thread (the discovery modules of
// the process share one thread, and one timer beats every connection's pulse); 64
// instances connected within 5 s; burst median under 2 ms, p99 under 10 ms, CPU under 25 %.
// The host parameter selects channels 1 to 32, so past 32 instances two share each channel: the
// system moves min(N, 32) rows and every instance gets 50 values a second all the same.
//
// The system's process stands for another machine: it runs on the processors this program is not
// pinned to. Both clocks are CLOCK_MONOTONIC (the system logs with --log-clock monotonic), so that times of
// the two processes compare. Not a test: run by hand, pinned to two cores, for instance
//   taskset -c 4,5 build/bench/bench_ScaleBenchmark [--idle-seconds=S] [--burst-seconds=S]
// The plug-in's own console output goes to /dev/null (--plugin-output=FILE keeps it); --only=N
// runs one count (for a profiler); --system-log=FILE keeps the system's log.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostScript.h"
#include "ScriptRunner.h"
#include "SystemOnVeth.h"
#include "TestHost.h"
#include "support/PrivateNetworkNamespace.h"

namespace {

constexpr char kPlugIn[] = AAX_REAL_PLUGIN_PATH;
constexpr char kSystemName[] = "Scale Stage";
constexpr char kX[] = "ZGL_X";
constexpr int kSystemChannels = 64;
constexpr int kSelectableChannels = 32;  // the channel parameter's range
constexpr int kCounts[] = {1, 8, 32, 64};
constexpr int kMovesPerSecond = 50;
constexpr int kMoveSteps = 2000;     // a moved row's x runs through 2000 steps from -1000
constexpr int kMoveRowStride = 37;   // rows start 37 steps apart
constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::seconds(2);

double gIdleSeconds = 20.0;
double gBurstSeconds = 5.0;
int gOnly = 0;  // one count only (for a profiler), 0: all
int gRepetitions = 1;  // of the whole sequence of counts, interleaved
FILE* gOut = stdout;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

/** Row n rests at x = -1000 + 10 n: the host's X n / 200. */
double RestingX(int row) { return double(row) / 200.0; }
/** Run k of a move puts row n at x = -1000 + ((k + 37 n) mod 2000). */
double MovedX(int run, int row) { return double((run + kMoveRowStride * row) % kMoveSteps) / double(kMoveSteps); }

/** Where each row of the system is now (the host's X): a later count's instances connect to rows
 *  that an earlier count's burst has moved. */
std::vector<double> gRowX;

/** The counts this run measures, in order. */
std::vector<int> Counts() {
  std::vector<int> out;
  for (const int count : kCounts)
    if ((gOnly == 0) || (count == gOnly)) out.push_back(count);
  return out;
}

/** The scenario: 64 named rows at rest, and one repeated move of the rows in use per count, each
 *  cued by the next signal. */
std::string Scenario() {
  std::ostringstream s;
  s << "\"system\": {\"name\": \"" << kSystemName << "\"}, \"clock\": {\"pushSeconds\": 1}, \"controlPoints\": [";
  for (int n = 0; n < kSystemChannels; n++) {
    s << (n ? ", " : "") << "{\"address\": \"MatrixRow Name " << n << "\", \"value\": \"Channel " << (n + 1) << "\"}, "
      << "{\"address\": \"MatrixRow Position " << n << "\", \"value\": [" << (-1000 + 10 * n) << ", 0]}";
  }
  s << "], \"actions\": [";
  const int runs = int(std::lround(gBurstSeconds * kMovesPerSecond));
  std::vector<int> counts;
  for (int r = 0; r < gRepetitions; r++)
    for (const int count : Counts()) counts.push_back(count);
  for (size_t i = 0; i < counts.size(); i++) {
    s << (i ? ", " : "") << "{\"afterSignal\": {\"count\": " << (i + 1) << "}, \"do\": \"movePositions\", \"every\": "
      << (1.0 / kMovesPerSecond) << ", \"times\": " << runs << ", \"channels\": "
      << std::min(counts[i], kSelectableChannels) << "}";
  }
  s << "]";
  return s.str();
}

// ---- The process ------------------------------------------------------------------------------------

int ThreadCount() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') n++;
    closedir(dir);
  }
  return n;
}

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/** CPU seconds of each thread by name (threads of one name added up). */
std::map<std::string, double> CpuByThreadName() {
  std::map<std::string, double> out;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const std::string base = std::string("/proc/self/task/") + e->d_name;
      char name[64] = {};
      unsigned long long nanos = 0;
      if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
        if (std::fgets(name, sizeof(name), f) == nullptr) name[0] = '\0';
        std::fclose(f);
      }
      if (FILE* f = std::fopen((base + "/schedstat").c_str(), "r")) {
        if (std::fscanf(f, "%llu", &nanos) != 1) nanos = 0;
        std::fclose(f);
      }
      std::string n(name);
      while (!n.empty() && (n.back() == '\n')) n.pop_back();
      out[n] += double(nanos) / 1e9;
    }
    closedir(dir);
  }
  return out;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, size_t(std::ceil(p * double(v.size()))) - (p > 0 ? 1 : 0));
  return v[at];
}

/** Moves every thread of the system's process to the processors this program may not use (the
 *  system stands for another machine); where this program may use them all, nothing changes. */
void MoveSystemOffHostProcessors(pid_t system) {
  cpu_set_t host;
  if (sched_getaffinity(0, sizeof(host), &host) != 0) return;
  cpu_set_t others;
  CPU_ZERO(&others);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  for (long i = 0; (i < processors) && (i < CPU_SETSIZE); i++)
    if (!CPU_ISSET(i, &host)) CPU_SET(i, &others);
  if (CPU_COUNT(&others) == 0) return;
  const std::string tasks = "/proc/" + std::to_string(system) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') (void)sched_setaffinity(pid_t(std::atoi(e->d_name)), sizeof(others), &others);
    closedir(dir);
  }
}

// ---- The system's log -----------------------------------------------------------------------------------

struct LogLine {
  double time;
  std::string rest;  // after the time
};

std::vector<LogLine> LinesBetween(const std::string& log, double from, double to) {
  std::vector<LogLine> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    char* end = nullptr;
    const double t = std::strtod(line.c_str(), &end);
    if ((end == line.c_str()) || (t < from) || (t > to)) continue;
    out.push_back({t, std::string(end)});
  }
  return out;
}

// ---- One count ----------------------------------------------------------------------------------------

struct Figures {
  int count = 0;
  int repetition = 1;
  int threads = 0, baseThreads = 0;
  double rss = 0, baseRss = 0;
  double connectSeconds = NAN, createAndConnectSeconds = NAN;
  std::map<std::string, double> idleCpuByThread;  // % of one core, by thread name
  double idleCpuPercent = NAN, idleMessagesPerSecond = NAN;
  double burstMedianMs = NAN, burstP99Ms = NAN, burstArrived = NAN, burstCpuPercent = NAN;
  std::string error;
};

std::vector<aaxhost::ScriptStep> Steps(const std::string& text) {
  std::vector<aaxhost::ScriptStep> steps;
  std::string error;
  if (!aaxhost::ParseHostScript(text, steps, error)) std::fprintf(gOut, "script: %s\n", error.c_str());
  return steps;
}

Figures Measure(int count, aaxhosttest::SystemOnVeth& system) {
  Figures f;
  f.count = count;
  aaxhost::TestHost host;
  std::string error;
  if (!host.Load(kPlugIn, error)) {
    f.error = error;
    return f;
  }
  FILE* discard = std::fopen("/dev/null", "w");
  aaxhost::ScriptRunner runner(host, discard, false);
  if (!runner.Run(Steps("startup\nregister\n"))) {
    f.error = "startup or registration failed";
    return f;
  }
  host.Pump(200);
  f.baseThreads = ThreadCount();
  f.baseRss = ResidentMegabytes();

  // Created back to back by the script step; connected once every instance holds its row's X.
  const Clock::time_point creating = Clock::now();
  const bool created = runner.Run(Steps("create " + std::to_string(count) + " instances system=\"" + kSystemName + "\""));
  const Clock::time_point createdAt = Clock::now();
  std::fclose(discard);
  if (!created) {
    f.error = "the create step failed";
    return f;
  }
  std::vector<aaxhost::HostInstance*> instances;
  for (int k = 1; k <= count; k++) instances.push_back(host.Instance("ch" + std::to_string(k)));
  auto row = [](int k) { return k % kSelectableChannels; };  // instance k (from 0)
  auto allConnected = [&] {
    for (int k = 0; k < count; k++) {
      double x = -1;
      if (!instances[size_t(k)]->ParameterRecord().LatestValue(kX, &x) || std::fabs(x - gRowX[size_t(row(k))]) > 1e-6)
        return false;
    }
    return true;
  };
  while (!allConnected()) {
    if (Clock::now() - createdAt > kConnectTimeout) {
      f.error = "not every instance connected within 30 s";
      return f;
    }
    host.Pump(1);
  }
  f.connectSeconds = std::chrono::duration<double>(Clock::now() - createdAt).count();
  f.createAndConnectSeconds = std::chrono::duration<double>(Clock::now() - creating).count();
  host.Pump(int32_t(std::chrono::milliseconds(kSettle).count()));
  f.threads = ThreadCount();
  f.rss = ResidentMegabytes();

  // Idle: the message loop runs, nothing changes at the system.
  const double idleCpu0 = CpuSeconds();
  const std::map<std::string, double> threads0 = CpuByThreadName();
  const Clock::time_point idle0 = Clock::now();
  host.Pump(int32_t(gIdleSeconds * 1000.0));
  const Clock::time_point idle1 = Clock::now();
  const double idleSeconds = std::chrono::duration<double>(idle1 - idle0).count();
  f.idleCpuPercent = (CpuSeconds() - idleCpu0) / idleSeconds * 100.0;
  for (const auto& t : CpuByThreadName()) {
    const auto before = threads0.find(t.first);
    f.idleCpuByThread[t.first] = (t.second - ((before != threads0.end()) ? before->second : 0.0)) / idleSeconds * 100.0;
  }
  int received = 0;
  for (const LogLine& l : LinesBetween(system.Log(), Seconds(idle0), Seconds(idle1)))
    if (l.rest.rfind(" recv ", 0) == 0) received++;
  f.idleMessagesPerSecond = double(received) / idleSeconds;

  // Burst: the signal cues this count's move of the rows in use, 50 times a second.
  std::vector<size_t> marks;
  for (aaxhost::HostInstance* in : instances) marks.push_back(in->ParameterRecord().Count());
  const double burstCpu0 = CpuSeconds();
  const Clock::time_point burst0 = Clock::now();
  kill(system.Pid(), SIGUSR1);
  host.Pump(int32_t(gBurstSeconds * 1000.0) + 100);
  const Clock::time_point burst1 = Clock::now();
  f.burstCpuPercent = (CpuSeconds() - burstCpu0) / std::chrono::duration<double>(burst1 - burst0).count() * 100.0;
  host.Pump(500);  // the last values

  // The time of each run, from its log line ("action movePositions rows 0..R run K").
  std::map<int, double> runTimes;
  for (const LogLine& l : LinesBetween(system.Log(), Seconds(burst0), Seconds(Clock::now()))) {
    const size_t at = l.rest.find(" action movePositions ");
    const size_t run = l.rest.rfind(" run ");
    if ((at == 0) && (run != std::string::npos)) runTimes[std::atoi(l.rest.c_str() + run + 5)] = l.time;
  }
  std::vector<double> latencies;
  for (int k = 0; k < count; k++) {
    const int n = row(k);
    std::vector<bool> seen(kMoveSteps, false);  // a value the plug-in pushes again is not a new one
    double previous = gRowX[size_t(n)];
    for (const aaxhost::ParameterEvent& e : instances[size_t(k)]->ParameterRecord().EventsSince(marks[size_t(k)])) {
      if ((e.kind != aaxhost::ParameterEvent::kValue) || (e.id != kX) || (std::fabs(e.value - previous) < 1e-6)) continue;
      previous = e.value;
      const int m = int(std::lround(e.value * kMoveSteps));
      const int run = (((m - kMoveRowStride * n) % kMoveSteps) + kMoveSteps) % kMoveSteps;
      const auto sent = runTimes.find(run);
      if ((sent == runTimes.end()) || seen[size_t(run)]) continue;
      seen[size_t(run)] = true;
      latencies.push_back((Seconds(e.time) - sent->second) * 1000.0);
    }
  }
  // A first run that leaves a row where it was changes nothing and sends no value (later runs
  // always change it: consecutive runs put a row on different points).
  size_t expected = 0;
  for (int k = 0; (k < count) && !runTimes.empty(); k++)
    expected += runTimes.size() -
                ((std::fabs(MovedX(runTimes.begin()->first, row(k)) - gRowX[size_t(row(k))]) < 1e-9) ? 1 : 0);
  f.burstMedianMs = Percentile(latencies, 0.5);
  f.burstP99Ms = Percentile(latencies, 0.99);
  f.burstArrived = expected ? double(latencies.size()) / double(expected) * 100.0 : NAN;
  if (!runTimes.empty())
    for (int n = 0; n < std::min(count, kSelectableChannels); n++) gRowX[size_t(n)] = MovedX(runTimes.rbegin()->first, n);
  return f;
}

void PrintTable(const std::vector<Figures>& all) {
  std::fprintf(gOut, "\n%-3s %-4s %8s %9s %8s %8s %9s %9s %8s %10s %10s %9s %9s %8s %9s\n", "rep", "N", "threads", "thr/inst", "rss_mb",
               "mb/inst", "connect_s", "create+con", "idle_cpu%", "idle_msg/s", "msg/s/inst", "burst_med", "burst_p99", "arrived%",
               "burst_cpu%");
  for (const Figures& f : all) {
    if (!f.error.empty()) {
      std::fprintf(gOut, "%-3d %-4d %s\n", f.repetition, f.count, f.error.c_str());
      continue;
    }
    std::fprintf(gOut, "%-3d %-4d %8d %9.2f %8.1f %8.2f %9.3f %9.3f %9.3f %10.1f %10.2f %9.3f %9.3f %8.1f %9.2f\n", f.repetition,
                 f.count, f.threads, double(f.threads - f.baseThreads) / f.count, f.rss, (f.rss - f.baseRss) / f.count,
                 f.connectSeconds, f.createAndConnectSeconds, f.idleCpuPercent, f.idleMessagesPerSecond, f.idleMessagesPerSecond / f.count,
                 f.burstMedianMs, f.burstP99Ms, f.burstArrived, f.burstCpuPercent);
  }
  std::fprintf(gOut, "\nIdle CPU by thread name (%% of one core):\n");
  for (const Figures& f : all) {
    if (!f.error.empty()) continue;
    std::fprintf(gOut, "  rep %d N=%-3d", f.repetition, f.count);
    for (const auto& t : f.idleCpuByThread)
      if (t.second >= 0.005) std::fprintf(gOut, "  %s %.3f", t.first.c_str(), t.second);
    std::fprintf(gOut, "\n");
  }
  // The targets on the medians over the repetitions, each with its range (lowest..highest).
  std::vector<Figures> ones, lasts;
  for (const Figures& f : all) {
    if (!f.error.empty()) continue;
    if (f.count == 1) ones.push_back(f);
    if (f.count == 64) lasts.push_back(f);
  }
  if (lasts.empty()) return;
  auto mark = [](bool ok) { return ok ? "ok" : "MISSED"; };
  struct Spread {
    double median, low, high;
  };
  auto spread = [](const std::vector<Figures>& runs, const std::function<double(const Figures&)>& figure) {
    std::vector<double> v;
    for (const Figures& f : runs) v.push_back(figure(f));
    std::sort(v.begin(), v.end());
    const double median = (v.size() % 2) ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    return Spread{median, v.front(), v.back()};
  };
  auto line = [&](const char* what, const Spread& x, const char* unit, bool ok) {
    std::fprintf(gOut, "  %-36s %9.3f %-3s [%.3f..%.3f]  %s\n", what, x.median, unit, x.low, x.high, mark(ok));
  };
  std::fprintf(gOut, "\nTargets at N = 64, median over %zu repetition(s) [range], idle over %.0f s, burst over %.0f s:\n",
               lasts.size(), gIdleSeconds, gBurstSeconds);
  const Spread idle = spread(lasts, [](const Figures& f) { return f.idleCpuPercent; });
  line("idle CPU < 2 % of one core", idle, "%", idle.median < 2.0);
  if (!ones.empty()) {
    const Spread idleOne = spread(ones, [](const Figures& f) { return f.idleCpuPercent; });
    line("idle CPU at N = 1 (for growth)", idleOne, "%", true);
    std::fprintf(gOut, "  %-36s %9.1f x   (64 x would be linear)  %s\n", "idle growth no faster than N",
                 idle.median / idleOne.median, mark(idle.median <= 64.0 * idleOne.median));
  }
  const Spread memory = spread(lasts, [](const Figures& f) { return (f.rss - f.baseRss) / 64.0; });
  line("< 4 MB resident per instance", memory, "MB", memory.median < 4.0);
  // The process-wide threads (network-change watcher, log flusher) come with the first instance.
  if (!ones.empty()) {
    const Spread threads = spread(lasts, [&](const Figures& f) { return double(f.threads - ones.front().threads) / 63.0; });
    line("threads per added instance (2 given)", threads, "", threads.high <= 2.0);
  }
  const Spread connect = spread(lasts, [](const Figures& f) { return f.createAndConnectSeconds; });
  line("64 created and connected in 5 s", connect, "s", connect.median < 5.0);
  const Spread median = spread(lasts, [](const Figures& f) { return f.burstMedianMs; });
  line("burst median < 2 ms", median, "ms", median.median < 2.0);
  const Spread p99 = spread(lasts, [](const Figures& f) { return f.burstP99Ms; });
  line("burst p99 < 10 ms", p99, "ms", p99.median < 10.0);
  const Spread cpu = spread(lasts, [](const Figures& f) { return f.burstCpuPercent; });
  line("burst CPU < 25 % of one core", cpu, "%", cpu.median < 25.0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool inPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  std::string pluginOutput = "/dev/null";
  std::string systemLog;
  for (int i = 1; i < argc; i++) {
    if (std::strncmp(argv[i], "--idle-seconds=", 15) == 0) {
      gIdleSeconds = std::atof(argv[i] + 15);
    } else if (std::strncmp(argv[i], "--burst-seconds=", 16) == 0) {
      gBurstSeconds = std::atof(argv[i] + 16);
    } else if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
      gRepetitions = std::max(1, std::atoi(argv[i] + 14));
    } else if (std::strncmp(argv[i], "--only=", 7) == 0) {
      gOnly = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--system-log=", 13) == 0) {
      systemLog = argv[i] + 13;
    } else if (std::strncmp(argv[i], "--plugin-output=", 16) == 0) {
      pluginOutput = argv[i] + 16;
    } else {
      std::fprintf(stderr, "usage: %s [--idle-seconds=S] [--burst-seconds=S] [--repetitions=R] [--only=N] [--system-log=FILE] [--plugin-output=FILE]\n", argv[0]);
      return 2;
    }
  }
  if (!inPrivateNetwork) {
    std::fprintf(stderr, "no private network namespace (run as root): the host loads no plug-in outside one\n");
    return 77;
  }
  if ((gIdleSeconds <= 0) || (gBurstSeconds <= 0)) {
    std::fprintf(stderr, "the windows must be longer than 0 s\n");
    return 2;
  }
  // The table on the program's own output; the plug-in's console lines elsewhere.
  gOut = fdopen(dup(STDOUT_FILENO), "w");
  const int sink = open(pluginOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if ((gOut == nullptr) || (sink < 0)) return 2;
  dup2(sink, STDOUT_FILENO);
  dup2(sink, STDERR_FILENO);
  close(sink);

  aaxhosttest::SystemOnVeth system(Scenario(), {"--log-clock", "monotonic"});
  if (!system.Ready()) {
    std::fprintf(gOut, "the simulated system did not start: %s\n", system.Error().c_str());
    return 2;
  }
  MoveSystemOffHostProcessors(system.Pid());
  for (int n = 0; n < kSystemChannels; n++) gRowX.push_back(RestingX(n));
  std::vector<Figures> all;
  for (int r = 1; r <= gRepetitions; r++) {
    for (const int count : Counts()) {
      all.push_back(Measure(count, system));
      Figures& f = all.back();
      f.repetition = r;
      std::fprintf(gOut, "repetition %d N=%d done%s%s\n", r, count, f.error.empty() ? "" : ": ", f.error.c_str());
      std::fflush(gOut);
    }
  }
  PrintTable(all);
  system.Stop();
  if (!systemLog.empty()) {
    FILE* f = std::fopen(systemLog.c_str(), "w");
    const std::string log = system.Log();
    if ((f == nullptr) || (std::fwrite(log.data(), 1, log.size(), f) != log.size()))
      std::fprintf(gOut, "cannot write %s\n", systemLog.c_str());
    if (f) std::fclose(f);
  }
  return 0;
}
