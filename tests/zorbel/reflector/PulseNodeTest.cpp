// Pulse scheduling: the cached answer, its invalidation and the two steps of the loop.
#include <gtest/gtest.h>

#include <vector>

#include "reflector/PulseNodeManager.h"

using namespace zorbel;

namespace {

// Answers a scripted time and records every query's previous answer and every pulse.
class ScriptedNode : public PulseNode {
 public:
  uint64 GetPulseTime(const PulseTimes& t) override {
    queriedPrevious.push_back(t.scheduledTime);
    return answer;
  }
  void Pulse(const PulseTimes& t) override {
    pulsedAt.push_back(t.scheduledTime);
    if (invalidateInPulse) InvalidatePulseTime();
  }

  uint64 answer = kNever;
  bool invalidateInPulse = false;
  std::vector<uint64> queriedPrevious;
  std::vector<uint64> pulsedAt;
};

// One loop iteration without the wait: query step, then pulse step at pulseNow.
uint64 RunIteration(const PulseNodeManager& m, PulseNode& node, uint64 queryNow, uint64 pulseNow) {
  uint64 minimum = kNever;
  m.QueryPulseTime(node, queryNow, minimum);
  m.CallPulseIfDue(node, pulseNow);
  return minimum;
}

}  // namespace

TEST(PulseNodeTest, DefaultNodeWantsNoPulse) {
  PulseNodeManager m;
  PulseNode node;
  uint64 minimum = 500;
  m.QueryPulseTime(node, 100, minimum);
  EXPECT_EQ(minimum, 500u);  // never does not lower the minimum
  EXPECT_TRUE(node.IsPulseTimeValid());
  EXPECT_EQ(node.GetCachedPulseTime(), kNever);
  m.CallPulseIfDue(node, kNever - 1);
  EXPECT_TRUE(node.IsPulseTimeValid());  // not pulsed: the cache stays current
}

TEST(PulseNodeTest, DueTimesAndPreviousAnswers) {
  struct Case {
    const char* what;
    uint64 answer;
    uint64 pulseNow;
    bool invalidateInPulse;
    bool expectPulse;
    uint64 expectPreviousAtNextQuery;
  };
  const Case cases[] = {
      {"past time pulses in the same iteration", 50, 100, false, true, 50},
      {"time equal to now is due", 100, 100, false, true, 100},
      {"future time is not due", 101, 100, false, false, 101},
      {"invalidation inside Pulse forgets the answer", 80, 100, true, true, kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PulseNodeManager m;
    ScriptedNode node;
    node.answer = c.answer;
    node.invalidateInPulse = c.invalidateInPulse;
    const uint64 minimum = RunIteration(m, node, 100, c.pulseNow);
    EXPECT_EQ(minimum, c.answer);
    ASSERT_EQ(node.pulsedAt.size(), c.expectPulse ? 1u : 0u);
    if (c.expectPulse) { EXPECT_EQ(node.pulsedAt[0], c.answer); }
    // A pulsed node is asked again; one that was not keeps its current answer.
    (void)RunIteration(m, node, 200, 0);
    if (c.expectPulse) {
      ASSERT_EQ(node.queriedPrevious.size(), 2u);
      EXPECT_EQ(node.queriedPrevious[1], c.expectPreviousAtNextQuery);
    } else {
      EXPECT_EQ(node.queriedPrevious.size(), 1u);
    }
    EXPECT_EQ(node.queriedPrevious[0], kNever);  // a new node has no previous answer
  }
}

TEST(PulseNodeTest, InvalidationBeforeThePulseStepSkipsTheIteration) {
  PulseNodeManager m;
  ScriptedNode node;
  node.answer = 10;
  uint64 minimum = kNever;
  m.QueryPulseTime(node, 100, minimum);
  node.InvalidatePulseTime();  // e.g. input handled earlier in the iteration
  EXPECT_EQ(node.GetCachedPulseTime(), kNever);
  node.InvalidatePulseTime();  // twice is the same as once
  EXPECT_EQ(node.GetCachedPulseTime(), kNever);
  EXPECT_FALSE(node.IsPulseTimeValid());
  m.CallPulseIfDue(node, 100);
  EXPECT_TRUE(node.pulsedAt.empty());
  minimum = kNever;
  m.QueryPulseTime(node, 101, minimum);
  ASSERT_EQ(node.queriedPrevious.size(), 2u);
  EXPECT_EQ(node.queriedPrevious[1], kNever);
  EXPECT_EQ(minimum, 10u);
}

TEST(PulseNodeTest, InvalidatingAStaleCacheKeepsItsValue) {
  PulseNodeManager m;
  ScriptedNode node;
  node.answer = 40;
  (void)RunIteration(m, node, 100, 100);  // pulsed: stale, value 40 kept
  EXPECT_FALSE(node.IsPulseTimeValid());
  node.InvalidatePulseTime();
  EXPECT_EQ(node.GetCachedPulseTime(), 40u);
}

TEST(PulseNodeTest, MinimumOverSeveralNodes) {
  PulseNodeManager m;
  ScriptedNode a, b, c;
  a.answer = 300;
  b.answer = 200;
  uint64 minimum = kNever;
  for (PulseNode* n : {static_cast<PulseNode*>(&a), static_cast<PulseNode*>(&b), static_cast<PulseNode*>(&c)})
    m.QueryPulseTime(*n, 0, minimum);
  EXPECT_EQ(minimum, 200u);
  for (PulseNode* n : {static_cast<PulseNode*>(&a), static_cast<PulseNode*>(&b), static_cast<PulseNode*>(&c)})
    m.CallPulseIfDue(*n, 250);
  EXPECT_TRUE(a.pulsedAt.empty());
  EXPECT_EQ(b.pulsedAt.size(), 1u);
  EXPECT_TRUE(c.pulsedAt.empty());
}
