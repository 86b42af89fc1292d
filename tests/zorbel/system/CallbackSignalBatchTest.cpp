// Held-back dispatch signals: within a batch the requests of several mechanisms are recorded and
// signal nothing until the outermost batch ends, then each mechanism once, in the order of the
// requests, but not a mechanism whose requests a dispatch has taken meanwhile; what the batch
// cannot hold, and requests of other threads, signal at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/CallbackSignalBatch.h"
#include "system/ICallbackMechanism.h"

using namespace zorbel;

namespace {

// Appends its name to a shared log on every signal; the test plays the dispatch thread.
class NamedMechanism : public ICallbackMechanism {
 public:
  NamedMechanism(std::string name, std::vector<std::string>* signals) : mName(std::move(name)), mSignals(signals) {}
  using ICallbackMechanism::DispatchCallbacks;

 protected:
  void SignalDispatchThread() override { mSignals->push_back(mName); }

 private:
  std::string mName;
  std::vector<std::string>* mSignals;
};

class Subscriber : public ICallbackSubscriber {
 public:
  explicit Subscriber(ICallbackMechanism* m) : ICallbackSubscriber(m) {}
  void DispatchCallbacks(uint32 bits) override { received |= bits; }
  using ICallbackSubscriber::RequestCallback;
  uint32 received = 0;
};

struct Pair {
  Pair(const std::string& name, std::vector<std::string>* signals) : mechanism(name, signals), subscriber(&mechanism) {}
  NamedMechanism mechanism;
  Subscriber subscriber;
};

}  // namespace

TEST(CallbackSignalBatch, SignalsGoOutWhenTheOutermostBatchEnds) {
  std::vector<std::string> signals;
  Pair a("a", &signals), b("b", &signals);
  {
    CallbackSignalBatch outer;
    b.subscriber.RequestCallback(1);
    {
      CallbackSignalBatch inner;
      a.subscriber.RequestCallback(2);
      b.subscriber.RequestCallback(4);  // b's table is not empty: no second signal
    }
    EXPECT_TRUE(signals.empty()) << "an inner batch sends nothing";
  }
  EXPECT_EQ(signals, (std::vector<std::string>{"b", "a"}));
  a.mechanism.DispatchCallbacks();
  b.mechanism.DispatchCallbacks();
  EXPECT_EQ(a.subscriber.received, 2u);
  EXPECT_EQ(b.subscriber.received, 5u);

  // Without a batch a request signals at once again.
  a.subscriber.RequestCallback(8);
  EXPECT_EQ(signals.back(), "a");
  EXPECT_EQ(signals.size(), 3u);
}

TEST(CallbackSignalBatch, WhatItCannotHoldAndOtherThreadsSignalAtOnce) {
  std::vector<std::string> signals;
  std::vector<std::unique_ptr<Pair>> pairs;
  for (uint32 i = 0; i <= CallbackSignalBatch::kMaxHeldSignals; i++)
    pairs.emplace_back(new Pair(std::to_string(i), &signals));
  {
    CallbackSignalBatch batch;
    for (auto& p : pairs) p->subscriber.RequestCallback(1);
    ASSERT_EQ(signals.size(), 1u) << "only the one beyond the batch's room";
    EXPECT_EQ(signals[0], std::to_string(CallbackSignalBatch::kMaxHeldSignals));

    std::vector<std::string> otherSignals;
    Pair other("other", &otherSignals);
    std::thread([&] { other.subscriber.RequestCallback(1); }).join();
    EXPECT_EQ(otherSignals, (std::vector<std::string>{"other"})) << "a batch holds only its own thread's";
    other.mechanism.DispatchCallbacks();
  }
  EXPECT_EQ(signals.size(), size_t(CallbackSignalBatch::kMaxHeldSignals) + 1);
  EXPECT_EQ(signals[1], "0");
  EXPECT_EQ(signals.back(), std::to_string(CallbackSignalBatch::kMaxHeldSignals - 1));
  for (auto& p : pairs) p->mechanism.DispatchCallbacks();
}

TEST(CallbackSignalBatch, NoSignalForRequestsADispatchHasTakenMeanwhile) {
  std::vector<std::string> signals;
  Pair a("a", &signals), b("b", &signals), c("c", &signals);
  {
    CallbackSignalBatch batch;
    a.subscriber.RequestCallback(1);
    b.subscriber.RequestCallback(1);
    c.subscriber.RequestCallback(1);
    // A dispatch thread serving several mechanisms, woken by another's signal, takes b's.
    b.mechanism.DispatchCallbacks();
    // c's taken too, then c asked again on this thread: that request still needs its signal.
    c.mechanism.DispatchCallbacks();
    c.subscriber.RequestCallback(2);
  }
  EXPECT_EQ(signals, (std::vector<std::string>{"a", "c"}));
  a.mechanism.DispatchCallbacks();
  c.mechanism.DispatchCallbacks();
  EXPECT_EQ(a.subscriber.received, 1u);
  EXPECT_EQ(b.subscriber.received, 1u);
  EXPECT_EQ(c.subscriber.received, 3u);
}
