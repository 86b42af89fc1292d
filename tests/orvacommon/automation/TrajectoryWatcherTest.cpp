// The trajectory watcher: the two time tables (free running, anchored to time code), the segment
// search with its hint (against a plain walk of the tables, also in rows that decrease), the wrap
// of row 0, interpolation of position and parameters, the mirror's updates from the automation
// callbacks, and the holders that share one watcher per trajectory number through the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "automation/NullAutomationUpdateGateway.h"
#include "automation/RefCountableTrajectoryWatcher.h"
#include "automation/TrajectoryWatcher.h"
#include "automation/TrajectoryWatcherHolder.h"
#include "controlpoints/ControlPointKeywords.h"
#include "norm/CoreNormalizers.h"
#include "orvacommon/automation/AutomationTestSupport.h"
#include "orvacommon/automation/TrajectoryTestSupport.h"
#include "orvacommon/gateways/GatewayTestSupport.h"
#include "support/LogLineCatcher.h"

namespace autotest {
namespace {

using orvacommon::TrajectoryWatcher;
using orvacommon::TrajectoryWatcherHolder;
using zorbel::int32;
using zorbel::int64;
using zorbel::uint64;

constexpr uint64 kSecond = 1000000000;

std::string NodePath(int id) { return "default/traj/4/I" + std::to_string(id); }

/** Fills a watcher through its automation callbacks: the index lists ids 0 .. n-1. */
void Fill(TrajectoryWatcher& w, const std::vector<TrajectoryNodeShape>& nodes) {
  for (size_t i = 0; i < nodes.size(); i++) {
    w.OrderedIndexEntryInserted("default/traj/4", uint32(i), ("I" + std::to_string(i)).c_str());
    w.AutomationEntryUpdated(NodePath(int(i)).c_str(), TrajectoryNodeMessage(nodes[i]));
  }
}

std::vector<uint64> Row(TrajectoryWatcher& w, uint32 row) {
  std::vector<uint64> out;
  const zorbel::Queue<uint64>& r = w.GetTimeTable(row);
  for (uint32 i = 0; i < r.GetNumItems(); i++) out.push_back(r[i]);
  return out;
}

/** The segment search as the tables are read, one entry at a time: the reference. */
uint32 WalkedSegment(const std::vector<uint64>& r, uint64 t, uint32 h) {
  const uint32 n = uint32(r.size());
  if (t == 0) h = 0;
  else if (t >= r[n - 1]) h = n - 1;
  if (h > n - 1) h = n - 1;
  uint32 i = h;
  if (t >= r[i]) {
    while (i + 1 < n && t >= r[i + 1]) i++;
    return i;
  }
  for (uint32 j = i - 1; j >= 1 && j < i; j--)
    if (r[j] <= t) return j;
  return 0;
}

zorbel::Point PositionAt(TrajectoryWatcher& w, uint32 row, uint64 t, uint64 loopEnd = 0) {
  uint32 hint = 0;
  zorbel::Point p(-99, -99);
  EXPECT_EQ(w.GetPosition(row, t, loopEnd, p, hint), zorbel::kOK) << t;
  return p;
}

// Nodes 0, 1, 2 at x = 0, 10, 20, each waiting 1 s and moving 2 s.
const std::vector<TrajectoryNodeShape> kThreeNodes = {{0, 0, 1 * kSecond, 2 * kSecond},
                                           {10, 0, 1 * kSecond, 2 * kSecond},
                                           {20, 0, 1 * kSecond, 2 * kSecond}};

TEST(TrajectoryWatcher, TheFreeRunningRowHoldsThenMovesInAStraightLineAndWrapsAtTheLoopEnd) {
  TrajectoryWatcher w(4, nullptr);
  Fill(w, kThreeNodes);
  EXPECT_EQ(Row(w, 0), (std::vector<uint64>{0, 3 * kSecond, 6 * kSecond}));
  EXPECT_EQ(Row(w, 1), Row(w, 0));  // no anchors: the same table
  EXPECT_EQ(w.GetTrajectoryDuration(0), 6 * kSecond);

  struct Case {
    uint32 row;
    uint64 time, loopEnd;
    float x;                  // expected position
    uint64 wrapped;           // the time FindSegment leaves
    uint32 segment;
  };
  const Case cases[] = {
      {0, kSecond / 2, 0, 0, kSecond / 2, 0},                       // holding at node 0
      {0, 2 * kSecond, 0, 5, 2 * kSecond, 0},                       // half way to node 1
      {0, 3 * kSecond, 0, 10, 3 * kSecond, 1},                      // the next start belongs to the next segment
      {1, 7 * kSecond, 0, 20, 7 * kSecond, 2},                      // row 1 never wraps: node 2 from 6 s on
      {0, 7 * kSecond, 12 * kSecond, 0, 1 * kSecond, 0},            // 7 s of a 12 s loop is 1 s
      {0, 12 * kSecond, 12 * kSecond, 20, 6 * kSecond - 1, 1},      // the loop end is (12 s - 1 ns) mod 6 s
      {0, 13 * kSecond, 12 * kSecond, 20, 13 * kSecond, 2},         // past the loop end: the last node
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.time));
    uint64 t = c.time;
    uint32 hint = 1;
    ASSERT_NE(w.FindSegment(c.row, t, c.loopEnd, hint), nullptr);
    EXPECT_EQ(t, c.wrapped);
    EXPECT_EQ(hint, c.segment);
    EXPECT_FLOAT_EQ(PositionAt(w, c.row, c.time, c.loopEnd).x, c.x);
  }
}

TEST(TrajectoryWatcher, TimeCodeAnchorsStretchTheUnanchoredNodesBeforeThem) {
  struct Case {
    const char* name;
    std::vector<TrajectoryNodeShape> nodes;
    std::vector<uint64> row1;
  };
  const Case cases[] = {
      {"stretched", {{0, 0, 0, 3 * kSecond}, {1, 0, 0, 3 * kSecond}, {2, 0, 0, 3 * kSecond, 300}},
       {0, 5 * kSecond, 10 * kSecond}},
      {"an earlier anchor moves up to the previous one",
       {{0, 0, 0, kSecond, 150}, {1, 0, 0, kSecond, 30}, {2, 0, 0, kSecond}},
       {5 * kSecond, 5 * kSecond, 6 * kSecond}},
      {"squeezed", {{0, 0, 0, 4 * kSecond}, {1, 0, 0, 4 * kSecond}, {2, 0, 0, 0, 60}},
       {0, 1 * kSecond, 2 * kSecond}},
      {"one node without anchor", {{7, 7, kSecond, kSecond}}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrajectoryWatcher w(4, nullptr);
    Fill(w, c.nodes);
    EXPECT_EQ(Row(w, 1), c.row1);
  }

  // One node: the duration is 0 and every query answers that node.
  TrajectoryWatcher single(4, nullptr);
  Fill(single, {{7, 8, kSecond, kSecond, -1, 0.5f}});
  EXPECT_EQ(single.GetTrajectoryDuration(0), 0u);
  for (uint64 t : {uint64(0), 5 * kSecond}) {
    EXPECT_EQ(PositionAt(single, 0, t), zorbel::Point(7, 8));
    uint32 hint = 0;
    float v = 0;
    EXPECT_EQ(single.GetTrajectoryParameters(1, orvacommon::CPK_Crossfade, t, 0, v, hint), zorbel::kOK);
    EXPECT_EQ(v, 0.5f);
  }
}

TEST(TrajectoryWatcher, TheHintedSearchFindsWhatAPlainWalkOfTheTableFinds) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    bool withNegativeDurations;  // the row then decreases in places
  };
  for (const Case& c : {Case{"never decreasing", false}, Case{"decreasing in places", true}}) {
    SCOPED_TRACE(c.name);
    std::vector<TrajectoryNodeShape> nodes;
    for (int i = 0; i < 200; i++) {
      int64 move = int64(random() % 5) * kSecond;  // zero-length segments too
      if (c.withNegativeDurations && (random() % 7 == 0)) move = -int64(random() % 3) * kSecond;
      nodes.push_back({float(i), 0, 0, move});
    }
    TrajectoryWatcher w(4, nullptr);
    Fill(w, nodes);
    const std::vector<uint64> r = Row(w, 1);
    for (int probe = 0; probe < 4000; probe++) {
      const uint64 t = (random() % 3 == 0) ? r[random() % r.size()] : uint64(random() % 500) * kSecond / 2;
      const uint32 hint = uint32(random() % 230);  // beyond the row too
      uint32 segment = hint;
      uint64 time = t;
      (void)w.FindSegment(1, time, 0, segment);
      ASSERT_EQ(segment, WalkedSegment(r, t, hint)) << "t=" << t << " hint=" << hint;
      if (!c.withNegativeDurations) {
        uint32 fromStart = 0;
        (void)w.FindSegment(1, time, 0, fromStart);
        ASSERT_EQ(segment, fromStart) << "t=" << t << " hint=" << hint;
      }
    }
  }
}

TEST(TrajectoryWatcher, ParametersFollowTheSegmentAndLevelsMoveAlongTheFaderScale) {
  TrajectoryWatcher w(4, nullptr);
  Fill(w, {{0, 0, kSecond, kSecond, -1, 0.0f, 0.2f, -90.0f}, {0, 0, kSecond, kSecond, -1, 1.0f, 0.6f, 10.0f}});
  const uint32 noFlags = 0;
  const auto levels = orvacommon::GetLevelNormalizer(false);
  const float halfwayLevel =
      levels()
          ->Denormalize(orvacommon::ControlPointValue(
                            float(0.5 * levels()->Normalize(orvacommon::ControlPointValue(-90.0f), noFlags).GetFloat() +
                                  0.5 * levels()->Normalize(orvacommon::ControlPointValue(10.0f), noFlags).GetFloat())),
                        noFlags)
          .GetFloat();
  struct Case {
    zorbel::uint16 keyword;
    uint64 time;
    zorbel::status_t status;
    float value;
  };
  const Case cases[] = {
      {orvacommon::CPK_Crossfade, kSecond / 2, zorbel::kOK, 0.0f},  // still waiting at node 0
      {orvacommon::CPK_Crossfade, kSecond * 3 / 2, zorbel::kOK, 0.5f},
      {orvacommon::CPK_Spread, kSecond * 3 / 2, zorbel::kOK, 0.4f},
      {orvacommon::CPK_Level, kSecond * 3 / 2, zorbel::kOK, halfwayLevel},
      {orvacommon::CPK_Level, 5 * kSecond, zorbel::kOK, 10.0f},  // the last node
      {orvacommon::CPK_Rotation, kSecond, zorbel::kBadArgument, 0.0f},
  };
  for (const Case& c : cases) {
    uint32 hint = 0;
    float v = -1234;
    EXPECT_EQ(w.GetTrajectoryParameters(0, c.keyword, c.time, 0, v, hint), c.status) << c.time;
    if (c.status.IsOK()) {
      EXPECT_NEAR(v, c.value, 1e-5) << c.time;
    }
  }
  EXPECT_GT(std::fabs(halfwayLevel + 40.0f), 1.0f);  // not the halfway in dB

  float v = 0;
  zorbel::Point p;
  EXPECT_EQ(w.GetNodeParameter(orvacommon::CPK_Level, 2, v), zorbel::kDataNotFound);
  EXPECT_EQ(w.GetNodePosition(2, p), zorbel::kDataNotFound);
  TrajectoryWatcher empty(4, nullptr);
  uint32 hint = 3;
  EXPECT_EQ(empty.GetPosition(0, 0, 0, p, hint), zorbel::kDataNotFound);
  EXPECT_EQ(hint, 0u);
}

/** A holder that counts what its watcher tells it. */
class CountingHolder : public TrajectoryWatcherHolder {
 public:
  explicit CountingHolder(orvacommon::IAutomationUpdateGateway* g = nullptr, Registry* r = nullptr)
      : TrajectoryWatcherHolder(g, r) {}
  void TrajectoryChanged() override {
    ++changes;
    if (onChange) onChange();
  }
  int changes = 0;
  std::function<void()> onChange;
};

TEST(TrajectoryWatcher, TheMirrorFollowsIndexAndNodeUpdatesAndTellsItsHoldersOncePerChangedBatch) {
  orvacommon::RefCountableTrajectoryWatcher w(4, nullptr);
  CountingHolder holder;
  ASSERT_EQ(w.Join(&holder), zorbel::kOK);

  // A node before its id is in the index waits in the nodes table.
  w.AutomationEntryUpdated(NodePath(5).c_str(), TrajectoryNodeMessage({5, 5, kSecond, 0}));
  w.AutomationUpdateBatchEnding();
  EXPECT_EQ(holder.changes, 1);
  EXPECT_EQ(w.GetTrajectoryDuration(0), 0u);
  w.OrderedIndexEntryInserted("default/traj/4", 0, "I5");
  w.OrderedIndexEntryInserted("default/traj/4", 0, "I2");  // before it
  w.AutomationEntryUpdated(NodePath(2).c_str(), TrajectoryNodeMessage({2, 2, 0, 2 * kSecond}));
  EXPECT_EQ(Row(w, 0), (std::vector<uint64>{0, 2 * kSecond}));
  w.AutomationUpdateBatchEnding();
  EXPECT_EQ(holder.changes, 2);
  w.AutomationUpdateBatchEnding();  // nothing new: nobody is told
  EXPECT_EQ(holder.changes, 2);

  // Only a position changes: the starts stay, the holders hear of it.
  w.AutomationEntryUpdated(NodePath(2).c_str(), TrajectoryNodeMessage({3, 3, 0, 2 * kSecond}));
  EXPECT_EQ(Row(w, 0), (std::vector<uint64>{0, 2 * kSecond}));
  EXPECT_EQ(PositionAt(w, 0, 0), zorbel::Point(3, 3));
  w.AutomationUpdateBatchEnding();
  EXPECT_EQ(holder.changes, 3);

  // Keys that are not I<id>, and positions outside the index, change nothing.
  w.OrderedIndexEntryInserted("default/traj/4", 0, "X1");
  w.OrderedIndexEntryInserted("default/traj/4", 0, "I-3");
  w.OrderedIndexEntryInserted("default/traj/4", 3, "I9");
  w.OrderedIndexEntryRemoved("default/traj/4", 2, "I5");
  w.AutomationEntryUpdated("default/traj/4", TrajectoryNodeMessage({1, 1, 0, 0}));  // the trajectory's own entry
  EXPECT_EQ(w.GetOrderedIndex().GetNumItems(), 2u);
  w.AutomationEntryUpdated("default/traj/4/K7", TrajectoryNodeMessage({1, 1, 0, 0}));
  EXPECT_TRUE(w.GetNodes().ContainsKey(-1));  // a key without I is stored under -1, which no index names

  // A removed node contributes nothing to the starts after it.
  w.AutomationEntryUpdated(NodePath(2).c_str(), MessageRef());
  EXPECT_EQ(Row(w, 0), (std::vector<uint64>{0, 0}));
  w.OrderedIndexEntryRemoved("default/traj/4", 0, "ignored");
  EXPECT_EQ(w.GetOrderedIndex()[0], 5);

  // A connection change empties the mirror without telling anyone; clearing an empty index is
  // no change either.
  holder.changes = 0;
  w.AutomationUpdateBatchEnding();
  EXPECT_EQ(holder.changes, 1);
  w.AutomationGatewayConnectionStateChanged();
  EXPECT_TRUE(w.GetOrderedIndex().IsEmpty());
  EXPECT_TRUE(w.GetNodes().IsEmpty());
  EXPECT_EQ(w.GetTrajectoryDuration(0), 0u);
  w.OrderedIndexCleared("default/traj/4");
  w.AutomationUpdateBatchEnding();
  EXPECT_EQ(holder.changes, 1);
  w.Leave(&holder);
}

// ---- Holders and the shared watchers

/** Finds the subscription commands among the Messages a stack sent. */
std::vector<std::string> Subscriptions(CompleteStack& stack) {
  std::vector<std::string> out;
  for (const std::string& c : stack.TakeCommands())
    if (c.rfind("!Pc1", 0) == 0) out.push_back(c);
  return out;
}

TEST(TrajectoryWatcherHolder, HoldersOfOneNumberShareOneWatcherAndOnePairOfSubscriptions) {
  CompleteStack stack;
  stack.gateway.ServerConnected();
  (void)stack.TakeCommands();
  TrajectoryWatcherHolder::Registry registry;
  CountingHolder first(&stack.gateway, &registry), second(&stack.gateway, &registry);
  first.SetTrajectoryIndex(4);
  second.SetTrajectoryIndex(4);
  ASSERT_NE(first.GetWatcher(), nullptr);
  EXPECT_EQ(first.GetWatcher(), second.GetWatcher());
  EXPECT_EQ(registry.GetCount(), 1u);
  // The trajectory's entry with its index, then its nodes, both through the permissions filter.
  EXPECT_EQ(Subscriptions(stack), (std::vector<std::string>{"!Pc1 SUBSCRIBE:kqproj/default/traj/4=<filter qfl6>",
                                                            "!Pc1 SUBSCRIBE:kqproj/default/traj/4/*=<filter qfl6>"}));

  // The server's answer fills the one mirror; both holders hear of it once.
  Deliver(stack.gateway, {Strings(FourCC("!Pr4"), {{"/db/x/kqproj/default/traj/4", "i0:I1"}}),
                          Entries({{"/db/x/kqproj/default/traj/4/I1", TrajectoryNodeMessage({1, 2, kSecond, kSecond})}})});
  EXPECT_EQ(first.changes, 1);
  EXPECT_EQ(second.changes, 1);
  EXPECT_EQ(first.GetTrajectoryDuration(0), 0u);
  EXPECT_EQ(first.GetWatcher()->GetNodes().GetCount(), 1u);

  // One holder moves to 5: the other keeps its filled mirror.
  first.SetTrajectoryIndex(5);
  EXPECT_EQ(registry.GetCount(), 2u);
  EXPECT_EQ(second.GetWatcher()->GetNodes().GetCount(), 1u);
  EXPECT_EQ(second.GetWatcher()->GetHolders().GetCount(), 1u);
  EXPECT_EQ(first.GetTrajectoryIndex(), 5);

  // The last holder of 4 leaves: the registry keeps the watcher, marked with the time it left.
  orvacommon::RefCountableTrajectoryWatcher* four = second.GetWatcher();
  EXPECT_EQ(four->GetLastHolderLeftTime(), zorbel::kNever);
  second.SetTrajectoryIndex(-1);
  EXPECT_EQ(second.GetWatcher(), nullptr);
  EXPECT_NE(four->GetLastHolderLeftTime(), zorbel::kNever);
  second.SetTrajectoryIndex(4);  // back soon: the same mirror, no new subscription
  EXPECT_EQ(second.GetWatcher(), four);
  EXPECT_EQ(four->GetNodes().GetCount(), 1u);
  EXPECT_EQ(Subscriptions(stack).size(), 2u);  // only trajectory 5's
}

TEST(TrajectoryWatcherHolder, WithoutRegistryEachHolderHasItsOwnWatcherAndAHolderMayLeaveWhileTold) {
  CountingHolder a, b;
  a.SetTrajectoryIndex(3);
  b.SetTrajectoryIndex(3);
  EXPECT_NE(a.GetWatcher(), b.GetWatcher());
  EXPECT_EQ(a.GetTrajectoryDuration(0), 0u);
  a.SetTrajectoryIndex(3);  // the same number: nothing happens
  EXPECT_EQ(a.GetTrajectoryIndex(), 3);

  // A holder that drops the last reference to its watcher while the watcher tells it.
  a.onChange = [&] { a.SetTrajectoryIndex(-1); };
  a.GetWatcher()->OrderedIndexEntryInserted("default/traj/3", 0, "I1");
  a.GetWatcher()->AutomationUpdateBatchEnding();
  EXPECT_EQ(a.changes, 1);
  EXPECT_EQ(a.GetWatcher(), nullptr);
}

TEST(TrajectoryWatcher, ARefusedSubscriptionIsLoggedAndTheWatcherStaysUsable) {
  testsupport::LogLineCatcher& catcher = testsupport::LogLineCatcher::Get();
  (void)catcher.Take();
  // A proxy without target refuses everything; the null gateway itself stands for none.
  orvacommon::ProxyAutomationUpdateGateway refusing(nullptr, zorbel::kUnimplemented);
  TrajectoryWatcher w(6, &refusing);
  std::vector<std::string> errors;
  for (const auto& line : catcher.Take())
    if (line.level == zorbel::ZORBEL_LOG_ERROR) errors.push_back(line.text);
  EXPECT_EQ(errors, (std::vector<std::string>{"TrajectoryWatcher could not subscribe to index of trajectory #6! [Unimplemented]",
                                              "TrajectoryWatcher could not subscribe to contents of trajectory #6! [Unimplemented]"}));
  Fill(w, kThreeNodes);
  EXPECT_EQ(w.GetTrajectoryDuration(0), 6 * kSecond);

  TrajectoryWatcher quiet(6, orvacommon::GetNullAutomationUpdateGateway());
  EXPECT_TRUE(catcher.Take().empty());
}

}  // namespace
}  // namespace autotest
