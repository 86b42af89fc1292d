// The map watcher's status bits for maps with problems (outputs missing or used twice, no
// trisets, trisets that overlap or leave gaps, unlinked followers), when the status is recomputed,
// the areas it compares, and the triset names a holder answers.
#include <gtest/gtest.h>

#include "ZoneMapTestSupport.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace zmtest;

namespace {

// Seeds the variable with 0xDEAD, so a call that never wrote the status would not pass for 0, and
// checks that the returned reference is the caller's own variable.
uint32 StatusOf(ZoneGramWatcher& w) {
  uint32 status = 0xDEAD;
  EXPECT_EQ(&w.GetMapStatus(status), &status);
  return status;
}

/** A square of four speakers with outputs 1 to 4: (0, 0), (10, 0), (10, 10), (0, 10). */
void AddSquare(MapFixture& m) {
  // Corners go round in order. Trisets 1-2-3 and 1-3-4 therefore split the square along one
  // diagonal into halves of area 50.
  m.AddNode(1, {0, 0, 1, 1});
  m.AddNode(2, {10, 0, 1, 2});
  m.AddNode(3, {10, 10, 1, 3});
  m.AddNode(4, {0, 10, 1, 4});
}

}  // namespace

// Each expected value is the whole status, so a bit set in addition fails a case just as a missing
// one does.
TEST(ZoneGramStatus, BitsOfMapsWithProblems) {
  const struct Case {
    const char* what;
    std::function<void(MapFixture&)> build;
    uint32 status;
  } cases[] = {
      {"relays and withholders only, no trisets",
       [](MapFixture& m) {
         m.AddNode(1, {0, 0, 2, 1});
         m.AddNode(2, {0, 0, 4, 2});
       },
       1 | 4},
      {"the only speaker has no output",
       [](MapFixture& m) {
         m.AddNode(1, {0, 0, 1, uint16(-1)});
         // The triset keeps bit 4 away. With all corners on one node its area is 0, as is that of
         // a one-point hull, so neither 8 nor 16 appears.
         m.AddTriset(1, 1, 1, 1);
       },
       1 | 2},
      {"one output twice, once on Aux",
       [](MapFixture& m) {
         m.AddNode(1, {0, 0, 1, 5});
         m.AddNode(2, {10, 0, 1, 5, kAux});
       },
       2 | 4 | 64},
      {"two trisets sharing an edge cover the hull",
       [](MapFixture& m) {
         // 50 + 50 equals the hull's 100, so neither the overlap nor the gap bit is set.
         AddSquare(m);
         m.AddTriset(1, 1, 2, 3);
         m.AddTriset(2, 1, 3, 4);
       },
       0},
      {"two trisets over the same triangle overlap",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         // The same corners in reverse order: the areas add up to 100 over a hull of 50 instead of
         // cancelling out.
         m.AddTriset(2, 3, 2, 1);
       },
       8},
      {"a square covered by one triset has a gap",
       [](MapFixture& m) {
         AddSquare(m);
         // Only 50 of the hull's 100 is covered.
         m.AddTriset(1, 1, 2, 3);
       },
       16},
      {"a follower without links",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         // Were (50, 50) a hull point, the hull would grow from 50 to 500 and bit 16 would join
         // 32.
         m.AddNode(9, {50, 50, 3, 9});
       },
       32},  // and, being no hull point, it leaves the hull as it is
      {"a follower with a link, relays and withholders count for nothing here",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         m.AddNode(9, {5, 1, 3, 9});
         m.AddLink(9, 0, 1);
         m.AddNode(8, {1, 1, 2});
         m.AddNode(7, {1, 2, 4});
       },
       0},
  };
  for (const Case& c : cases) {
    MapFixture map;
    c.build(map);
    map.Process();
    EXPECT_EQ(StatusOf(map.watcher), c.status) << c.what;
  }
}

TEST(ZoneGramStatus, ComputedOnceAfterEachChangeAndOnlyFromProcessedLinkGroups) {
  MapFixture map;
  EXPECT_EQ(StatusOf(map.watcher), 0u);  // nothing received yet

  map.AddWorkedTriangle();
  map.AddNode(9, {1, 1, 3, 9});
  map.AddLink(9, 0, 1);
  map.Process();
  EXPECT_EQ(StatusOf(map.watcher), 0u);

  // The follower's only link goes: bit 32 once a batch end has regrouped the links.
  map.Store("nodes/9/0", MessageRef());
  // Still the old answer: the link is gone from the table, but the link groups date from the last
  // processing.
  EXPECT_EQ(StatusOf(map.watcher), 0u);
  map.Process();
  EXPECT_EQ(StatusOf(map.watcher), 32u);

  // A connection change empties the map.
  map.watcher.AutomationGatewayConnectionStateChanged();
  // The map is as empty as at the start, where the status was 0. Now a change has come before the
  // question, so the status is worked out, without a Process call.
  EXPECT_EQ(StatusOf(map.watcher), 1u | 4u);
}

TEST(ZoneGramStatus, AreasOfPolygonsAndAMissingNode) {
  MapFixture map;
  AddSquare(map);
  map.AddTriset(1, 1, 2, 3);
  map.AddTriset(2, 1, 3, 99);  // a corner the map lacks adds nothing
  map.Process();
  zorbel::Queue<int32> square;
  for (int32 id : {1, 2, 3, 4}) ASSERT_EQ(square.AddTail(id), zorbel::kOK);
  EXPECT_EQ(map.watcher.CalculateAreaOfConvexHull(square), 100.0);
  // The same corners the other way round must not give a negative area.
  zorbel::Queue<int32> clockwise;
  for (int32 id : {4, 3, 2, 1}) ASSERT_EQ(clockwise.AddTail(id), zorbel::kOK);
  EXPECT_EQ(map.watcher.CalculateAreaOfConvexHull(clockwise), 100.0);
  EXPECT_EQ(map.watcher.CalculateAreaOfConvexHull(zorbel::Queue<int32>()), 0.0);

  // Drops lines caught earlier, so that the search below sees only what the next call logs.
  testsupport::LogLineCatcher::Get().Take();
  // Triset 1 gives 10 x 10 / 2 = 50 and triset 2 gives 0. The hull length of 3 in the logged line
  // shows that a triset's corners go through the same area calculation as the hull.
  EXPECT_EQ(map.watcher.CalculateTotalTrisetArea(), 50.0);
  bool logged = false;
  for (const auto& l : testsupport::LogLineCatcher::Get().Take())
    logged = logged || (l.text ==
                            "CalculateAreaOfConvexHull:  Couldn't find node 99 in ZoneGram #1! (map-node-count=4, "
                            "hull-length=3 )" &&
                        l.level == zorbel::ZORBEL_LOG_DEBUG);
  EXPECT_TRUE(logged);
}

TEST(ZoneGramTrisetNames, NamedUnnamedNoneAndNoWatcher) {
  FakeAutomationGateway gateway;
  ZoneGramWatcherHolder::Registry registry;
  CountingHolder holder(&gateway, &registry);
  uint32 triset = 7;
  EXPECT_EQ(holder.GetTrisetName(Point(2, 3), 0, triset), "none");
  EXPECT_EQ(triset, 7u);  // without a watcher: left as it was

  holder.SetMapIndex(1);
  ZoneGramWatcher& w = *holder.GetWatcher();
  // The entries go straight to the watcher, and the "zg_dld" reply after them ends the batch; the
  // lookups below come after it.
  for (const auto& n : std::vector<std::pair<uint32, Node>>{
           {1, {0, 0, 1, 1}}, {2, {10, 0, 1, 2}}, {3, {0, 10, 1, 3}}, {4, {10, 10, 1, 4}}})
    w.AutomationEntryUpdated(MapPath(1, "nodes/" + std::to_string(n.first)).c_str(), NodeEntry(n.second));
  w.AutomationEntryUpdated(MapPath(1, "sets/1").c_str(), TrisetEntry(1, 2, 3, "Front"));
  // Stored without a name, which the holder answers as "default", distinct from "none" for a
  // position in no triset.
  w.AutomationEntryUpdated(MapPath(1, "sets/2").c_str(), TrisetEntry(2, 4, 3));
  w.AutomationPingReplyReceived("zg_dld");

  const struct {
    Point p;
    const char* name;
    uint32 triset;
  } cases[] = {
      {{2, 3}, "Front", 1},
      {{8, 8}, "default", 2},
      {{20, 20}, "none", kNone},
  };
  for (const auto& c : cases) {
    // Clears the previous case's triset, so each search starts without a hint. The trisets meet on
    // x + y = 10: (2, 3) lies below that line, (8, 8) above it.
    triset = kNone;
    EXPECT_EQ(holder.GetTrisetName(c.p, 0, triset), c.name);
    EXPECT_EQ(triset, c.triset) << c.name;
  }
}
