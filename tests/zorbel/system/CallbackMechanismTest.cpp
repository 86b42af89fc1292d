#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/ICallbackMechanism.h"

using namespace zorbel;

namespace {

// Counts signals; the test plays the dispatch thread and calls DispatchCallbacks itself.
class CountingMechanism : public ICallbackMechanism {
 public:
  std::atomic<int> mSignals{0};

 protected:
  void SignalDispatchThread() override { mSignals++; }
};

// Plays a framework message loop: a signal raises a flag, and serving the loop runs one dispatch
// per raised flag (several signals before it gets there give one dispatch).
class LoopMechanism : public CountingMechanism {
 public:
  void ServeSignals() {
    while (mSignalled.exchange(false)) DispatchCallbacks();
  }

 protected:
  void SignalDispatchThread() override {
    CountingMechanism::SignalDispatchThread();
    mSignalled = true;
  }

 private:
  std::atomic<bool> mSignalled{false};
};

// Records every call into a shared log as "name:bits"; an optional hook runs inside the call.
class RecordingSubscriber : public ICallbackSubscriber {
 public:
  RecordingSubscriber(ICallbackMechanism* m, const char* name, std::vector<std::string>* log)
      : ICallbackSubscriber(m), mName(name), mLog(log) {}

  void DispatchCallbacks(uint32 bits) override {
    mLog->push_back(mName + ":" + std::to_string(bits));
    if (mHook) mHook();
  }

  using ICallbackSubscriber::RequestCallback;

  std::string mName;
  std::vector<std::string>* mLog;
  std::function<void()> mHook;
};

}  // namespace

TEST(CallbackMechanism, BitsAreCoalescedWithSetAndClear) {
  struct Request {
    uint32 set;
    uint32 clear;
  };
  struct Case {
    std::vector<Request> requests;
    const char* delivered;  // null: no call at all
    int signals;
  };
  const Case kCases[] = {
      {{{1, 0}, {4, 0}}, "a:5", 1},
      {{{3, 0}, {4, 1}}, "a:6", 1},
      {{{3, 0}, {0, 1}}, "a:3", 1},     // setting nothing changes nothing, not even the clearing
      {{{0, 0xFFFFFFFF}}, nullptr, 0},  // nor does it record or signal anything
      {{{1, 0}, {2, 0xFFFFFFFF}}, "a:2", 1},
      {{{0xFFFFFFFF, 0}}, "a:4294967295", 1},
  };
  for (const Case& c : kCases) {
    CountingMechanism m;
    std::vector<std::string> log;
    RecordingSubscriber a(&m, "a", &log);
    for (const Request& r : c.requests) a.RequestCallback(r.set, r.clear);
    m.DispatchCallbacks();
    EXPECT_EQ(log, c.delivered ? std::vector<std::string>{c.delivered} : std::vector<std::string>{});
    EXPECT_EQ(m.mSignals.load(), c.signals);
  }
}

TEST(CallbackMechanism, OneSignalPerBatchAndFirstRequestOrder) {
  CountingMechanism m;
  std::vector<std::string> log;
  RecordingSubscriber a(&m, "a", &log), b(&m, "b", &log);

  a.RequestCallback(1);
  b.RequestCallback(2);
  a.RequestCallback(8);
  EXPECT_EQ(m.mSignals.load(), 1);
  m.DispatchCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a:9", "b:2"}));

  // The next batch signals again, and its order is that of the new first requests.
  log.clear();
  b.RequestCallback(1);
  a.RequestCallback(1);
  EXPECT_EQ(m.mSignals.load(), 2);
  m.DispatchCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"b:1", "a:1"}));

  // An empty dispatch calls nobody.
  log.clear();
  m.DispatchCallbacks();
  EXPECT_TRUE(log.empty());
}

TEST(CallbackMechanism, UnregisteredSubscribersAreSkipped) {
  CountingMechanism m;
  std::vector<std::string> log;
  auto a = std::make_unique<RecordingSubscriber>(&m, "a", &log);
  auto b = std::make_unique<RecordingSubscriber>(&m, "b", &log);
  auto c = std::make_unique<RecordingSubscriber>(&m, "c", &log);
  RecordingSubscriber d(&m, "d", &log);

  // a is destroyed after its request; b destroys c from inside its own callback; d moves away.
  a->RequestCallback(1);
  b->RequestCallback(1);
  c->RequestCallback(1);
  d.RequestCallback(1);
  b->mHook = [&] { c.reset(); };
  a.reset();
  d.SetCallbackMechanism(nullptr);
  m.DispatchCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"b:1"}));

  // Without a mechanism a request is dropped; back with it, it is delivered again.
  log.clear();
  d.RequestCallback(1);
  EXPECT_EQ(m.mSignals.load(), 1);
  d.SetCallbackMechanism(&m);
  d.SetCallbackMechanism(&m);  // the same one again changes nothing
  d.RequestCallback(2);
  m.DispatchCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"d:2"}));
}

TEST(CallbackMechanism, RequestsFromInsideADispatchGoToTheNextOne) {
  CountingMechanism m;
  std::vector<std::string> log;
  RecordingSubscriber a(&m, "a", &log), b(&m, "b", &log);
  int againA = 1;
  a.mHook = [&] {
    if (againA-- > 0) {
      a.RequestCallback(4);
      b.RequestCallback(16);
    }
  };

  a.RequestCallback(1);
  b.RequestCallback(2);
  m.DispatchCallbacks();
  // b's own bit 16 arrived during this dispatch: it is not merged into b's current call.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:2"}));
  EXPECT_EQ(m.mSignals.load(), 2);

  log.clear();
  m.DispatchCallbacks();
  EXPECT_EQ(log, (std::vector<std::string>{"a:4", "b:16"}));
}

TEST(CallbackMechanism, SubscribersOutliveTheirMechanism) {
  std::vector<std::string> log;
  auto m = std::make_unique<CountingMechanism>();
  RecordingSubscriber a(m.get(), "a", &log);
  a.RequestCallback(1);
  m.reset();
  EXPECT_EQ(a.GetCallbackMechanism(), nullptr);
  a.RequestCallback(1);  // dropped, and touches no freed memory
  a.SetCallbackMechanism(nullptr);
  EXPECT_TRUE(log.empty());
}

TEST(CallbackMechanism, ADispatchFromInsideACallbackDeliversEveryRequestOnce) {
  // a's callback runs a modal loop (as a host dialog does) while a worker thread requests for b and
  // c: the loop's dispatch re-enters the mechanism in the middle of the outer batch.
  LoopMechanism m;
  std::vector<std::string> log;
  RecordingSubscriber a(&m, "a", &log), b(&m, "b", &log), c(&m, "c", &log);
  bool modal = true;
  a.mHook = [&] {
    if (!modal) return;
    modal = false;
    std::thread([&] {
      c.RequestCallback(2);
      b.RequestCallback(8);
    }).join();
    m.ServeSignals();
  };

  a.RequestCallback(1);
  b.RequestCallback(1);
  m.ServeSignals();
  // The rest of the interrupted batch comes first, then what arrived meanwhile; nothing twice.
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "c:2", "b:8"}));
  EXPECT_EQ(m.mSignals.load(), 2);

  // Later requests still signal and are delivered.
  log.clear();
  std::thread([&] { b.RequestCallback(4); }).join();
  EXPECT_EQ(m.mSignals.load(), 3);
  m.ServeSignals();
  EXPECT_EQ(log, (std::vector<std::string>{"b:4"}));
}
