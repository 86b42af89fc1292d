// Helpers of the zone map tests: the archives of nodes, links and trisets as the system sends
// them, a fake automation gateway that records what a watcher asks of it, holders that count their
// change notices and a map fixture that feeds a watcher directly.
#ifndef TESTS_ORVACOMMON_AUTOMATION_ZONEMAPTESTSUPPORT_H
#define TESTS_ORVACOMMON_AUTOMATION_ZONEMAPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "automation/CoreSpaceLink.h"
#include "automation/CoreSpaceNode.h"
#include "automation/CoreTriset.h"
#include "automation/ProxyAutomationUpdateGateway.h"
#include "automation/ZoneGramWatcher.h"
#include "automation/ZoneGramWatcherHolder.h"

namespace zmtest {

using orvacommon::CoreSpaceLink;
using orvacommon::CoreSpaceNode;
using orvacommon::CoreTriset;
using orvacommon::ZoneGramWatcher;
using zorbel::int32;
using zorbel::MessageRef;
using zorbel::Point;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;

constexpr uint16 kOutput = CoreSpaceNode::kOutputCategoryOutput;
constexpr uint16 kAux = CoreSpaceNode::kOutputCategoryAux;
constexpr uint32 kNone = 0xFFFFFFFF;  // a triset id of -1

/** A node as the system archives it: only the fields that differ from their defaults. */
struct Node {
  float x = 0, y = 0;
  int32 type = 1;
  uint16 output = CoreSpaceNode::kNoOutput;
  uint16 category = kOutput;
  float attenuation = 0;
};

inline MessageRef NodeEntry(const Node& n) {
  CoreSpaceNode node;
  node.SetPosition(Point(n.x, n.y));
  node.SetType(n.type);
  node.SetOutput(n.output);
  node.SetOutputCategory(n.category);
  node.SetAttenuation(n.attenuation);
  MessageRef m = zorbel::GetMessageFromPool(0);
  EXPECT_EQ(node.SaveToArchive(*m()), zorbel::kOK);
  return m;
}

inline MessageRef LinkEntry(int32 target, float weight = 1.0f) {
  CoreSpaceLink link;
  link.SetTargetSpeaker(target);
  link.SetWeight(weight);
  MessageRef m = zorbel::GetMessageFromPool(0);
  EXPECT_EQ(link.SaveToArchive(*m()), zorbel::kOK);
  return m;
}

inline MessageRef TrisetEntry(int32 a, int32 b, int32 c, const char* name = nullptr) {
  CoreTriset triset;
  triset.SetNode(0, a);
  triset.SetNode(1, b);
  triset.SetNode(2, c);
  if (name) triset.SetName(name);
  MessageRef m = zorbel::GetMessageFromPool(0);
  EXPECT_EQ(triset.SaveToArchive(*m()), zorbel::kOK);
  return m;
}

inline std::string MapPath(uint32 map, const std::string& rest) {
  return "default/maps/" + std::to_string(map) + "/" + rest;
}

/** An automation gateway that answers what the test sets and records what the watcher asks. */
class FakeAutomationGateway : public orvacommon::ProxyAutomationUpdateGateway {
 public:
  FakeAutomationGateway() : ProxyAutomationUpdateGateway(nullptr, zorbel::kOK) {}

  bool IsConnected() const override { return connected; }
  void BeginUndoGroup(const char*) override { calls.push_back("begin group"); }
  void EndUndoGroup(const char*) override { calls.push_back("end group"); }
  status_t AddAutomationSubscription(const String& pattern, const zorbel::ConstQueryFilterRef& filter,
                                     orvacommon::IAutomationSubscriber*, bool quietly) override {
    calls.push_back(std::string("subscribe ") + pattern.GetChars() + (filter() ? " filtered" : "") +
                    (quietly ? " quietly" : ""));
    return subscribeResult;
  }
  status_t PingAutomationServer(const String& tag, bool flag, orvacommon::IAutomationSubscriber*) override {
    calls.push_back(std::string("ping ") + tag.GetChars() + (flag ? " flagged" : ""));
    return pingResult;
  }
  bool IsAutomationSubscriberRegistered(orvacommon::IAutomationSubscriber* s) const override {
    return registered.count(s) > 0;
  }
  void RegisterAutomationSubscriber(orvacommon::IAutomationSubscriber* s) override { registered.insert(s); }
  void UnregisterAutomationSubscriber(orvacommon::IAutomationSubscriber* s) override {
    registered.erase(s);
    calls.push_back("unregister");
  }

  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

  bool connected = true;
  status_t subscribeResult;
  status_t pingResult;
  std::vector<std::string> calls;
  std::set<orvacommon::IAutomationSubscriber*> registered;
};

/** A holder that counts its change notices and can act inside one. */
class CountingHolder : public orvacommon::ZoneGramWatcherHolder {
 public:
  CountingHolder(orvacommon::IAutomationUpdateGateway* gateway, Registry* registry)
      : ZoneGramWatcherHolder(gateway, registry) {}
  void ZoneGramChanged() override {
    changes++;
    if (onChange) onChange();
  }
  int Take() {
    const int n = changes;
    changes = 0;
    return n;
  }
  int changes = 0;
  std::function<void()> onChange;
};

/** A watcher of map 1 without a gateway, fed directly. */
struct MapFixture {
  ZoneGramWatcher watcher{1, nullptr};

  void Store(const std::string& rest, const MessageRef& entry) {
    watcher.AutomationEntryUpdated(MapPath(1, rest).c_str(), entry);
  }
  void AddNode(uint32 id, const Node& n) { Store("nodes/" + std::to_string(id), NodeEntry(n)); }
  void AddLink(uint32 node, int32 index, int32 target, float weight = 1.0f) {
    Store("nodes/" + std::to_string(node) + "/" + std::to_string(index), LinkEntry(target, weight));
  }
  void AddTriset(uint32 id, int32 a, int32 b, int32 c, const char* name = nullptr) {
    Store("sets/" + std::to_string(id), TrisetEntry(a, b, c, name));
  }
  /** The batch ends after the download: what was stored is processed. */
  void Process() {
    if (!watcher.IsDownloadComplete())
      watcher.AutomationPingReplyReceived(ZoneGramWatcher::kDownloadPingTag);
    else
      watcher.AutomationUpdateBatchEnding();
  }
  /** The triangle of the worked examples: U (0, 0), V (10, 0), W (0, 10) as nodes 1, 2, 3 with
   *  outputs 1, 2, 3, and triset 1 over them. */
  void AddWorkedTriangle(int32 typeV = 1, int32 typeW = 1) {
    AddNode(1, {0, 0, 1, 1});
    AddNode(2, {10, 0, typeV, 2});
    AddNode(3, {0, 10, typeW, 3});
    AddTriset(1, 1, 2, 3);
  }
  float Level(const Point& p, float spread, uint16 output, uint16 category = kOutput, uint16 row = 0) {
    uint32 triset = kNone;
    return watcher.GetMatrixLevel(p, spread, category, row, output, triset);
  }
};

}  // namespace zmtest

#endif
