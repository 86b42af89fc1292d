// The map watcher's mirror over a fake automation gateway: its subscriptions, how entry paths are
// told apart, the initial download that the "zg_dld" ping reply ends, notices to holders once per
// processed change, connection changes, link groups, the convex hull, and the sharing of watchers
// through holders and the registry, with their expiry.
#include <gtest/gtest.h>

#include "ZoneMapTestSupport.h"
#include "automation/ProxyZoneGramWatcherHolder.h"
#include "automation/RefCountableZoneGramWatcher.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "support/FakeRunTimeClock.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace zmtest;
using testsupport::LogLineCatcher;

namespace {

// Picks the lines of exactly the given level, in the order they were logged, so messages of other
// levels cannot upset a comparison with a full list of expected errors.
std::vector<std::string> Texts(const std::vector<LogLineCatcher::Line>& lines, int32 level) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.level == level) out.push_back(l.text);
  return out;
}

// Copies the hull in its stored order. Comparing the result therefore checks the starting node and
// the direction of travel too, not just which nodes belong to it.
std::vector<int32> HullOf(const ZoneGramWatcher& w) {
  std::vector<int32> out;
  for (uint32 i = 0; i < w.GetHull().GetNumItems(); i++) out.push_back(w.GetHull()[i]);
  return out;
}

// A node without a group gives an empty list, the same as a group without links. Tests that need
// the group itself to be absent check the table's count or IsEmpty instead.
std::vector<int32> IndicesOf(const ZoneGramWatcher::LinkGroupTable& groups, uint32 node) {
  std::vector<int32> out;
  const ZoneGramWatcher::LinkGroup* g = groups.FindValue(node);
  if (g)
    for (uint32 i = 0; i < g->linkIndices.GetNumItems(); i++) out.push_back(g->linkIndices[i]);
  return out;
}

/** A shared watcher of map 3 on the fake gateway, followed by one holder. */
struct WatchedMap {
  // The order of these members matters: they are destroyed in reverse, so the holder leaves first,
  // then the registry drops its watcher, whose destructor still calls the gateway to unregister.
  FakeAutomationGateway gateway;
  ZoneGramWatcherHolder::Registry registry;
  CountingHolder holder{&gateway, &registry};
  // Borrowed from the holder; it stays valid as long as the holder or the registry keeps a
  // reference to the watcher.
  ZoneGramWatcher* watcher = nullptr;

  WatchedMap() {
    holder.SetMapIndex(3);
    watcher = holder.GetWatcher();
    // Discards the calls made while subscribing, so that a test's next Take() shows just what its
    // own steps caused.
    gateway.Take();
  }
  // Delivers an entry straight to the watcher, as the gateway would. It only stores: processing
  // waits for a ping reply or a batch end. A null entry removes the record at that path.
  void Store(const std::string& rest, const MessageRef& entry) {
    watcher->AutomationEntryUpdated(MapPath(3, rest).c_str(), entry);
  }
};

}  // namespace

TEST(ZoneGramWatcher, SubscribesNodesLinksAndTrisetsInOneGroupAndUnsubscribesAtTheEnd) {
  FakeAutomationGateway gateway;
  {
    // The inner block destroys the watcher while the gateway is still alive. Since Take() below
    // empties the record, the check after the block sees the destructor's calls alone: one
    // "unregister" and no separate call per pattern.
    ZoneGramWatcher watcher(3, &gateway);
    EXPECT_TRUE(gateway.IsAutomationSubscriberRegistered(&watcher));
    EXPECT_EQ(gateway.Take(), (std::vector<std::string>{"begin group", "subscribe default/maps/3/nodes/* filtered",
                                                        "subscribe default/maps/3/nodes/*/* filtered",
                                                        "subscribe default/maps/3/sets/* filtered", "end group"}));
  }
  EXPECT_EQ(gateway.Take(), std::vector<std::string>{"unregister"});
  EXPECT_TRUE(gateway.registered.empty());
}

TEST(ZoneGramWatcher, EveryRefusedSubscriptionAndPingIsLogged) {
  FakeAutomationGateway gateway;
  gateway.subscribeResult = zorbel::kAccessDenied;
  gateway.pingResult = zorbel::kOutOfMemory;
  // The catcher may still hold lines logged earlier; taking them here leaves only this watcher's
  // errors to compare.
  LogLineCatcher::Get().Take();
  ZoneGramWatcher watcher(9, &gateway);
  // The download is still running, so the batch end sends a ping, which the gateway refuses. This
  // gives the fourth expected line, after the three from the constructor; a refused subscription
  // does not stop the ones after it.
  watcher.AutomationUpdateBatchEnding();
  EXPECT_EQ(Texts(LogLineCatcher::Get().Take(), zorbel::ZORBEL_LOG_ERROR),
            (std::vector<std::string>{"ZoneGramWatcher could not subscribe to nodes of map #9! [" +
                                          std::string(zorbel::kAccessDenied.GetText()) + "]",
                                      "ZoneGramWatcher could not subscribe to links of map #9! [" +
                                          std::string(zorbel::kAccessDenied.GetText()) + "]",
                                      "ZoneGramWatcher could not subscribe to trisets of map #9! [" +
                                          std::string(zorbel::kAccessDenied.GetText()) + "]",
                                      "ZoneGramWatcher could not ping the server for map #9! [" +
                                          std::string(zorbel::kOutOfMemory.GetText()) + "]"}));
}

TEST(ZoneGramWatcher, PathsAreToldApartBySubstringAndDepth) {
  const struct {
    const char* path;
    uint32 nodes, links, trisets;
  } cases[] = {
      {"default/maps/3/nodes/7", 1, 0, 0},
      {"default/maps/3/nodes/7/2", 0, 1, 0},
      {"default/maps/3/sets/5", 0, 0, 1},
      {"default/maps/3/nodes/7/2/1", 0, 0, 0},
      {"default/maps/3/nodes", 0, 0, 0},
      {"default/maps/3", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh watcher, so the counts below come from one path alone.
    ZoneGramWatcher watcher(3, nullptr);
    // An empty message is not a null reference: null would mean removal, while a message without
    // fields still makes a record with default values.
    const MessageRef entry = zorbel::GetMessageFromPool(0);
    watcher.AutomationEntryUpdated(c.path, entry);
    EXPECT_EQ(watcher.GetNodes().GetCount(), c.nodes) << c.path;
    EXPECT_EQ(watcher.GetLinks().GetCount(), c.links) << c.path;
    EXPECT_EQ(watcher.GetTrisets().GetCount(), c.trisets) << c.path;
  }
  // The loop above checks only how many records each table gets. This part checks the keys: the
  // last path part for nodes and trisets, and both numbers together for a link.
  ZoneGramWatcher watcher(3, nullptr);
  watcher.AutomationEntryUpdated("default/maps/3/nodes/7", NodeEntry({}));
  watcher.AutomationEntryUpdated("default/maps/3/nodes/7/2", LinkEntry(1));
  watcher.AutomationEntryUpdated("default/maps/3/sets/5", TrisetEntry(1, 2, 3));
  EXPECT_TRUE(watcher.GetNodes().ContainsKey(7));
  EXPECT_TRUE(watcher.GetLinks().ContainsKey(ZoneGramWatcher::MakeLinkKey(7, 2)));
  EXPECT_TRUE(watcher.GetTrisets().ContainsKey(5));
}

TEST(ZoneGramWatcher, NegativeLinkIndicesOfDifferentNodesStayApart) {
  // Node 7 and node 8 each have a link numbered -1: their keys must not meet.
  MapFixture map;
  map.AddNode(7, {0, 0, ZoneGramWatcher::kNodeTypeRelay});
  map.AddNode(8, {0, 0, ZoneGramWatcher::kNodeTypeFollower});
  map.AddNode(9, {});
  map.AddLink(7, -1, 9, 1.0f);
  map.AddLink(8, -1, 9, 0.5f);
  map.Process();
  // If a key put the node number above a sign-extended index, -1 would fill the upper half with
  // ones for both nodes, and the second link would replace the first, leaving a count of 1.
  EXPECT_EQ(map.watcher.GetLinks().GetCount(), 2u);
  EXPECT_EQ(IndicesOf(map.watcher.GetType2LinkGroups(), 7), std::vector<int32>{-1});
  EXPECT_EQ(IndicesOf(map.watcher.GetType3LinkGroups(), 8), std::vector<int32>{-1});
  EXPECT_EQ(map.watcher.GetType3LinkGroups().FindValue(8)->weightSum, 0.5f);
}

TEST(ZoneGramWatcher, TheDownloadEndsWithTheFirstZgDldReplyAndTellsEachHolderOnce) {
  WatchedMap map;
  // Using the same gateway and registry makes this holder join the existing watcher instead of
  // creating its own, which the assertion below confirms before the notices are counted.
  CountingHolder second(&map.gateway, &map.registry);
  second.SetMapIndex(3);
  ASSERT_EQ(second.GetWatcher(), map.watcher);

  // Downloading: stored, not processed; each batch end pings again.
  map.Store("nodes/1", NodeEntry({0, 0, 1, 1}));
  map.Store("nodes/2", NodeEntry({10, 0, 1, 2}));
  map.watcher->AutomationUpdateBatchEnding();
  map.Store("nodes/3", NodeEntry({0, 10, 1, 3}));
  map.watcher->AutomationUpdateBatchEnding();
  EXPECT_EQ(map.gateway.Take(), (std::vector<std::string>{"ping zg_dld", "ping zg_dld"}));
  // The raw table shows an entry as soon as it is stored, but the count per node type is worked
  // out during processing, so it stays 0 until the download ends.
  EXPECT_EQ(map.watcher->GetNodes().GetCount(), 3u);
  EXPECT_EQ(map.watcher->GetNodeCount(1), 0u);
  EXPECT_EQ(map.holder.changes + second.changes, 0);

  map.watcher->AutomationPingReplyReceived("zg_dl");  // another tag
  map.watcher->AutomationPingReplyReceived("zg_dldx");
  EXPECT_FALSE(map.watcher->IsDownloadComplete());
  map.watcher->AutomationPingReplyReceived("zg_dld");
  EXPECT_TRUE(map.watcher->IsDownloadComplete());
  EXPECT_EQ(map.watcher->GetNodeCount(1), 3u);
  EXPECT_EQ(map.holder.Take(), 1);
  EXPECT_EQ(second.Take(), 1);
  map.watcher->AutomationPingReplyReceived("zg_dld");  // a late second reply
  // Two pings went out, so two replies can arrive. The first one ended the download; the second
  // finds nothing changed and must not cause another notice.
  EXPECT_EQ(map.holder.Take(), 0);

  // Live: one notice per batch with changes, none for a batch without, and no more pings.
  map.Store("nodes/1", NodeEntry({0, 0, 2}));
  map.Store("nodes/4", NodeEntry({5, 5, 3}));
  map.watcher->AutomationUpdateBatchEnding();
  map.watcher->AutomationUpdateBatchEnding();
  EXPECT_EQ(map.holder.Take(), 1);
  EXPECT_EQ(second.Take(), 1);
  // Node 1 went from type 1 to type 2, which leaves nodes 2 and 3 as type 1; the new node 4 is the
  // only one of type 3.
  EXPECT_EQ(map.watcher->GetNodeCount(1), 2u);
  EXPECT_EQ(map.watcher->GetNodeCount(3), 1u);
  EXPECT_TRUE(map.gateway.Take().empty());

  // Removing a node never stored changes nothing.
  map.Store("nodes/99", MessageRef());
  map.watcher->AutomationUpdateBatchEnding();
  EXPECT_EQ(map.holder.Take(), 0);
}

TEST(ZoneGramWatcher, AConnectionChangeEmptiesTheMapSilentlyAndStartsANewDownload) {
  WatchedMap map;
  map.Store("nodes/1", NodeEntry({0, 0, 1, 1}));
  map.watcher->AutomationPingReplyReceived("zg_dld");
  ASSERT_EQ(map.holder.Take(), 1);

  map.gateway.connected = false;
  // Changing the fake's flag tells nobody. The watcher learns of it only through this call, so
  // each change of the flag has to be followed by one.
  map.watcher->AutomationGatewayConnectionStateChanged();
  EXPECT_TRUE(map.watcher->GetNodes().IsEmpty());
  EXPECT_EQ(map.watcher->GetNodeCount(1), 0u);
  EXPECT_FALSE(map.watcher->IsDownloadComplete());
  EXPECT_EQ(map.holder.Take(), 0);
  uint32 status = 0;
  EXPECT_EQ(map.watcher->GetMapStatus(status), 5u);  // no output node, no trisets

  // Not connected: a batch end neither pings nor processes.
  map.Store("nodes/1", NodeEntry({0, 0, 1, 1}));
  map.watcher->AutomationUpdateBatchEnding();
  EXPECT_TRUE(map.gateway.Take().empty());
  map.gateway.connected = true;
  map.watcher->AutomationGatewayConnectionStateChanged();
  map.Store("nodes/1", NodeEntry({0, 0, 1, 1}));
  map.watcher->AutomationUpdateBatchEnding();
  // The ping shows that a download is running again: a watcher that had completed one would have
  // processed the batch and told the holder instead.
  EXPECT_EQ(map.gateway.Take(), std::vector<std::string>{"ping zg_dld"});
  map.watcher->AutomationPingReplyReceived("zg_dld");
  EXPECT_EQ(map.holder.Take(), 1);
}

TEST(ZoneGramWatcher, LinkGroupsGatherTheLinksOfRelaysAndFollowersOnly) {
  MapFixture map;
  map.AddNode(1, {0, 0, ZoneGramWatcher::kNodeTypeRelay});
  map.AddNode(2, {0, 0, ZoneGramWatcher::kNodeTypeFollower});
  map.AddNode(3, {0, 0, ZoneGramWatcher::kNodeTypeSpeaker, 3});
  map.AddLink(1, 0, 3, 0.25f);
  map.AddLink(1, 1, 3, 0.5f);
  map.AddLink(2, 4, 3, 2.0f);
  map.AddLink(3, 0, 1);   // a speaker's link: in no group
  map.AddLink(42, 0, 3);  // of a node the map lacks
  map.Process();
  EXPECT_EQ(IndicesOf(map.watcher.GetType2LinkGroups(), 1), (std::vector<int32>{0, 1}));
  // 0.25 + 0.5 = 0.75. These weights and their sum are exact in binary floating point, so
  // comparing with plain equality is sound.
  EXPECT_EQ(map.watcher.GetType2LinkGroups().FindValue(1)->weightSum, 0.75f);
  EXPECT_EQ(IndicesOf(map.watcher.GetType3LinkGroups(), 2), std::vector<int32>{4});
  // One group for node 1 and one for node 2 make two in all, so neither the speaker 3 nor the
  // unknown node 42 has a group in either table.
  EXPECT_EQ(map.watcher.GetType2LinkGroups().GetCount() + map.watcher.GetType3LinkGroups().GetCount(), 2u);

  // A change of a node's type alone regroups its links at the next processing.
  map.AddNode(1, {0, 0, ZoneGramWatcher::kNodeTypeSpeaker});
  map.AddNode(3, {0, 0, ZoneGramWatcher::kNodeTypeFollower, 3});
  map.Process();
  EXPECT_TRUE(map.watcher.GetType2LinkGroups().IsEmpty());
  // Link 0 of node 3 was stored while that node was a speaker and is not sent again here. Links
  // outside any group are therefore kept, ready for a later change of type.
  EXPECT_EQ(IndicesOf(map.watcher.GetType3LinkGroups(), 3), std::vector<int32>{0});
}

TEST(ZoneGramWatcher, TheHullRunsCounterClockwiseAndLeavesOutInnerEdgeAndSpecialNodes) {
  const struct Case {
    const char* what;
    std::vector<std::pair<uint32, Node>> nodes;
    std::vector<std::vector<int32>> links;  // {node, index, target}
    std::vector<std::vector<int32>> trisets;
    // Node ids in hull order, starting node included. In the last case the relay 5 targets 6 and
    // 7. Node 6 is no triset corner and drops out; 7 is a corner of the triset and stays. If 6
    // counted, the lower edge would run from 7 to 6 and node 2 would no longer be a hull corner.
    std::vector<int32> hull;
  } cases[] = {
      {"square with a centre",
       {{1, {0, 0}}, {2, {10, 10}}, {3, {0, 10}}, {4, {10, 0}}, {5, {5, 5}}},
       {},
       {},
       {1, 4, 2, 3}},
      {"a node on an edge is dropped",
       {{1, {0, 0}}, {2, {10, 0}}, {3, {10, 10}}, {4, {0, 10}}, {6, {5, 0}}},
       {},
       {},
       {1, 2, 3, 4}},
      {"three nodes as they are, clockwise too", {{3, {0, 10}}, {1, {10, 0}}, {2, {0, 0}}}, {}, {}, {3, 1, 2}},
      {"followers stand outside the area",
       {{1, {0, 0}}, {2, {10, 0}}, {3, {10, 10}}, {4, {0, 10}}, {5, {50, 50, 3}}},
       {},
       {},
       {1, 2, 3, 4}},
      {"a relay's target outside every triset is left out, a corner is not",
       {{1, {0, 0}}, {2, {10, 0}}, {3, {10, 10}}, {4, {0, 10}}, {5, {5, 5, 2}}, {6, {50, 0}}, {7, {-50, 0}}},
       {{5, 0, 6}, {5, 1, 7}},
       {{1, 2, 7}},
       {7, 2, 3, 4}},  // node 1 lies on the edge 7-2
  };
  for (const Case& c : cases) {
    MapFixture map;
    for (const auto& n : c.nodes) map.AddNode(n.first, n.second);
    for (const auto& l : c.links) map.AddLink(uint32(l[0]), l[1], l[2]);
    uint32 id = 1;
    for (const auto& t : c.trisets) map.AddTriset(id++, t[0], t[1], t[2]);
    map.Process();
    // Starts as an error, so the check for kOK passes only if the calculation really sets the
    // result.
    zorbel::status_t result = zorbel::kError;
    map.watcher.CalculateConvexHull(result);
    EXPECT_EQ(result, zorbel::kOK) << c.what;
    EXPECT_EQ(HullOf(map.watcher), c.hull) << c.what;
  }
}

TEST(ZoneGramWatcherSharing, HoldersOfOneMapShareOneWatcherThatOutlivesThemForTwoSeconds) {
  // The fake clock moves only when told to, which is what allows the leaving time below to be
  // compared for equality with the current time.
  testsupport::FakeClock clock;
  FakeAutomationGateway gateway;
  // Declared after the gateway and so destroyed before it: watchers still in the hub's cache can
  // unregister from a live gateway.
  BasicControlPointValueUpdateGateway hub(nullptr, ControlPointValueUpdateGatewayRef(), nullptr);
  // Allocated on the heap so that each holder can be destroyed at a chosen moment of the test.
  auto* first = new CountingHolder(&gateway, &hub.GetZoneGramWatcherCache());
  auto* second = new CountingHolder(&gateway, &hub.GetZoneGramWatcherCache());
  first->SetMapIndex(4);
  second->SetMapIndex(4);
  ASSERT_NE(first->GetWatcher(), nullptr);
  EXPECT_EQ(first->GetWatcher(), second->GetWatcher());
  EXPECT_EQ(hub.GetZoneGramWatcherCache().GetCount(), 1u);
  // Counts the subscriptions since the last call, because Take() empties the record. The rfind at
  // position 0 tests for a prefix, and each match adds 1.
  auto subscriptions = [&gateway] {
    size_t n = 0;
    for (const auto& call : gateway.Take()) n += call.rfind("subscribe", 0) == 0;
    return n;
  };
  // One watcher subscribes to nodes, links and trisets; two separate watchers would have made six.
  EXPECT_EQ(subscriptions(), 3u);
  // A further reference keeps the watcher alive for the checks, but it is not a holder: the
  // watcher still counts as left once both holders are gone.
  const RefCountableZoneGramWatcherRef shared(first->GetWatcher());
  EXPECT_EQ(shared()->GetLastHolderLeftTime(), zorbel::kNever);

  delete first;
  EXPECT_EQ(shared()->GetLastHolderLeftTime(), zorbel::kNever);  // still held
  second->SetMapIndex(-1);
  EXPECT_EQ(second->GetWatcher(), nullptr);
  EXPECT_EQ(shared()->GetLastHolderLeftTime(), zorbel::GetRunTimeMicros());

  // Coming back within the two seconds finds the loaded watcher.
  clock.AdvanceMillis(1500);
  hub.AgeWatcherCaches();
  second->SetMapIndex(4);
  EXPECT_EQ(second->GetWatcher(), shared());
  EXPECT_EQ(subscriptions(), 0u);
  delete second;

  // The idle time runs from the deletion just above, not from the first leave. Counted from the
  // first leave it would already be 3500 ms here and the entry would be gone. At 2000 ms it is
  // kept, at 3000 ms it is removed, so the limit must be exceeded, not just reached.
  clock.AdvanceMillis(2000);
  hub.AgeWatcherCaches();
  EXPECT_TRUE(hub.GetZoneGramWatcherCache().ContainsKey(4));  // idle for exactly two seconds
  clock.AdvanceMillis(1000);
  hub.AgeWatcherCaches();
  EXPECT_FALSE(hub.GetZoneGramWatcherCache().ContainsKey(4));
}

TEST(ZoneGramWatcherSharing, SetMapIndexMovesLeavesAndIgnoresTheSameMap) {
  FakeAutomationGateway gateway;
  ZoneGramWatcherHolder::Registry registry;
  CountingHolder holder(&gateway, &registry);
  holder.SetMapIndex(-1);  // without a watcher: nothing
  EXPECT_EQ(holder.GetWatcher(), nullptr);
  EXPECT_TRUE(registry.IsEmpty());

  holder.SetMapIndex(2);
  ZoneGramWatcher* two = holder.GetWatcher();
  gateway.Take();
  holder.SetMapIndex(2);
  EXPECT_EQ(holder.GetWatcher(), two);
  EXPECT_TRUE(gateway.Take().empty());

  // Map 0 is a real map, so a check for "no map" must look for a negative index, not for zero.
  holder.SetMapIndex(0);
  ASSERT_NE(holder.GetWatcher(), nullptr);
  EXPECT_EQ(holder.GetWatcher()->GetMapIndex(), 0u);
  // The old watcher can still be asked because the registry holds a reference to it; without a
  // registry this pointer would dangle after the move.
  EXPECT_FALSE(two->HasHolders());
  EXPECT_EQ(registry.GetCount(), 2u);  // map 2 waits for the housekeeping
  holder.SetMapIndex(-1);
  EXPECT_EQ(holder.GetWatcher(), nullptr);
}

TEST(ZoneGramWatcherSharing, WithoutAGatewayTheWatcherStandsOnTheNullGatewayAndSaysSo) {
  ZoneGramWatcherHolder::Registry registry;
  CountingHolder holder(nullptr, &registry);
  LogLineCatcher::Get().Take();
  holder.SetMapIndex(6);
  ASSERT_NE(holder.GetWatcher(), nullptr);
  const std::string unimplemented = std::string(" [") + zorbel::kUnimplemented.GetText() + "]";
  EXPECT_EQ(Texts(LogLineCatcher::Get().Take(), zorbel::ZORBEL_LOG_ERROR),
            (std::vector<std::string>{"ZoneGramWatcher could not subscribe to nodes of map #6!" + unimplemented,
                                      "ZoneGramWatcher could not subscribe to links of map #6!" + unimplemented,
                                      "ZoneGramWatcher could not subscribe to trisets of map #6!" + unimplemented}));
  // The failed subscriptions leave a usable watcher whose tables are simply empty.
  EXPECT_TRUE(holder.GetWatcher()->GetNodes().IsEmpty());
}

TEST(ZoneGramWatcherSharing, AHolderMayLeaveItsUnsharedWatcherFromInsideTheNotice) {
  // No registry: the holder's reference is the watcher's last; the watcher must survive its walk.
  FakeAutomationGateway gateway;
  CountingHolder holder(&gateway, nullptr);
  holder.SetMapIndex(1);
  // The move to map 2 happens while watcher 1 is still going through its holders, and it releases
  // that watcher's last outside reference.
  holder.onChange = [&] { holder.SetMapIndex(2); };
  holder.GetWatcher()->AutomationEntryUpdated("default/maps/1/nodes/1", NodeEntry({}));
  holder.GetWatcher()->AutomationPingReplyReceived("zg_dld");
  // Only map 1 gave a notice. The watcher of map 2 has just begun its own download, so it has
  // nothing to report yet.
  EXPECT_EQ(holder.changes, 1);
  ASSERT_NE(holder.GetWatcher(), nullptr);
  EXPECT_EQ(holder.GetWatcher()->GetMapIndex(), 2u);
}

TEST(ZoneGramWatcherSharing, AHolderThatLeavesDuringItsOwnTrisetQueryGetsNoTrisetOfTheOldMap) {
  // During the download the query itself processes what arrived and tells the holder, which moves on.
  FakeAutomationGateway gateway;
  CountingHolder holder(&gateway, nullptr);
  holder.SetMapIndex(1);
  for (const auto& n : std::vector<std::pair<uint32, Node>>{{1, {0, 0}}, {2, {10, 0}}, {3, {0, 10}}})
    holder.GetWatcher()->AutomationEntryUpdated(MapPath(1, "nodes/" + std::to_string(n.first)).c_str(),
                                                NodeEntry(n.second));
  holder.GetWatcher()->AutomationEntryUpdated(MapPath(1, "sets/1").c_str(), TrisetEntry(1, 2, 3, "Front"));
  // Set only after the entries are stored; nothing is processed during the download, so the first
  // notice comes from inside the query below.
  holder.onChange = [&] { holder.SetMapIndex(2); };
  uint32 triset = kNone;
  // The point (2, 3) lies inside the triangle (0, 0), (10, 0), (0, 10), since 2 + 3 is less than
  // 10. Answering from the old map would give "Front"; the holder has moved on by then, so the
  // answer must be "none".
  EXPECT_EQ(holder.GetTrisetName(Point(2, 3), 0, triset), "none");
  EXPECT_EQ(triset, kNone);
  EXPECT_EQ(holder.changes, 1);
  EXPECT_EQ(holder.GetWatcher()->GetMapIndex(), 2u);
}

TEST(ZoneGramWatcherSharing, AProxyHolderForwardsToItsOwnerOrDropsTheNotice) {
  struct Owner : IZoneGramChangeWatcher {
    void ZoneGramChanged() override { changes++; }
    int changes = 0;
  } owner;
  FakeAutomationGateway gateway;
  ZoneGramWatcherHolder::Registry registry;
  // The owner is passed as a plain pointer and is declared before the proxy, so it outlives it.
  ProxyZoneGramWatcherHolder withOwner(&gateway, &registry, &owner);
  ProxyZoneGramWatcherHolder without(&gateway, &registry, nullptr);
  withOwner.SetMapIndex(1);
  without.SetMapIndex(1);
  // Both proxies share this watcher through the registry, so one change reaches both. The one
  // without an owner must ignore its notice rather than follow the null pointer, and the owner
  // counts exactly one.
  withOwner.GetWatcher()->AutomationEntryUpdated("default/maps/1/sets/1", TrisetEntry(1, 2, 3));
  withOwner.GetWatcher()->AutomationPingReplyReceived("zg_dld");
  EXPECT_EQ(owner.changes, 1);
}
