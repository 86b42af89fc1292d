// The queue of the host's writes from its threads: what it keeps of a burst (the order between
// different parameters, a write replacing the one just before it of its parameter, restores kept
// apart), its bounded room and turns however long a host writes without pause, the host's latest
// word on a parameter, and pushes that allocate nothing once its room is made.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AdapterTestSupport.h"
#include "aax/HostWriteQueue.h"
#include "support/CountingAllocator.h"

namespace {

using AAXClasses::HostWriteQueue;

/** Parameters "a" .. "z" (a test's own, not a processor's). */
class Parameters {
 public:
  Parameters() {
    for (char c = 'a'; c <= 'z'; c++)
      all.push_back(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID(std::string(1, c), 1),
                                                                std::string(1, c), 0.0f, 1.0f, 0.0f));
  }
  juce::AudioProcessorParameter* operator[](char c) const { return all[size_t(c - 'a')].get(); }
  std::string nameOf(const juce::AudioProcessorParameter* p) const {
    return (p == nullptr) ? std::string("restore") : p->getName(8).toStdString();
  }

 private:
  std::vector<std::unique_ptr<juce::AudioParameterFloat>> all;
};

/** A queue that writes down each write it applies as "<name> <value>" ("restore" for a restore). */
struct RecordingQueue {
  explicit RecordingQueue(const Parameters& p)
      : parameters(p), queue([this](const HostWriteQueue::Write& w) {
          applied.push_back(parameters.nameOf(w.parameter) + " " + juce::String(w.value, 2).toStdString());
        }) {}
  const Parameters& parameters;
  std::vector<std::string> applied;
  HostWriteQueue queue;
};

/** first, then more. */
template <typename T>
std::vector<T> Then(std::vector<T> first, const std::vector<T>& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

TEST(HostWriteQueue, KeepsTheOrderBetweenParametersAndLetsAWriteReplaceTheOneJustBeforeIt) {
  const Parameters p;
  struct Push {
    char parameter;  // '-': a restore begins
    float value;
  };
  struct Case {
    const char* name;
    std::vector<Push> pushes;
    std::vector<std::string> applied;
  };
  // The ordered room filled by writes of a and b in turn, none replacing another.
  std::vector<Push> full;
  std::vector<std::string> fullApplied;
  for (size_t i = 0; i < HostWriteQueue::kOrderedCapacity; i++) {
    full.push_back({(i % 2) ? 'b' : 'a', 0.5f});
    fullApplied.push_back((i % 2) ? "b 0.50" : "a 0.50");
  }
  const Case cases[] = {
      {"X, X", {{'x', 0.3f}, {'x', 0.35f}}, {"x 0.35"}},
      {"X, Y, X", {{'x', 0.3f}, {'y', 0.7f}, {'x', 0.35f}}, {"x 0.30", "y 0.70", "x 0.35"}},
      {"digits, confirm, digit, confirm: two recalls",
       {{'h', 0.2f}, {'t', 0.7f}, {'u', 0.1f}, {'c', 0.0f}, {'u', 0.2f}, {'c', 0.0f}},
       {"h 0.20", "t 0.70", "u 0.10", "c 0.00", "u 0.20", "c 0.00"}},
      {"a restore keeps what comes before it apart",
       {{'x', 0.3f}, {'-', 0.0f}, {'-', 0.0f}, {'x', 0.35f}},
       {"x 0.30", "restore 0.00", "restore 0.00", "x 0.35"}},
      {"past the ordered room too",
       Then(full, std::vector<Push>{{'x', 0.3f}, {'-', 0.0f}, {'y', 0.7f}, {'x', 0.35f}, {'y', 0.75f}}),
       Then(fullApplied, std::vector<std::string>{"x 0.30", "restore 0.00", "x 0.35", "y 0.75"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingQueue q(p);
    std::thread host([&] {
      for (const Push& push : c.pushes)
        q.queue.push({(push.parameter == '-') ? nullptr : p[push.parameter], push.value});
    });
    host.join();
    q.queue.applyPending();
    EXPECT_EQ(q.applied, c.applied);
    EXPECT_EQ(q.queue.waitingCount(), 0u);
  }
}

TEST(HostWriteQueue, AHostWritingWithoutPauseHasItsRoomBoundedAndItsLastWordOnEachParameterApplied) {
  // Six parameters written in turn, far more often than the ordered room holds, while the message
  // thread does not run: what waits stays within the ordered room and one write per parameter,
  // the ordered writes come first as written, and every parameter ends at its last value.
  const Parameters p;
  RecordingQueue q(p);
  const char names[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  const int rounds = 10000;
  std::thread host([&] {
    for (int round = 0; round < rounds; round++)
      for (char n : names) q.queue.push({p[n], float(round % 100) / 100.0f});
  });
  host.join();
  EXPECT_LE(q.queue.waitingCount(), HostWriteQueue::kOrderedCapacity + std::size(names));
  float latest = -1.0f;
  ASSERT_TRUE(q.queue.latestValueOf(*p['c'], latest));
  EXPECT_EQ(latest, float((rounds - 1) % 100) / 100.0f) << "the host reads back its last word";
  q.queue.applyPending();
  ASSERT_EQ(q.applied.size(), HostWriteQueue::kOrderedCapacity + std::size(names));
  for (size_t i = 0; i < HostWriteQueue::kOrderedCapacity; i++)
    EXPECT_EQ(q.applied[i], std::string(1, names[i % 6]) + " " + juce::String(float(i / 6) / 100.0f, 2).toStdString());
  for (size_t i = 0; i < std::size(names); i++)
    EXPECT_EQ(q.applied[HostWriteQueue::kOrderedCapacity + i], std::string(1, names[i]) + " 0.99");
  EXPECT_FALSE(q.queue.latestValueOf(*p['c'], latest)) << "nothing waits: the parameter's own value is the host's";
}

TEST(HostWriteQueue, OneTurnOfTheMessageLoopAppliesABoundedNumberOfWrites) {
  const Parameters p;
  RecordingQueue q(p);
  std::thread host([&] {
    for (int i = 0; i < 3 * HostWriteQueue::kWritesPerTurn; i++) q.queue.push({p[(i % 2) ? 'a' : 'b'], 0.5f});
  });
  host.join();
  // The turns come one by one, each after the other messages posted before it.
  std::atomic<int> turnsSeen{0};
  std::vector<size_t> appliedAtTurn;
  for (int turn = 0; turn < 3; turn++)
    juce::MessageManager::callAsync([&] {
      appliedAtTurn.push_back(q.applied.size());
      turnsSeen++;
    });
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return q.queue.waitingCount() == 0 && turnsSeen == 3; }));
  ASSERT_FALSE(appliedAtTurn.empty());
  EXPECT_LE(appliedAtTurn[0], size_t(HostWriteQueue::kWritesPerTurn)) << "one turn took more";
  EXPECT_EQ(q.applied.size(), size_t(3 * HostWriteQueue::kWritesPerTurn));
}

TEST(HostWriteQueue, TheHostsLatestWordWaitsUntilTakenAndPushesAllocateNothingOnceItsRoomIsMade) {
  const Parameters p;
  RecordingQueue q(p);
  for (char n = 'a'; n <= 'z'; n++) q.queue.push({p[n], 0.1f});  // the room of every parameter
  q.queue.applyPending();
  auto burst = [&] {
    for (int i = 0; i < 1000; i++) q.queue.push({p[(i % 2) ? 'x' : 'y'], float(i % 10) / 10.0f});
  };
  std::thread warmUp(burst);  // past the ordered room: the latest writes' room made too
  warmUp.join();
  q.queue.applyPending();
  bool ranWhileWaiting = true;
  bool ranAfter = false;
  std::uint64_t allocations = 1;
  std::thread host([&] {
    const testsupport::AllocationCounter counter;
    burst();
    allocations = counter.Allocations();
    ranWhileWaiting = q.queue.unlessWaiting(*p['x'], [] {});
  });
  host.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_FALSE(ranWhileWaiting) << "a processor change would have stepped the host back";
  EXPECT_TRUE(q.queue.isWaiting(*p['x']));
  q.queue.applyPending();
  EXPECT_FALSE(q.queue.isWaiting(*p['x']));
  ranAfter = q.queue.unlessWaiting(*p['x'], [] {});
  EXPECT_TRUE(ranAfter);
}

}  // namespace
