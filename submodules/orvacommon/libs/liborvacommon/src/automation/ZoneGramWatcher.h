// orvacommon::ZoneGramWatcher: the local mirror of one zone map of the connected system (its
// nodes, the links between nodes and its trisets, triangles of three nodes), read from the
// automation database under "default/maps/<map>/", and the three answers computed from it: the
// level of one output for a matrix row's panner position and spread, the map's problem bits, and
// the triset under a position.
//
// Entry updates only store the record and set flags; the derived data (node counts per type, the
// link groups of type-2 and type-3 nodes, the convex hull in the distance mode) are rebuilt at the
// end of an update batch, and only the parts whose flag is set. The first batches after the
// subscriptions (or after a connection change) belong to the initial download: they are stored but
// not processed, and each ends with a "zg_dld" ping; the server answers a ping after everything
// sent before it, so the reply marks the end of the download and processes it all at once. After a
// change has been processed the caches are emptied and every holder is told once.
//
// Levels, statuses and names are answered from per-row caches (keyed by a row key the caller
// picks), so the records of all outputs of one row share one computation while position and spread
// stay the same; a row's last triset is tried first, so a position moving inside one triset costs
// one weight computation. Shared per map number through RefCountableZoneGramWatcher and the
// holders (ZoneGramWatcherHolder). Lives on the message thread only; takes no locks. Holders may
// query the watcher again from inside their change notice.
#ifndef ORVACOMMON_AUTOMATION_ZONEGRAMWATCHER_H
#define ORVACOMMON_AUTOMATION_ZONEGRAMWATCHER_H

#include "automation/CoreSpaceLink.h"
#include "automation/CoreSpaceNode.h"
#include "automation/CoreTriset.h"
#include "automation/IAutomationSubscriber.h"
#include "automation/PointAndID.h"
#include "message/Point.h"
#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

class ZoneGramWatcherHolder;

class ZoneGramWatcher : public IAutomationSubscriber {
 public:
  // ======== Types

  typedef zorbel::Hashtable<zorbel::uint32, CoreSpaceNodeRef> NodeTable;
  typedef zorbel::Hashtable<zorbel::uint32, CoreTrisetRef> TrisetTable;
  /** Key: node id in the upper 32 bits, link index in the lower 32 (see MakeLinkKey). */
  typedef zorbel::Hashtable<zorbel::uint64, CoreSpaceLinkRef> LinkTable;
  /** Output number to level. */
  typedef zorbel::Hashtable<zorbel::uint16, float> LevelTable;

  /** The links that leave one node of type 2 or 3. */
  struct LinkGroup {
    float weightSum = 0.0f;
    zorbel::Queue<zorbel::int32> linkIndices;  // in link-table order
  };
  typedef zorbel::Hashtable<zorbel::uint32, LinkGroup> LinkGroupTable;

  /** A row's last level computation. Weights are thousandths at the triset's corners, in the order
   *  of its node ids, -1.0 each when no triset holds the position. */
  struct RowLevelCache {
    zorbel::Point position;
    float spread = 0.0f;
    float weights[CoreTriset::kNumCorners] = {-1.0f, -1.0f, -1.0f};
    zorbel::int32 trisetId = -1;  // -1: none
    LevelTable auxLevels;         // nodes of output category Aux
    LevelTable outputLevels;      // nodes of any other output category
  };

  /** A row's last triset search. */
  struct RowTrisetCache {
    zorbel::Point position;
    zorbel::String name;          // the triset's name; kNoTrisetName when none holds the position
    zorbel::int32 trisetId = -1;  // -1: none
    float weights[CoreTriset::kNumCorners] = {0.0f, 0.0f, 0.0f};
  };

  /** Status bits (GetMapStatus). */
  enum : zorbel::uint32 {
    kStatusNoOutputNode = 1,       // no type-1 node has an output
    kStatusNodeWithoutOutput = 2,  // a type-1 node has no output, or a category other than Output
    kStatusNoTrisets = 4,          // the map has no trisets
    kStatusTrisetOverlaps = 8,     // hull area / triset area below 0.999: trisets overlap
    kStatusTrisetGaps = 16,        // hull area / triset area above 1.001: gaps between trisets
    kStatusUnlinkedNode = 32,      // a type-3 node has no links
    kStatusOutputUsedTwice = 64,   // two type-1 nodes drive the same output number
  };

  /** Node types that the computations give roles to. */
  enum : zorbel::int32 {
    kNodeTypeSpeaker = 1,     // drives an output, shares in the spread
    kNodeTypeRelay = 2,       // passes what it receives on over its links
    kNodeTypeFollower = 3,    // takes its level from the nodes its links lead to
    kNodeTypeWithholder = 4,  // withholds its triset weight
    kNumCountedNodeTypes = 5  // types 0 to 4 are counted
  };

  /** The tag of the ping that ends the initial download. */
  static constexpr char kDownloadPingTag[] = "zg_dld";

  /** The link table's key of link `index` of node `nodeId`. Both halves are taken as unsigned 32-bit
   *  numbers, so a negative index cannot spill into the node's half. */
  static zorbel::uint64 MakeLinkKey(zorbel::uint32 nodeId, zorbel::uint32 index) {
    return (zorbel::uint64(nodeId) << 32) | zorbel::uint64(index);
  }

  /** The name answered where no triset holds a position: "none". */
  static const zorbel::String& GetNoTrisetName();

  // ======== Life

  /** An empty mirror of map mapIndex. With a gateway (not owned; may be the null gateway) it
   *  registers there and subscribes the map's nodes, links and trisets in one change group; each
   *  refused subscription is logged. Without one it neither registers nor subscribes. */
  ZoneGramWatcher(zorbel::uint32 mapIndex, IAutomationUpdateGateway* gateway);
  /** Releases the records; then the base unregisters, which ends the subscriptions. */
  ~ZoneGramWatcher() override;

  zorbel::uint32 GetMapIndex() const { return mMapIndex; }
  /** False until the reply to the download ping, and again after each connection change. */
  bool IsDownloadComplete() const { return mDownloadComplete; }

  // ======== From the automation gateway

  /** Stores (entry given) or removes (null) one node, link or triset; other paths are ignored. */
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
  /** Processes the batch once the download is complete; during it, pings the server instead. */
  void AutomationUpdateBatchEnding() override;
  /** Whatever the new state: empties the mirror and starts a new download; tells no holder. */
  void AutomationGatewayConnectionStateChanged() override;
  /** The first "zg_dld" reply completes the download and processes what it brought. */
  void AutomationPingReplyReceived(const zorbel::String& tag) override;

  /** Brings the derived data up to date and, when some entry was stored or removed since the last
   *  notice, empties the caches and tells every holder, in the order they joined. */
  void ProcessPendingChanges();

  // ======== Holders (ZoneGramWatcherHolder)

  /** "Out of Memory" when the holder set cannot grow. */
  zorbel::status_t AddHolder(ZoneGramWatcherHolder* holder);
  /** "Data not Found" for a holder that is not in the set. */
  zorbel::status_t RemoveHolder(ZoneGramWatcherHolder* holder);
  bool HasHolders() const { return mHolders.HasItems(); }

  // ======== Levels

  /** The linear amplitude gain of output `output` of category outputCategory (Aux, else Output)
   *  for a row at position with spread (0 to 1); 0 when nothing reaches the output. trisetId goes
   *  in as the triset the row used last (-1: none) and comes out as the one used now (-1: none).
   *  One computation per row key serves every output while position and spread stay the same. */
  float GetMatrixLevel(const zorbel::Point& position, float spread, zorbel::uint16 outputCategory,
                       zorbel::uint16 rowKey, zorbel::uint16 output, zorbel::uint32& trisetId);
  /** Processes pending changes, then answers the row's triset search for position, trying the
   *  previous triset first; the entry lives in the triset cache until the cache changes. Null
   *  when the entry cannot be stored. */
  const RowTrisetCache* FindTrisetAtPoint(const zorbel::Point& position, zorbel::uint16 rowKey,
                                          zorbel::uint32 previousTrisetId);
  /** Whether the triset contains position; then, when weights is given, its three barycentric
   *  weights in thousandths (shaped by the process's exponent). */
  bool CalculateBarycentricWeights(const CoreTriset& triset, const zorbel::Point& position, float* weights);
  /** Fills the entry's two level tables from its position, spread, triset id and weights. */
  void CalculateMatrixLevels(RowLevelCache& entry);
  /** The distance-based share of the entry's spread, added to the node levels. */
  void DistributeSpreadByDistance(const RowLevelCache& entry);
  /** Inside or on the boundary of the hull (false for a hull of fewer than three nodes). */
  bool IsInsideConvexHull(const zorbel::Point& position) const;
  /** The point of edge A-B closest to position; (FLT_MAX, FLT_MAX) when either node is missing. */
  zorbel::Point& GetClosestPointOnEdge(zorbel::Point& result, const zorbel::Point& position, zorbel::uint32 nodeA,
                                       zorbel::uint32 nodeB) const;
  /** Adds to the node's entry of the node-level table (made at 0); an entry that cannot be made
   *  drops the amount. */
  void AddNodeLevel(zorbel::uint32 nodeId, float amount);
  /** Adds to the output's entry (made at 0); "Out of Memory" when it cannot be made. */
  static zorbel::status_t AddOutputLevel(LevelTable& levels, zorbel::uint16 output, float amount);
  /** Every power v becomes the amplitude sqrt(max(v, 0)). */
  static void ConvertToAmplitudes(LevelTable& levels);

  /** Whether levels spread by distance ("enable_dbap"), and the barycentric exponent ("bary_power",
   *  1.0 by default, read on first use): process-wide. */
  static bool IsDistanceModeEnabled();
  static float GetBarycentricExponent();

  // ======== Status and areas

  /** Stores the map's status bits in status and returns it; recomputed only after a change. */
  zorbel::uint32& GetMapStatus(zorbel::uint32& status);
  /** Area of the polygon through the nodes, in order; 0 (and a debug line) when one is missing. */
  double CalculateAreaOfConvexHull(const zorbel::Queue<zorbel::int32>& nodeIds) const;
  double CalculateTotalTrisetArea() const;
  /** Rebuilds the hull; "Out of Memory" (hull left empty) when a queue or table cannot grow. */
  void CalculateConvexHull(zorbel::status_t& result);

  // ======== The mirror, for queries and tests

  const NodeTable& GetNodes() const { return mNodes; }
  const TrisetTable& GetTrisets() const { return mTrisets; }
  const LinkTable& GetLinks() const { return mLinks; }
  /** Number of nodes of type 0 to 4 as of the last processing; 0 for any other type. */
  zorbel::uint32 GetNodeCount(zorbel::int32 type) const;
  const LinkGroupTable& GetType2LinkGroups() const { return mType2LinkGroups; }
  const LinkGroupTable& GetType3LinkGroups() const { return mType3LinkGroups; }
  /** Node ids of the hull in polygon order (counter-clockwise for four nodes or more). */
  const zorbel::Queue<zorbel::int32>& GetHull() const { return mHull; }
  /** How often a triset was tested for a position, and how often levels were computed, since
   *  construction: what the caches save. */
  zorbel::uint64 GetWeightComputationCount() const { return mWeightComputationCount; }
  zorbel::uint64 GetLevelComputationCount() const { return mLevelComputationCount; }

 protected:
  /** Tells every holder of the change; a derived watcher may keep itself alive around it. */
  virtual void TellHolders();

 private:
  /** Where the row's search result goes: the cache entry, refilled in place. */
  RowTrisetCache* StoreTrisetFound(zorbel::uint16 rowKey, const zorbel::Point& position, const CoreTriset* triset,
                                   zorbel::int32 trisetId, const float* weights);
  void RebuildNodeCounts();
  void RebuildLinkGroups();
  /** The points of the hull computation (no type-3 nodes, no relay targets outside every triset). */
  zorbel::status_t CollectHullPoints(zorbel::Queue<PointAndID>& points) const;
  const CoreSpaceNode* FindNode(zorbel::uint32 nodeId) const;
  /** The triset part of a level computation: the corners' weights, scaled by (1 - spread). */
  void AddTrisetShare(const CoreTriset& triset, const RowLevelCache& entry);
  void AddFollowerLevels();
  void AddOutputLevels(RowLevelCache& entry);
  void ClearCaches();

  // ======== Members (in this order)
  zorbel::uint32 mMapIndex;
  bool mDownloadComplete;
  bool mMapChanged;    // an entry was stored or removed since the holders were last told
  bool mNodesChanged;  // the counts per type must be recounted
  bool mHullDirty;     // a node or triset changed since the hull was built
  bool mLinksChanged;  // the link groups must be rebuilt
  NodeTable mNodes;
  TrisetTable mTrisets;
  LinkTable mLinks;
  zorbel::uint32 mNodeCounts[kNumCountedNodeTypes];
  zorbel::Queue<zorbel::int32> mHull;
  zorbel::Hashtable<zorbel::uint32, float> mDistanceWeights;  // work table of the distance mode
  LinkGroupTable mType2LinkGroups;
  LinkGroupTable mType3LinkGroups;
  zorbel::Hashtable<zorbel::uint16, RowLevelCache> mLevelCache;
  zorbel::Hashtable<zorbel::uint16, RowTrisetCache> mTrisetCache;
  zorbel::Hashtable<zorbel::uint32, float> mNodeLevels;              // work table; empty between computations
  zorbel::Hashtable<ZoneGramWatcherHolder*, zorbel::Void> mHolders;  // in the order they joined
  zorbel::uint32 mMapStatus;
  bool mStatusDirty;
  zorbel::uint64 mWeightComputationCount;
  zorbel::uint64 mLevelComputationCount;
};

/** Stores (entry given) or removes (null entry) the record under key in table, for the map
 *  watcher's three tables. A present record is restored in place; a new one is made and put. A
 *  removal of an absent key answers "Data not Found" and logs nothing; a record that cannot be made
 *  or stored logs "ZoneGramWatcher:  Error storing <kind> #<key>" and answers "Bad Data". */
template <class T, class K>
zorbel::status_t UpdateEntry(K key, zorbel::Hashtable<K, zorbel::Ref<T>>& table, const zorbel::MessageRef& entry,
                             const char* kindName);

}  // namespace orvacommon

#endif
