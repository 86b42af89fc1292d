#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

#include "juce/JUCECallbackMechanism.h"

using namespace zorbel;

namespace {

// The JUCE message thread of this test program is its main thread.
class JuceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
  void TearDown() override { mJuce.reset(); }

 private:
  std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

::testing::Environment* const gJuceEnvironment =
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

class WorkerResults : public ICallbackSubscriber {
 public:
  explicit WorkerResults(ICallbackMechanism* m) : ICallbackSubscriber(m) {}

  void DispatchCallbacks(uint32 bits) override {
    mCalls++;
    mBits |= bits;
    if (!juce::MessageManager::getInstance()->isThisTheMessageThread()) mCallsOffMessageThread++;
  }

  using ICallbackSubscriber::RequestCallback;

  int mCalls = 0;
  int mCallsOffMessageThread = 0;
  uint32 mBits = 0;
};

}  // namespace

TEST(JUCECallbackMechanism, WorkersRequestsAreDeliveredOnTheMessageLoop) {
  JUCECallbackMechanism mechanism;
  WorkerResults results(&mechanism);

  constexpr int kWorkers = 8;
  constexpr int kRequestsPerWorker = 2000;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; w++) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kRequestsPerWorker; i++) results.RequestCallback(1u << w);
      finished++;
    });
  }

  // Run the message loop until every worker is done and its last request has been dispatched.
  const uint32 allBits = (1u << kWorkers) - 1;
  for (int round = 0; round < 500; round++) {
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    if (finished.load() == kWorkers && results.mBits == allBits) break;
  }
  for (std::thread& t : workers) t.join();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

  EXPECT_EQ(results.mBits, allBits);
  EXPECT_GE(results.mCalls, 1);
  EXPECT_LE(results.mCalls, kWorkers * kRequestsPerWorker);
  EXPECT_EQ(results.mCallsOffMessageThread, 0);

  // A request whose update is still pending when the mechanism goes is never delivered.
  const int callsBefore = results.mCalls;
  {
    JUCECallbackMechanism shortLived;
    results.SetCallbackMechanism(&shortLived);
    results.RequestCallback(1);
  }
  EXPECT_EQ(results.GetCallbackMechanism(), nullptr);
  juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
  EXPECT_EQ(results.mCalls, callsBefore);
}

TEST(JUCECallbackMechanism, AModalLoopInsideACallbackKeepsCallbacksFlowing) {
  // The first subscriber's callback runs a modal loop, as a host dialog does, while a worker thread
  // asks for the second one: the loop's dispatch re-enters the mechanism mid-batch.
  JUCECallbackMechanism mechanism;
  WorkerResults second(&mechanism);
  struct ModalSubscriber : public WorkerResults {
    using WorkerResults::WorkerResults;
    void DispatchCallbacks(uint32 bits) override {
      WorkerResults::DispatchCallbacks(bits);
      if (mCalls > 1) return;
      std::thread worker([this] { mOther->RequestCallback(2); });
      worker.join();
      for (int round = 0; round < 100 && mOther->mCalls < 2; round++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    WorkerResults* mOther = nullptr;
  };
  ModalSubscriber first(&mechanism);
  first.mOther = &second;

  first.RequestCallback(1);
  second.RequestCallback(1);
  juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
  // Inside the modal loop: the rest of the batch (bit 1), then the worker's request (bit 2).
  EXPECT_EQ(first.mCalls, 1);
  EXPECT_EQ(second.mCalls, 2);
  EXPECT_EQ(second.mBits, 3u);

  // Afterwards every new request is still delivered.
  std::thread([&] { second.RequestCallback(4); }).join();
  for (int round = 0; round < 100 && second.mCalls < 3; round++)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  EXPECT_EQ(second.mCalls, 3);
  EXPECT_EQ(second.mBits, 7u);
}

namespace {

// Records the order in which dispatches and plain framework messages run.
std::vector<std::string> gOrder;

class NamedResults : public WorkerResults {
 public:
  NamedResults(ICallbackMechanism* m, std::string name) : WorkerResults(m), mName(std::move(name)) {}
  void DispatchCallbacks(uint32 bits) override {
    WorkerResults::DispatchCallbacks(bits);
    gOrder.push_back(mName);
    if (mOnDispatch) mOnDispatch();
  }
  std::string mName;
  std::function<void()> mOnDispatch;
};

void PostMarker(const std::string& name) {
  juce::MessageManager::callAsync([name] { gOrder.push_back(name); });
}

void RunLoopFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

}  // namespace

TEST(JUCECallbackMechanism, MechanismsSignalledTogetherShareOneFrameworkMessage) {
  // Every instance of the plug-in has a mechanism of its own; signals that come while one
  // framework message is waiting are served by that message, in the order of the signals.
  gOrder.clear();
  auto a = std::make_unique<JUCECallbackMechanism>();
  auto b = std::make_unique<JUCECallbackMechanism>();
  auto c = std::make_unique<JUCECallbackMechanism>();
  NamedResults ra(a.get(), "a"), rb(b.get(), "b"), rc(c.get(), "c");
  std::thread([&] {
    rc.RequestCallback(1);
    PostMarker("marker");  // posted after c's message: b and a come before it
    rb.RequestCallback(1);
    ra.RequestCallback(1);
  }).join();
  RunLoopFor(20);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"c", "b", "a", "marker"}));

  // A mechanism destroyed while its signal waits is not dispatched; the others still are. Its
  // subscriber, left without a mechanism, drops later requests.
  gOrder.clear();
  ra.RequestCallback(1);
  rb.RequestCallback(1);
  rc.RequestCallback(1);
  b.reset();
  RunLoopFor(20);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a", "c"}));
  rb.RequestCallback(1);

  // One destroyed by an earlier dispatch of the same message is skipped as well.
  gOrder.clear();
  ra.mOnDispatch = [&] { c.reset(); };
  ra.RequestCallback(1);
  rc.RequestCallback(1);
  RunLoopFor(20);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"a"}));
  ra.mOnDispatch = nullptr;
}

TEST(JUCECallbackMechanism, ASubscriberThatAsksAgainInItsCallbackStarvesNoOtherMechanism) {
  // A callback that requests itself again each time (a worker's backlog served piecewise) gets one
  // dispatch per framework message, so other mechanisms and other messages still run between.
  gOrder.clear();
  JUCECallbackMechanism busy, other;
  NamedResults greedy(&busy, "greedy"), quiet(&other, "quiet");
  greedy.mOnDispatch = [&] {
    if (greedy.mCalls < 5) greedy.RequestCallback(1);
  };
  greedy.RequestCallback(1);
  PostMarker("marker");
  quiet.RequestCallback(1);
  RunLoopFor(50);
  ASSERT_EQ(greedy.mCalls, 5);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"greedy", "quiet", "marker", "greedy", "greedy",
                                              "greedy", "greedy"}));
}

TEST(JUCECallbackMechanism, AModalLoopInOneMechanismsCallbackServesTheOthers) {
  // A host dialog inside one instance's callback: the other instances' mechanisms, signalled
  // before it and during it, are dispatched inside the loop.
  gOrder.clear();
  JUCECallbackMechanism first, second, third;
  NamedResults modal(&first, "modal"), waiting(&second, "waiting"), late(&third, "late");
  modal.mOnDispatch = [&] {
    std::thread([&] { late.RequestCallback(1); }).join();
    for (int round = 0; round < 100 && late.mCalls == 0; round++) RunLoopFor(5);
    gOrder.push_back("modal ends");
  };
  modal.RequestCallback(1);
  waiting.RequestCallback(1);
  RunLoopFor(20);
  EXPECT_EQ(gOrder, (std::vector<std::string>{"modal", "waiting", "late", "modal ends"}));
}
