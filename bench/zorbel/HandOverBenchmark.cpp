// Latency of the two hand-overs between threads: a worker's RequestCallback until its subscriber
// runs on the dispatch thread, and a Message sent to a zorbel::Thread until its internal thread
// handles it. Each iteration is one hand-over on an idle pair of threads (the sender spins until
// it has arrived); the counters give the median and the 99th percentile in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "system/ICallbackMechanism.h"
#include "system/Thread.h"

using namespace zorbel;

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void ReportLatencies(benchmark::State& state, std::vector<int64_t>& nanos) {
  if (nanos.empty()) return;
  std::sort(nanos.begin(), nanos.end());
  state.counters["median_us"] = double(nanos[nanos.size() / 2]) / 1000.0;
  state.counters["p99_us"] = double(nanos[(nanos.size() * 99) / 100]) / 1000.0;
  state.counters["max_us"] = double(nanos.back()) / 1000.0;
}

// The dispatch thread sleeps on a condition variable until signalled, then dispatches.
class ThreadedMechanism : public ICallbackMechanism {
 public:
  ThreadedMechanism() : mDispatcher([this] { Run(); }) {}
  ~ThreadedMechanism() override { Stop(); }

  /** Ends the dispatch thread; subscribers may then be removed from this thread. */
  void Stop() {
    {
      std::lock_guard<std::mutex> g(mLock);
      mQuit = true;
    }
    mCondition.notify_one();
    if (mDispatcher.joinable()) mDispatcher.join();
  }

 protected:
  void SignalDispatchThread() override {
    {
      std::lock_guard<std::mutex> g(mLock);
      mSignalled = true;
    }
    mCondition.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mLock);
    while (true) {
      mCondition.wait(lock, [this] { return mSignalled || mQuit; });
      if (mQuit) return;
      mSignalled = false;
      lock.unlock();
      DispatchCallbacks();
      lock.lock();
    }
  }

  std::mutex mLock;
  std::condition_variable mCondition;
  bool mSignalled = false;
  bool mQuit = false;
  std::thread mDispatcher;
};

class ArrivalSubscriber : public ICallbackSubscriber {
 public:
  explicit ArrivalSubscriber(ICallbackMechanism* m) : ICallbackSubscriber(m) {}
  void DispatchCallbacks(uint32) override { mArrivals.fetch_add(1, std::memory_order_release); }
  void Request() { RequestCallback(1); }
  std::atomic<uint64_t> mArrivals{0};
};

void BM_RequestCallbackToDispatch(benchmark::State& state) {
  std::vector<int64_t> nanos;
  nanos.reserve(1 << 16);
  {
    ThreadedMechanism mechanism;
    ArrivalSubscriber subscriber(&mechanism);
    // Registered before the dispatch thread first looks at the table, removed after it ended.
    for (auto _ : state) {
      const uint64_t before = subscriber.mArrivals.load(std::memory_order_acquire);
      const int64_t start = NowNanos();
      subscriber.Request();
      while (subscriber.mArrivals.load(std::memory_order_acquire) == before) {
      }
      nanos.push_back(NowNanos() - start);
    }
    mechanism.Stop();
    subscriber.SetCallbackMechanism(nullptr);
  }
  ReportLatencies(state, nanos);
}
BENCHMARK(BM_RequestCallbackToDispatch)->UseRealTime();

class CountingWorker : public Thread {
 public:
  CountingWorker() : Thread(nullptr, true) {}
  ~CountingWorker() override { ShutdownInternalThread(); }
  std::atomic<uint64_t> mHandled{0};

 protected:
  status_t MessageReceivedFromOwner(const MessageRef& msg, uint32 numLeft) override {
    if (msg()) mHandled.fetch_add(1, std::memory_order_release);
    return Thread::MessageReceivedFromOwner(msg, numLeft);
  }
};

void BM_MessageThroughThreadQueue(benchmark::State& state) {
  std::vector<int64_t> nanos;
  nanos.reserve(1 << 16);
  {
    CountingWorker worker;
    MessageRef msg = GetMessageFromPool(FourCC("bnch"));
    if (msg() == nullptr || worker.StartInternalThread().IsError()) {
      state.SkipWithError("no Message or no worker thread");
      return;
    }
    for (auto _ : state) {
      const uint64_t before = worker.mHandled.load(std::memory_order_acquire);
      const int64_t start = NowNanos();
      (void)worker.SendMessageToInternalThread(msg);
      while (worker.mHandled.load(std::memory_order_acquire) == before) {
      }
      nanos.push_back(NowNanos() - start);
    }
    worker.ShutdownInternalThread();
  }
  ReportLatencies(state, nanos);
}
BENCHMARK(BM_MessageThroughThreadQueue)->UseRealTime();

}  // namespace
