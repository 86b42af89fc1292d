// orvacommon::TrajectoryWatcher: a local mirror of one trajectory of the connected system's
// automation database ("default/traj/<n>": its ordered index of node keys and its node entries),
// and the answers the callback records need from it at playback time: which segment is active,
// where the path is, and what level, crossfade or spread it carries.
//
// From the mirror it builds two tables of segment start times, one start per position of the
// ordered index: row 0 runs freely (each node starts when the previous one's wait and move are
// over), row 1 is anchored to time code (a node with an SMPTE position starts at that frame, the
// unanchored nodes before it are stretched or squeezed evenly into the gap). The tables are built
// lazily, on the next query after a change that can move a start time; a change of a position or
// a parameter alone costs nothing.
//
// Segment j covers the times R[j] <= t < R[j+1]: the path holds at node j's position for its wait
// duration, then moves in a straight line to node j+1's position, arriving when node j+1 starts;
// after the last start it stays at the last node. Row 0 loops: a time between the last start and
// the loop end is taken modulo the last start. Levels move evenly along the level normalizer's
// scale, not in dB.
//
// Lookups run on every clock value for every record that follows a playing trajectory, so every
// caller keeps its own segment hint: in playback order a lookup moves on from the previous segment
// in a step or two; a jump (a seek, the wrap of a loop) gallops and then halves, in a row whose
// starts never decrease (durations from the network may be negative: such a row is walked one
// entry at a time, which gives the same answers a plain walk would).
//
// Records do not own watchers: they hold one through a TrajectoryWatcherHolder, and all holders of
// one trajectory number share one RefCountableTrajectoryWatcher. The watcher tells its holders
// (TrajectoryChanged) at the end of every automation batch that changed the trajectory. Lives on
// the message thread only; takes no locks.
#ifndef ORVACOMMON_AUTOMATION_TRAJECTORYWATCHER_H
#define ORVACOMMON_AUTOMATION_TRAJECTORYWATCHER_H

#include "automation/CoreTrajectoryNode.h"
#include "automation/IAutomationSubscriber.h"
#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/Queue.h"

namespace orvacommon {

class TrajectoryWatcherHolder;

class TrajectoryWatcher : public IAutomationSubscriber {
 public:
  /** The time tables. */
  static constexpr zorbel::uint32 kFreeRunningRow = 0;
  static constexpr zorbel::uint32 kTimeCodeRow = 1;
  static constexpr zorbel::uint32 kNumRows = 2;

  typedef zorbel::Hashtable<zorbel::int32, ConstCoreTrajectoryNodeRef> NodeTable;
  typedef zorbel::Hashtable<TrajectoryWatcherHolder*, zorbel::Void> HolderTable;

  /** The database path of trajectory n, "default/traj/<n>". */
  static zorbel::String GetTrajectoryPath(zorbel::uint32 trajectoryNumber);

  /** Registers with gateway (null, or the null gateway: none) and subscribes there, through the
   *  permissions filter, the trajectory's entry with its ordered index and then its node entries.
   *  A refused subscription is logged; the watcher stays usable either way. */
  TrajectoryWatcher(zorbel::uint32 trajectoryNumber, IAutomationUpdateGateway* gateway);
  /** Leaves the gateway, which drops both subscriptions. */
  ~TrajectoryWatcher() override;

  zorbel::uint32 GetTrajectoryNumber() const { return mTrajectoryNumber; }

  // ======== Queries (each brings the time tables up to date first)

  /** Rebuilds both rows when a change made them stale. */
  void UpdateTimeTables();
  /** The node of the segment that time lies in, searched from segment (the caller's hint, which
   *  gets the segment found); null when the row is empty or that position has no node. In row 0 a
   *  time from the last start up to loopEnd is wrapped first, and time gets the wrapped value. */
  const CoreTrajectoryNode* FindSegment(zorbel::uint32 row, zorbel::uint64& time, zorbel::uint64 loopEnd,
                                        zorbel::uint32& segment);
  /** The Level, Crossfade or Spread of the node at that index position; "Data not Found" past the
   *  index or for an id without node, "Bad Argument" for any other keyword. */
  zorbel::status_t GetNodeParameter(zorbel::uint16 keyword, zorbel::uint32 position, float& out) const;
  /** The position of the node at that index position; "Data not Found" as above. */
  zorbel::status_t GetNodePosition(zorbel::uint32 position, zorbel::Point& out) const;
  /** The parameter along the path at time (FindSegment, then interpolated within the segment);
   *  "Data not Found" when there is no node there. */
  zorbel::status_t GetTrajectoryParameters(zorbel::uint32 row, zorbel::uint16 keyword, zorbel::uint64 time,
                                           zorbel::uint64 loopEnd, float& out, zorbel::uint32& segment);
  /** The point of the path at time; "Data not Found" when there is no node there. */
  zorbel::status_t GetPosition(zorbel::uint32 row, zorbel::uint64 time, zorbel::uint64 loopEnd, zorbel::Point& out,
                               zorbel::uint32& segment);
  /** The last start of the row (the length of one pass of the trajectory); 0 when empty. */
  zorbel::uint64 GetTrajectoryDuration(zorbel::uint32 row);
  /** The row, up to date: one start per position of the ordered index (row 1 for any row > 0). */
  const zorbel::Queue<zorbel::uint64>& GetTimeTable(zorbel::uint32 row);

  /** Node ids in the order of the trajectory's ordered index. */
  const zorbel::Queue<zorbel::int32>& GetOrderedIndex() const { return mOrderedIndex; }
  /** Node records by id; may hold ids the index does not list. */
  const NodeTable& GetNodes() const { return mNodes; }
  /** Entries of the rows compared by all searches so far (for measurements). */
  zorbel::uint64 GetSearchStepCount() const { return mSearchSteps; }

  // ======== Holders

  /** Adds a holder to be told of changes; "Out of Memory" (reported) when it cannot be entered. */
  zorbel::status_t AddHolder(TrajectoryWatcherHolder* holder);
  /** True when the holder was there. */
  bool RemoveHolder(TrajectoryWatcherHolder* holder);
  const HolderTable& GetHolders() const { return mHolders; }

  // ======== IAutomationSubscriber

  /** A node entry (path "default/traj/<n>/I<id>") was delivered, changed or removed. The tables go
   *  stale only when a node's wait plus move or its anchor changed, or a node went. */
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef& entry) override;
  /** Tells every holder, once, when something reached the watcher since the last batch end. */
  void AutomationUpdateBatchEnding() override;
  /** Empties the mirror; the gateway's subscriptions fill it again after a reconnection. */
  void AutomationGatewayConnectionStateChanged() override;
  void OrderedIndexCleared(const zorbel::String& path) override;
  /** Takes only keys "I<id>" with id 0 or above; a position past the end changes nothing. */
  void OrderedIndexEntryInserted(const zorbel::String& path, zorbel::uint32 position,
                                 const zorbel::String& key) override;
  void OrderedIndexEntryRemoved(const zorbel::String& path, zorbel::uint32 position,
                                const zorbel::String& key) override;

 private:
  /** The node at that index position, or null. */
  const CoreTrajectoryNode* NodeAt(zorbel::uint32 position) const;
  const zorbel::Queue<zorbel::uint64>& Row(zorbel::uint32 row) const { return mTimeTables[(row == 0) ? 0 : 1]; }
  bool IsRowNonDecreasing(zorbel::uint32 row) const { return mRowNonDecreasing[(row == 0) ? 0 : 1]; }
  void BuildFreeRunningRow();
  void BuildTimeCodeRow();
  /** Searching up from position (whose start is at or before time): the last position of the
   *  run of starts at or before time. */
  zorbel::uint32 SearchForward(zorbel::uint32 row, zorbel::uint32 position, zorbel::uint64 time);
  /** Between low (start at or before time) and high (start after it, or the row's end), the
   *  largest position whose start is at or before time, by halving a row that never decreases. */
  zorbel::uint32 Halve(zorbel::uint32 row, zorbel::uint32 low, zorbel::uint32 high, zorbel::uint64 time);
  /** The largest position from 1 up to position - 1 whose start is at or before time, or 0. */
  zorbel::uint32 SearchBackward(zorbel::uint32 row, zorbel::uint32 position, zorbel::uint64 time);
  /** The start, move start and clamped time of segment j (j + 1 in the row). */
  void GetSegmentTimes(zorbel::uint32 row, zorbel::uint32 j, const CoreTrajectoryNode& node, zorbel::uint64 time,
                       zorbel::uint64& start, zorbel::uint64& end, zorbel::uint64& moveStart,
                       zorbel::uint64& clamped) const;
  zorbel::status_t InterpolateParameter(const CoreTrajectoryNode& node, zorbel::uint32 row, zorbel::uint16 keyword,
                                        zorbel::uint64 time, float& out, zorbel::uint32 j) const;
  zorbel::status_t InterpolatePosition(const CoreTrajectoryNode& node, zorbel::uint32 row, zorbel::uint64 time,
                                       zorbel::Point& out, zorbel::uint32 j) const;
  void MarkIndexChanged();

  zorbel::uint32 mTrajectoryNumber;
  bool mTablesDirty;  // the rows must be rebuilt before the next use
  bool mChanged;      // an automation update reached the watcher since the last batch end
  zorbel::Queue<zorbel::int32> mOrderedIndex;
  zorbel::Queue<zorbel::uint64> mTimeTables[kNumRows];
  bool mRowNonDecreasing[kNumRows];  // no start is below the one before it (searches may halve)
  NodeTable mNodes;
  HolderTable mHolders;
  zorbel::uint64 mSearchSteps;
};

}  // namespace orvacommon

#endif
