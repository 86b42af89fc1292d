// The map watcher's mirror: subscriptions, entry updates, the initial download, the processing of
// changes at batch end, connection changes, the holder set and the convex hull. Levels are in
// ZoneGramWatcherLevels.cpp, status and areas in ZoneGramWatcherStatus.cpp.
#include "automation/ZoneGramWatcher.h"

#include <cstdlib>
#include <cstring>

#include "automation/IAutomationUpdateGateway.h"
#include "automation/ZoneGramWatcherHolder.h"
#include "regex/PathMatcher.h"
#include "syslog/SysLog.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kBasePathFormat = "default/maps/%1/";
const char* const kNodesPattern = "nodes/*";
const char* const kLinksPattern = "nodes/*/*";
const char* const kTrisetsPattern = "sets/*";
const char* const kNodesWord = "nodes";
const char* const kTrisetsWord = "sets";
constexpr uint32 kNodePathDepth = 5;  // default/maps/<map>/nodes/<id>
constexpr uint32 kLinkPathDepth = 6;  // default/maps/<map>/nodes/<id>/<index>
constexpr int32 kLinkNodeClause = 4;
constexpr int32 kLinkIndexClause = 5;

const char* const kNodeKind = "node";
const char* const kLinkKind = "link";
const char* const kTrisetKind = "triset";

const char* const kSubscribeNodesFailed = "ZoneGramWatcher could not subscribe to nodes of map #%i! [%s]\n";
const char* const kSubscribeLinksFailed = "ZoneGramWatcher could not subscribe to links of map #%i! [%s]\n";
const char* const kSubscribeTrisetsFailed = "ZoneGramWatcher could not subscribe to trisets of map #%i! [%s]\n";
const char* const kPingFailed = "ZoneGramWatcher could not ping the server for map #%i! [%s]\n";
const char* const kStoreFailed = "ZoneGramWatcher:  Error storing %s #%i\n";

/** The decimal number after the path's last "/", as the system writes ids (atoi, so a negative
 *  number wraps into the upper half of the unsigned range). */
uint32 LastNumberOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return static_cast<uint32>(atoi(slash ? slash + 1 : path));
}

uint32 ClauseNumberOf(int32 depth, const char* path) {
  const char* clause = zorbel::GetPathClause(depth, path);
  return clause ? static_cast<uint32>(atoi(clause)) : 0;
}

/** How a key prints in the store-failure line: a link key as the signed value of its low half. */
int32 KeyForLog(uint64 key) { return static_cast<int32>(static_cast<uint32>(key)); }

}  // namespace

constexpr char ZoneGramWatcher::kDownloadPingTag[];

// ======== Entry storage ==========================================================================

template <class T, class K>
status_t UpdateEntry(K key, zorbel::Hashtable<K, zorbel::Ref<T>>& table, const MessageRef& entry,
                     const char* kindName) {
  zorbel::Ref<T>* present = table.FindValue(key);
  if (entry()) {
    if (present) {
      // Restored in place: every holder of a reference sees the new values.
      if ((*present)()->SetFromArchive(*entry()).IsOK()) return zorbel::kOK;
    } else {
      zorbel::Ref<T> fresh(new (std::nothrow) T);
      if (fresh() == nullptr) {
        ZWARN_OUT_OF_MEMORY;
      } else if (fresh()->SetFromArchive(*entry()).IsOK() && table.Put(key, fresh).IsOK()) {
        return zorbel::kOK;
      }
    }
  } else {
    if (present == nullptr) return zorbel::kDataNotFound;
    return table.Remove(key);
  }
  ZLOG(zorbel::ZORBEL_LOG_ERROR, kStoreFailed, kindName, KeyForLog(key));
  return zorbel::kBadData;
}

template status_t UpdateEntry<CoreSpaceNode, uint32>(uint32, ZoneGramWatcher::NodeTable&, const MessageRef&,
                                                     const char*);
template status_t UpdateEntry<CoreTriset, uint32>(uint32, ZoneGramWatcher::TrisetTable&, const MessageRef&,
                                                  const char*);
template status_t UpdateEntry<CoreSpaceLink, uint64>(uint64, ZoneGramWatcher::LinkTable&, const MessageRef&,
                                                     const char*);

// ======== Life ===================================================================================

ZoneGramWatcher::ZoneGramWatcher(uint32 mapIndex, IAutomationUpdateGateway* gateway)
    : mMapIndex(mapIndex),
      mDownloadComplete(false),
      mMapChanged(false),
      mNodesChanged(false),
      mHullDirty(false),
      mLinksChanged(false),
      mNodeCounts{0, 0, 0, 0, 0},
      mMapStatus(0),
      mStatusDirty(false),
      mWeightComputationCount(0),
      mLevelComputationCount(0) {
  if (gateway == nullptr) return;
  ChangeAutomationGateway(gateway);

  const String base = String(kBasePathFormat).SubstituteArg(mapIndex, "%u");
  const struct {
    const char* pattern;
    const char* failure;
  } subscriptions[] = {
      {kNodesPattern, kSubscribeNodesFailed},
      {kLinksPattern, kSubscribeLinksFailed},
      {kTrisetsPattern, kSubscribeTrisetsFailed},
  };
  // One change group, so that the three go out together.
  gateway->BeginUndoGroup(nullptr);
  for (const auto& s : subscriptions) {
    const status_t r = gateway->AddAutomationSubscription(
        base + s.pattern, zorbel::ConstQueryFilterRef(&GetPermissionsQueryFilter(), false), this, false);
    if (r.IsError()) ZLOG(zorbel::ZORBEL_LOG_ERROR, s.failure, int32(mapIndex), r.GetText());
  }
  gateway->EndUndoGroup(nullptr);
}

ZoneGramWatcher::~ZoneGramWatcher() = default;

const String& ZoneGramWatcher::GetNoTrisetName() {
  static const String sNone("none");
  return sNone;
}

// ======== From the automation gateway ============================================================

void ZoneGramWatcher::AutomationEntryUpdated(const String& path, const MessageRef& entry) {
  const char* p = path.GetChars();
  if (path.IsEmpty()) return;
  status_t r = zorbel::kDataNotFound;
  if (strstr(p, kNodesWord)) {
    const uint32 depth = zorbel::GetPathDepth(p);
    if (depth == kNodePathDepth) {
      r = UpdateEntry<CoreSpaceNode>(LastNumberOf(p), mNodes, entry, kNodeKind);
      // The link groups depend on the type of each link's node, so a node change regroups them.
      if (r.IsOK()) mNodesChanged = mHullDirty = mLinksChanged = true;
    } else if (depth == kLinkPathDepth) {
      const uint64 key = MakeLinkKey(ClauseNumberOf(kLinkNodeClause, p), ClauseNumberOf(kLinkIndexClause, p));
      r = UpdateEntry<CoreSpaceLink>(key, mLinks, entry, kLinkKind);
      if (r.IsOK()) mLinksChanged = true;
    } else {
      return;
    }
  } else if (strstr(p, kTrisetsWord)) {
    r = UpdateEntry<CoreTriset>(LastNumberOf(p), mTrisets, entry, kTrisetKind);
    if (r.IsOK()) mHullDirty = true;
  } else {
    return;
  }
  if (r.IsOK()) mStatusDirty = mMapChanged = true;
}

void ZoneGramWatcher::AutomationUpdateBatchEnding() {
  if (mDownloadComplete) {
    ProcessPendingChanges();
    return;
  }
  IAutomationUpdateGateway* gateway = GetAutomationGateway();
  if (!gateway->IsConnected()) return;
  // Until the reply comes, every batch end asks again: the first reply ends the download.
  const status_t r = gateway->PingAutomationServer(kDownloadPingTag, false, this);
  if (r.IsError()) ZLOG(zorbel::ZORBEL_LOG_ERROR, kPingFailed, int32(mMapIndex), r.GetText());
}

void ZoneGramWatcher::AutomationPingReplyReceived(const String& tag) {
  if (mDownloadComplete || (tag != kDownloadPingTag)) return;
  mDownloadComplete = true;
  ProcessPendingChanges();
}

void ZoneGramWatcher::AutomationGatewayConnectionStateChanged() {
  // The subscriptions stay with the gateway, which sends them again when the connection returns:
  // the map then arrives anew through a new download. The emptying itself is no news to holders.
  mMapChanged = false;
  mNodes.Clear();
  mTrisets.Clear();
  mLinks.Clear();
  ClearCaches();
  mStatusDirty = mNodesChanged = mHullDirty = mLinksChanged = true;
  mDownloadComplete = false;
  ProcessPendingChanges();
}

// ======== Processing =============================================================================

void ZoneGramWatcher::ProcessPendingChanges() {
  if (mNodesChanged) {
    mNodesChanged = false;
    RebuildNodeCounts();
  }
  if (mLinksChanged) {
    mLinksChanged = false;
    RebuildLinkGroups();
    mStatusDirty = true;  // the status reads the link groups: one asked for in between saw the old ones
  }
  if (mHullDirty && IsDistanceModeEnabled()) {
    status_t ignored;
    CalculateConvexHull(ignored);  // an empty hull after a failure is a valid, if poor, answer
    mHullDirty = false;
  }
  if (mMapChanged) {
    mMapChanged = false;
    ClearCaches();
    TellHolders();
  }
}

void ZoneGramWatcher::RebuildNodeCounts() {
  for (uint32& count : mNodeCounts) count = 0;
  for (auto it = mNodes.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const int32 type = it.GetValue()()->GetType();
    if ((type >= 0) && (type < kNumCountedNodeTypes)) mNodeCounts[type]++;
  }
}

void ZoneGramWatcher::RebuildLinkGroups() {
  mType2LinkGroups.Clear();
  mType3LinkGroups.Clear();
  for (auto it = mLinks.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const uint32 source = static_cast<uint32>(it.GetKey() >> 32);
    const CoreSpaceNode* node = FindNode(source);
    if (node == nullptr) continue;
    LinkGroupTable* groups = (node->GetType() == kNodeTypeRelay)      ? &mType2LinkGroups
                             : (node->GetType() == kNodeTypeFollower) ? &mType3LinkGroups
                                                                      : nullptr;
    if (groups == nullptr) continue;
    LinkGroup* group = groups->GetOrPut(source);
    if (group == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      continue;
    }
    if (group->linkIndices.AddTail(static_cast<int32>(static_cast<uint32>(it.GetKey()))).IsOK())
      group->weightSum += it.GetValue()()->GetWeight();
  }
}

void ZoneGramWatcher::ClearCaches() {
  mLevelCache.Clear();
  mTrisetCache.Clear();
}

void ZoneGramWatcher::TellHolders() {
  // The walk survives holders leaving (or joining) from inside their notice.
  for (auto it = mHolders.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) it.GetKey()->ZoneGramChanged();
}

uint32 ZoneGramWatcher::GetNodeCount(int32 type) const {
  return ((type >= 0) && (type < kNumCountedNodeTypes)) ? mNodeCounts[type] : 0;
}

const CoreSpaceNode* ZoneGramWatcher::FindNode(uint32 nodeId) const {
  const CoreSpaceNodeRef* node = mNodes.FindValue(nodeId);
  return node ? (*node)() : nullptr;
}

// ======== Holders ================================================================================

status_t ZoneGramWatcher::AddHolder(ZoneGramWatcherHolder* holder) { return mHolders.Put(holder, zorbel::Void()); }

status_t ZoneGramWatcher::RemoveHolder(ZoneGramWatcherHolder* holder) { return mHolders.Remove(holder); }

// ======== Convex hull ============================================================================

status_t ZoneGramWatcher::CollectHullPoints(zorbel::Queue<PointAndID>& points) const {
  // Nodes that a relay feeds but that are no triset's corner stand outside the map's area.
  zorbel::Hashtable<int32, zorbel::Void> relayTargets;
  for (auto g = mType2LinkGroups.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); g.HasCurrentKey();
       g.IterateToNextEntry()) {
    const zorbel::Queue<int32>& indices = g.GetValue().linkIndices;
    for (uint32 i = 0; i < indices.GetNumItems(); i++) {
      const CoreSpaceLinkRef* link = mLinks.FindValue(MakeLinkKey(g.GetKey(), static_cast<uint32>(indices[i])));
      if (link) ZRETURN_ON_ERROR(relayTargets.Put((*link)()->GetTargetSpeaker(), zorbel::Void()));
    }
  }
  zorbel::Hashtable<int32, zorbel::Void> corners;
  for (auto t = mTrisets.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); t.HasCurrentKey(); t.IterateToNextEntry())
    for (uint32 c = 0; c < CoreTriset::kNumCorners; c++)
      ZRETURN_ON_ERROR(corners.Put(t.GetValue()()->GetNode(c), zorbel::Void()));

  for (auto n = mNodes.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); n.HasCurrentKey(); n.IterateToNextEntry()) {
    const CoreSpaceNode& node = *n.GetValue()();
    const int32 id = static_cast<int32>(n.GetKey());
    if (node.GetType() == kNodeTypeFollower) continue;
    if (relayTargets.ContainsKey(id) && !corners.ContainsKey(id)) continue;
    ZRETURN_ON_ERROR(points.AddTail(PointAndID(node.GetPosition(), id)));
  }
  return zorbel::kOK;
}

namespace {

float Cross(const PointAndID& o, const PointAndID& a, const PointAndID& b) {
  return (a.position.x - o.position.x) * (b.position.y - o.position.y) -
         (a.position.y - o.position.y) * (b.position.x - o.position.x);
}

}  // namespace

void ZoneGramWatcher::CalculateConvexHull(status_t& result) {
  mHull.Clear();
  result = zorbel::kOK;
  zorbel::Queue<PointAndID> points;
  zorbel::Queue<PointAndID> chain;
  status_t r = CollectHullPoints(points);
  const uint32 n = points.GetNumItems();
  if (r.IsOK() && (n > 3)) {
    // Monotone chain: lower hull left to right, then upper hull right to left; points on a
    // straight edge are dropped (cross <= 0), and the result runs counter-clockwise.
    points.Sort();
    r = chain.EnsureSize(2 * n);
    for (uint32 i = 0; r.IsOK() && (i < n); i++) {
      while ((chain.GetNumItems() >= 2) && (Cross(chain[chain.GetNumItems() - 2], chain.Tail(), points[i]) <= 0.0f))
        (void)chain.RemoveTail();
      r = chain.AddTail(points[i]);
    }
    const uint32 lowerSize = chain.GetNumItems() + 1;
    for (int32 i = int32(n) - 2; r.IsOK() && (i >= 0); i--) {
      while ((chain.GetNumItems() >= lowerSize) &&
             (Cross(chain[chain.GetNumItems() - 2], chain.Tail(), points[uint32(i)]) <= 0.0f))
        (void)chain.RemoveTail();
      r = chain.AddTail(points[uint32(i)]);
    }
    if (r.IsOK()) (void)chain.RemoveTail();  // it repeats the first point
  } else if (r.IsOK()) {
    chain.SwapContents(points);  // three points or fewer: as they are, in table order
  }
  for (uint32 i = 0; r.IsOK() && (i < chain.GetNumItems()); i++) r = mHull.AddTail(chain[i].id);
  if (r.IsError()) {
    mHull.Clear();
    result = r;
  }
}

}  // namespace orvacommon
