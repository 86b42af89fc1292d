// What idle connected instances cost: N plug-in instances in one process, each with its discovery
// module (query interval 500 ms) and its connection module with both sessions connected to the
// simulated system, and one dispatch thread that plays the message thread for all of them. Once
// all are connected and have settled, the program measures for a while (20 s unless
// --idle_seconds says otherwise) and reports, per run:
//
//   cpu_percent_of_one_core   CPU time of the whole process per second of wall time, in percent
//   wakeups_per_s             the process's voluntary context switches per second: each one is a
//                             thread going to sleep, so each is followed by one wake-up
//   <role>_wakeups_per_s      the same for the connection threads, the discovery threads, the
//                             process's pulse timer, the dispatch thread and the other threads
//   <role>_cpu_percent        and their CPU time, in percent of one core
//
// Goals: one instance wakes no more often than its own timers add up to: the system pulse, 20/s,
// beaten by the process's pulse timer, and the dispatch each pulse asks for on the dispatch
// thread; the discovery query, 2/s, on the discovery thread; on the connection thread the
// keep-alive of both sessions after each second of silence and the system's answers to it. 16
// instances together stay under 0.5 % of one core.
//
// Beside it, BM_BareWakeups measures what a wake-up costs here at all: threads that do nothing but
// sleep until an instant and wake, at the rates of the idle instances' timers (16 threads twice a
// second on the same instants, one 20 times a second), so that the idle figures can be read
// against the machine's own price of a wake-up.
//
// The simulated system runs in a child process (its CPU time is not counted), and both run in a
// network namespace of the program's own, entered at the start of main, so that discovery's
// multicast stays inside it. Run pinned to two cores, for instance
//   taskset -c 6,7 build/bench/bench_IdleInstancesBenchmark
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "glue/CoreConnectionModule.h"
#include "glue/CoreDiscoveryModule.h"
#include "glue/SystemPulseTimer.h"
#include "support/CountingAllocator.h"  // links the test support library, with the namespace helper
#include "support/PrivateNetworkNamespace.h"
#include "system/ICallbackMechanism.h"
#include "system/SetupSystem.h"
#include "system/TimeUtilityFunctions.h"

using namespace orvacommon;
using zorbel::uint32;
using zorbel::uint64;

namespace {

bool gInPrivateNetwork = false;
double gIdleSeconds = 20.0;

const ControlPointAddress kPosition(CPK_MatrixRow, CPK_Position, 0);

CallbackRecordRef PlainRecords(const ControlPointAddress& address, BasicControlPointValueUpdateGateway* gateway,
                               IAutomationUpdateGateway* automationGateway, bool) {
  return GetCallbackRecordFromPool(address, gateway, automationGateway, false);
}

// ---- Threads of the process ----------------------------------------------------------------------

struct ThreadSample {
  uint64 wakeups = 0;   // voluntary context switches
  uint64 cpuNanos = 0;  // time on a CPU
  std::string name;     // the thread's name, as the system lists it
};

uint64 ReadNumberAfter(const std::string& path, const char* key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + strlen(key), nullptr, 10);
  }
  return 0;
}

std::map<int, ThreadSample> SampleThreads() {
  std::map<int, ThreadSample> out;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    const int tid = atoi(e->d_name);
    if (tid <= 0) continue;
    const std::string base = std::string("/proc/self/task/") + e->d_name;
    ThreadSample s;
    s.wakeups = ReadNumberAfter(base + "/status", "voluntary_ctxt_switches:");
    std::ifstream sched(base + "/schedstat");
    sched >> s.cpuNanos;
    std::ifstream comm(base + "/comm");
    std::getline(comm, s.name);
    out[tid] = s;
  }
  closedir(dir);
  return out;
}

std::set<int> ThreadIds() {
  std::set<int> ids;
  for (const auto& t : SampleThreads()) ids.insert(t.first);
  return ids;
}

/** The threads that appeared since before. */
std::set<int> NewThreads(const std::set<int>& before) {
  std::set<int> added;
  for (int tid : ThreadIds()) {
    if (!before.count(tid)) added.insert(tid);
  }
  return added;
}

// ---- The message thread ---------------------------------------------------------------------------

/** The callback mechanism of one instance; its dispatches run on the shared dispatch thread. */
class InstanceMechanism : public zorbel::ICallbackMechanism {
 public:
  explicit InstanceMechanism(std::function<void()> signal) : mSignal(std::move(signal)) {}
  void Dispatch() { DispatchCallbacks(); }

 protected:
  void SignalDispatchThread() override { mSignal(); }

 private:
  std::function<void()> mSignal;
};

/** One thread that dispatches every instance's callbacks when one of them asks, as the plug-in's
 *  message thread does, and sleeps otherwise. */
class DispatchThread {
 public:
  void Start(std::vector<InstanceMechanism*> mechanisms) {
    mMechanisms = std::move(mechanisms);
    mThread = std::thread([this] { Run(); });
  }
  /** Lock-free while a dispatch is already due, as an asynchronous update of the message thread
   *  is: the connection threads that pulse at the same instant do not wait on one another here. */
  void Signal() {
    if (mDue.exchange(true)) return;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mSignalled = true;
    }
    mWake.notify_one();  // after the lock is free, so that the woken thread does not wait for it
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mStopping = true;
      mWake.notify_one();
    }
    if (mThread.joinable()) mThread.join();
  }
  /** Runs f on the dispatch thread and waits for it, as the owner's calls must come from there. */
  void Call(std::function<void()> f) {
    std::unique_lock<std::mutex> lock(mMutex);
    mCall = std::move(f);
    mSignalled = true;
    mWake.notify_one();
    mDone.wait(lock, [this] { return !mCall; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mSignalled || mStopping; });
      if (mStopping) return;
      mSignalled = false;
      std::function<void()> call = std::move(mCall);
      lock.unlock();
      mDue = false;  // a signal from here on wakes the thread again
      if (call) call();
      for (InstanceMechanism* m : mMechanisms) m->Dispatch();
      lock.lock();
      if (call) {
        mCall = nullptr;
        mDone.notify_all();
      }
    }
  }

  std::vector<InstanceMechanism*> mMechanisms;
  std::thread mThread;
  std::mutex mMutex;
  std::condition_variable mWake, mDone;
  std::function<void()> mCall;
  bool mSignalled = false;
  bool mStopping = false;
  std::atomic<bool> mDue{false};
};

class CountingSubscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { values++; }
  std::atomic<uint32> values{0};
};

struct Instance {
  std::unique_ptr<InstanceMechanism> mechanism;
  std::unique_ptr<CoreDiscoveryModule> discovery;
  std::unique_ptr<CoreConnectionModule> connection;
  CountingSubscriber subscriber;
};

struct RoleFigures {
  double wakeupsPerSecond = 0;
  double cpuPercent = 0;
};

void BM_IdleInstances(benchmark::State& state) {
  if (!gInPrivateNetwork) {
    state.SkipWithError("no private network namespace (run as root)");
    return;
  }
  const uint32 count = uint32(state.range(0));
  zorbel::CompleteSetupSystem setup;
  DispatchThread dispatch;
  std::vector<std::unique_ptr<Instance>> instances;
  std::vector<InstanceMechanism*> mechanisms;
  for (uint32 i = 0; i < count; i++) {
    instances.emplace_back(new Instance);
    instances.back()->mechanism.reset(new InstanceMechanism([&dispatch] { dispatch.Signal(); }));
    mechanisms.push_back(instances.back()->mechanism.get());
  }
  const std::set<int> beforeDispatch = ThreadIds();
  dispatch.Start(mechanisms);
  const std::set<int> dispatchThreads = NewThreads(beforeDispatch);

  // The owner's calls come from the dispatch thread, as they would from the message thread.
  std::set<int> discoveryThreads, connectionThreads, otherThreads;
  for (auto& instance : instances) {
    Instance* in = instance.get();
    const std::set<int> before = ThreadIds();
    dispatch.Call([in] {
      in->discovery.reset(new CoreDiscoveryModule(in->mechanism.get()));
      (void)in->discovery->Start(500000);
    });
    for (int tid : NewThreads(before)) discoveryThreads.insert(tid);
    const std::set<int> beforeConnection = ThreadIds();
    dispatch.Call([in] {
      in->connection.reset(new CoreConnectionModule(in->mechanism.get(),
                                                    CoreConnectionTarget(zorbel::kLocalhostIPv6Address, 0)));
      in->connection->GetMixerGateway()->SetCallbackRecordFactory(&PlainRecords);
      in->subscriber.ChangeGateway(in->connection->GetMixerGateway(), false);
      (void)in->subscriber.GetGateway()->AddMixerSubscription(SingleAddressSet(kPosition), &in->subscriber);
      (void)in->connection->Start();
    });
    for (int tid : NewThreads(beforeConnection)) connectionThreads.insert(tid);
  }

  // Connected once every subscriber has its value; then a settling time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  bool connected = false;
  while (!connected && std::chrono::steady_clock::now() < deadline) {
    connected = std::all_of(instances.begin(), instances.end(),
                            [](const std::unique_ptr<Instance>& in) { return in->subscriber.values > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));

  double seconds = 0;
  rusage usageBefore{}, usageAfter{};
  std::map<int, ThreadSample> before, after;
  for (auto _ : state) {
    getrusage(RUSAGE_SELF, &usageBefore);
    before = SampleThreads();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(gIdleSeconds));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    after = SampleThreads();
    getrusage(RUSAGE_SELF, &usageAfter);
    state.SetIterationTime(seconds);
  }

  for (auto& instance : instances) {
    Instance* in = instance.get();
    dispatch.Call([in] {
      in->connection->Stop();
      in->subscriber.ChangeGateway(nullptr, false);
      in->connection.reset();
      in->discovery.reset();
    });
  }
  dispatch.Stop();
  if (!connected) {
    state.SkipWithError("not every instance connected to the simulated system");
    return;
  }

  // Per role; the main thread (asleep throughout) is left out. The pulse timer's thread is told by
  // its name: it is started from a connection thread, at a moment of its own.
  const int self = int(gettid());
  std::map<std::string, RoleFigures> roles;
  uint64 wakeups = 0;
  for (const auto& a : after) {
    const auto b = before.find(a.first);
    if (b == before.end() || a.first == self) continue;
    const double w = double(a.second.wakeups - b->second.wakeups) / seconds;
    const double cpu = double(a.second.cpuNanos - b->second.cpuNanos) / 1e9 / seconds * 100.0;
    const std::string role = (a.second.name == SystemPulseTimer::kThreadName) ? "pulse_timer"
                             : connectionThreads.count(a.first) ? "connection"
                             : discoveryThreads.count(a.first)  ? "discovery"
                             : dispatchThreads.count(a.first)   ? "dispatch"
                                                                : "other";
    roles[role].wakeupsPerSecond += w;
    roles[role].cpuPercent += cpu;
    wakeups += a.second.wakeups - b->second.wakeups;
  }
  auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
  const double cpuMicros = (micros(usageAfter.ru_utime) - micros(usageBefore.ru_utime)) +
                           (micros(usageAfter.ru_stime) - micros(usageBefore.ru_stime));
  state.counters["cpu_percent_of_one_core"] = cpuMicros / 1e6 / seconds * 100.0;
  state.counters["wakeups_per_s"] = double(wakeups) / seconds;
  for (const auto& r : roles) {
    state.counters[r.first + "_wakeups_per_s"] = r.second.wakeupsPerSecond;
    state.counters[r.first + "_cpu_percent"] = r.second.cpuPercent;
  }
  state.counters["instances"] = double(count);
}
BENCHMARK(BM_IdleInstances)->Arg(1)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- The price of a wake-up ------------------------------------------------------------------------

void BM_BareWakeups(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  struct Sleeper {
    int count;
    std::chrono::microseconds period;
  };
  const Sleeper sleepers[] = {{16, std::chrono::microseconds(500000)}, {1, std::chrono::microseconds(50000)}};
  double seconds = 0;
  uint64 cpuNanos = 0, wakeups = 0;
  for (auto _ : state) {
    std::atomic<uint64> nanos{0}, woken{0};
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gIdleSeconds));
    std::vector<std::thread> threads;
    for (const Sleeper& s : sleepers) {
      for (int i = 0; i < s.count; i++) {
        threads.emplace_back([&, s] {
          uint64 n = 0;
          for (auto next = Clock::now(); next < end;) {
            next = Clock::time_point((next.time_since_epoch() / s.period + 1) * s.period);
            std::this_thread::sleep_until(next);
            n++;
          }
          timespec t{};
          clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
          nanos += uint64(t.tv_sec) * 1000000000ull + uint64(t.tv_nsec);
          woken += n;
        });
      }
    }
    const auto start = Clock::now();
    for (std::thread& t : threads) t.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    cpuNanos = nanos;
    wakeups = woken;
  }
  state.counters["wakeups_per_s"] = double(wakeups) / seconds;
  state.counters["cpu_percent_of_one_core"] = double(cpuNanos) / 1e9 / seconds * 100.0;
  state.counters["cpu_us_per_wakeup"] = double(cpuNanos) / 1e3 / double(std::max<uint64>(1, wakeups));
}
BENCHMARK(BM_BareWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- The simulated system, in a child process ------------------------------------------------------

/** Forks the simulated system; it runs until this process ends. The pid, or -1. */
pid_t StartSystemProcess() {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  zorbel::CompleteSetupSystem setup;
  zonegramsim::Scenario scenario;
  zonegramsim::ScenarioValue v;
  v.address = kPosition;
  v.value = ControlPointValue(zorbel::Point(0.25f, -0.5f));
  (void)scenario.values.AddTail(v);
  zonegramsim::Simulator sim(scenario);
  sim.GetLog().SetFile(nullptr);
  zorbel::String error;
  if (sim.Setup(error).IsError()) _exit(2);
  sim.Run();
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  std::vector<char*> args;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "--idle_seconds=", 15) == 0) {
      gIdleSeconds = atof(argv[i] + 15);
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = int(args.size());
  const pid_t system = gInPrivateNetwork ? StartSystemProcess() : -1;
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (system > 0) {
    kill(system, SIGTERM);
    waitpid(system, nullptr, 0);
  }
  return 0;
}
