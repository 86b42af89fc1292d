/*
 * Mirrors one trajectory's nodes and their order from the automation gateway and answers which
 * value or position holds at a given time. Updates only change the node table and the index and
 * mark the start-time tables dirty; the next query rebuilds these, finds the segment that holds
 * the time and interpolates between its two nodes. One table adds up durations, the other also
 * follows time-code anchors. Holders are told once, when the update batch ends. The segment number
 * a query hands back is best passed to the next one, as the search begins there.
 */
#include "automation/TrajectoryWatcher.h"

#include <cstring>
#include <new>

#include "automation/IAutomationUpdateGateway.h"
#include "automation/NullAutomationUpdateGateway.h"
#include "automation/TrajectoryWatcherHolder.h"
#include "controlpoints/ControlPointKeywords.h"
#include "norm/CoreNormalizers.h"
#include "regex/PathMatcher.h"
#include "syslog/SysLog.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kTrajectoryPathFormat = "default/traj/%1";
const char* const kNodeEntriesSuffix = "/*";
const char* const kIndexSubscriptionFailedText =
    "TrajectoryWatcher could not subscribe to index of trajectory #%i! [%s]\n";
const char* const kContentsSubscriptionFailedText =
    "TrajectoryWatcher could not subscribe to contents of trajectory #%i! [%s]\n";

/** Segments of a node entry's path: default, traj, <n>, I<id>. */
constexpr uint32 kNodePathDepth = 4;
/** Node keys are the letter I and the id. */
constexpr char kNodeKeyLetter = 'I';
/** Time-code anchors count frames at this rate. */
constexpr uint64 kFramesPerSecond = 30;
constexpr uint64 kNanosPerSecond = 1000000000;
/** A search first walks this many entries one by one (in playback order it rarely needs more),
 *  then gallops. */
constexpr uint32 kWalkedEntries = 3;

/** The number after the key letter (read as atoi reads), or -1 when the key does not start with
 *  the letter. */
int32 ParseNodeId(const char* key) {
  if ((key == nullptr) || (key[0] != kNodeKeyLetter)) return -1;
  return ParseLeadingDecimal(key + 1);
}

uint64 Clamp(uint64 v, uint64 low, uint64 high) { return (v < low) ? low : ((v > high) ? high : v); }

/** Time-code frames (30 per second) as nanoseconds, in unsigned 64-bit arithmetic. */
uint64 FramesToNanos(uint32 frames) { return uint64(frames) * kNanosPerSecond / kFramesPerSecond; }

// Equal neighbours count as in order, and so does a row of one entry or none. Only a row that
// passes may be searched by leaps.
bool IsNonDecreasing(const zorbel::Queue<uint64>& row) {
  for (uint32 i = 1; i < row.GetNumItems(); i++)
    if (row[i] < row[i - 1]) return false;
  return true;
}

}  // namespace

String TrajectoryWatcher::GetTrajectoryPath(uint32 trajectoryNumber) {
  return String(kTrajectoryPathFormat).SubstituteArg(static_cast<int32>(trajectoryNumber), "%i");
}

TrajectoryWatcher::TrajectoryWatcher(uint32 trajectoryNumber, IAutomationUpdateGateway* gateway)
    : mTrajectoryNumber(trajectoryNumber), mTablesDirty(false), mChanged(false), mRowNonDecreasing{true, true},
      mSearchSteps(0) {
  // The null gateway stands for none: asking it would only log refusals.
  if ((gateway == nullptr) || (gateway == GetNullAutomationUpdateGateway())) return;
  ChangeAutomationGateway(gateway);
  const zorbel::ConstQueryFilterRef filter(&GetPermissionsQueryFilter(), false);
  // Two subscriptions are needed: the path itself for the ordered index, and everything one level
  // below it for the node entries. A failed one is only logged; the watcher exists all the same,
  // and queries answer kDataNotFound while the index or the nodes are absent.
  const String path = GetTrajectoryPath(trajectoryNumber);
  const status_t indexStatus = gateway->AddAutomationSubscription(path, filter, this, false);
  if (indexStatus.IsError())
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kIndexSubscriptionFailedText, static_cast<int>(trajectoryNumber),
         indexStatus.GetText());
  const status_t contentsStatus = gateway->AddAutomationSubscription(path + kNodeEntriesSuffix, filter, this, false);
  if (contentsStatus.IsError())
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kContentsSubscriptionFailedText, static_cast<int>(trajectoryNumber),
         contentsStatus.GetText());
}

TrajectoryWatcher::~TrajectoryWatcher() = default;

// ======== Time tables

void TrajectoryWatcher::UpdateTimeTables() {
  if (!mTablesDirty) return;
  const uint32 n = mOrderedIndex.GetNumItems();
  for (zorbel::Queue<uint64>& row : mTimeTables) {
    if (row.EnsureSize(n, true).IsError()) {
      // Reported by the queue. Empty rows answer "Data not Found"; the next query tries again.
      for (zorbel::Queue<uint64>& r : mTimeTables) r.Clear();
      return;
    }
  }
  mTablesDirty = false;
  BuildFreeRunningRow();
  BuildTimeCodeRow();
  // Taken anew with each rebuild, since SearchForward and SearchBackward rely on these flags
  // before they leap.
  for (uint32 r = 0; r < kNumRows; r++) mRowNonDecreasing[r] = IsNonDecreasing(mTimeTables[r]);
}

// Each start is the sum of the durations before it: 1000, 2000 and 500 give 0, 1000 and 3000. An
// id whose node is not there adds nothing, so the next entry starts at the same time.
void TrajectoryWatcher::BuildFreeRunningRow() {
  zorbel::Queue<uint64>& row = mTimeTables[kFreeRunningRow];
  uint64 s = 0;
  for (uint32 i = 0; i < row.GetNumItems(); i++) {
    row[i] = s;
    if (const CoreTrajectoryNode* node = NodeAt(i)) s += static_cast<uint64>(node->GetSegmentDuration());
  }
}

// Adds up durations between anchors, but pins a node with a time-code position to it and stretches
// or squeezes the starts since the previous anchor to fit. Four nodes of 1 s, the fourth at frame
// 180: the first three start at 0, 1 and 2 s, s reaches 3 s, t is 6 s, r is 2, and the row becomes
// 0, 2, 4, 6 s.
void TrajectoryWatcher::BuildTimeCodeRow() {
  zorbel::Queue<uint64>& row = mTimeTables[kTimeCodeRow];
  // The start of the trajectory acts as the first anchor.
  uint64 anchorTime = 0;
  uint32 anchorPosition = 0;
  uint64 s = 0;
  for (uint32 i = 0; i < row.GetNumItems(); i++) {
    const CoreTrajectoryNode* node = NodeAt(i);
    // A missing node still gets a start, so that positions in the row and in the index stay the
    // same.
    if (node == nullptr) {
      row[i] = s;
      continue;
    }
    if (node->GetSMPTEPosition() == CoreTrajectoryNode::kNoSMPTEPosition) {
      row[i] = s;
      s += static_cast<uint64>(node->GetSegmentDuration());
      continue;
    }
    // An anchor earlier than the previous one is moved up to it.
    const uint64 frameTime = FramesToNanos(static_cast<uint32>(node->GetSMPTEPosition()));
    const uint64 t = (frameTime > anchorTime) ? frameTime : anchorTime;
    row[i] = t;
    if (i > anchorPosition + 1) {
      // The unanchored starts since the previous anchor are spread evenly into [anchor, t].
      const double r =
          (s == anchorTime) ? 0.0 : static_cast<double>(t - anchorTime) / static_cast<double>(s - anchorTime);
      // When the durations since the anchor add up to 0, r is set to 0 instead of dividing by
      // zero, and these starts stay on the anchor.
      for (uint32 j = anchorPosition + 1; j < i; j++)
        row[j] = anchorTime + static_cast<uint64>(static_cast<double>(row[j] - anchorTime) * r);
    }
    anchorTime = t;
    anchorPosition = i;
    // The sum goes on from the anchor, not from the plain durations, so the shift carries over to
    // the entries that follow.
    s = t + static_cast<uint64>(node->GetSegmentDuration());
  }
}

// This is the start of the last entry; that entry's own duration is not counted. Starts 0, 1000
// and 3000 give 3000, and a single free-running node gives 0.
uint64 TrajectoryWatcher::GetTrajectoryDuration(uint32 row) {
  const zorbel::Queue<uint64>& r = GetTimeTable(row);
  return r.HasItems() ? r.Tail() : 0;
}

const zorbel::Queue<uint64>& TrajectoryWatcher::GetTimeTable(uint32 row) {
  UpdateTimeTables();
  return Row(row);
}

// ======== Segment search

const CoreTrajectoryNode* TrajectoryWatcher::FindSegment(uint32 row, uint64& time, uint64 loopEnd, uint32& segment) {
  // Both references go two ways. The time comes back wrapped into the loop; the segment comes in
  // as a hint and goes out as the entry found, even when its node is missing and the answer is
  // null.
  UpdateTimeTables();
  const zorbel::Queue<uint64>& r = Row(row);
  const uint32 n = r.GetNumItems();
  if (n == 0) {
    segment = 0;
    return nullptr;
  }
  const uint64 last = r[n - 1];
  uint64 t = time;
  // Only the free-running row loops, with the last start as the length of a pass. With last 3000
  // and loopEnd 6000, 4500 becomes 1500, 3000 becomes 0 and 6000 becomes 2999. A time beyond
  // loopEnd is not wrapped and stays on the last entry. The test for 0 keeps the modulo from
  // dividing by zero.
  if ((row == kFreeRunningRow) && (last != 0) && (last <= t) && (t <= loopEnd)) {
    // The loop end itself still belongs to the pass that ends there.
    t = ((t == loopEnd) ? (t - 1) : t) % last;
    time = t;
  }
  uint32 h = segment;
  // Both ends are jumped to, so a rewind or a time past the end needs no walk from the old hint.
  if (t == 0) {
    h = 0;
  } else if (t >= last) {
    h = n - 1;
  }
  // The hint may stem from a time when the index was longer.
  if (h > n - 1) h = n - 1;

  mSearchSteps++;
  // Among equal starts in an ordered row both directions settle on the last: starts 0, 1000, 1000
  // and time 1000 give entry 2.
  const uint32 found = (t >= r[h]) ? SearchForward(row, h, t) : SearchBackward(row, h, t);
  segment = found;
  return NodeAt(found);
}

// Needs an ordered row with r[low] <= time, and high either the row's length or an entry with a
// start past time. Each round keeps this, so low is the answer once the two are neighbours.
// r[high] is not read, which is why high may lie just past the end.
uint32 TrajectoryWatcher::Halve(uint32 row, uint32 low, uint32 high, uint64 time) {
  const zorbel::Queue<uint64>& r = Row(row);
  while (high - low > 1) {
    const uint32 mid = low + (high - low) / 2;
    mSearchSteps++;
    if (r[mid] <= time) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return low;
}

uint32 TrajectoryWatcher::SearchForward(uint32 row, uint32 position, uint64 time) {
  const zorbel::Queue<uint64>& r = Row(row);
  const uint32 n = r.GetNumItems();
  uint32 i = position;
  for (uint32 walked = 0; (i + 1 < n); walked++) {
    // A row that may decrease is walked to its first start past time, as the tables are read.
    if ((walked == kWalkedEntries) && IsRowNonDecreasing(row)) break;
    mSearchSteps++;
    if (time < r[i + 1]) return i;
    i++;
  }
  if (i + 1 >= n) return i;
  // Gallop: r[low] <= time; find high with r[high] > time (or the end), then halve.
  uint32 low = i;
  uint32 high = n;
  // Steps double and count from the last hit: from entry 3 the probes are 4, 6, 10 and 18. A miss
  // at 18 leaves low 10 and high 18 to Halve; a probe past the end leaves high at n.
  for (uint64 step = 1;; step *= 2) {
    const uint64 probe = uint64(low) + step;
    if (probe >= n) break;
    mSearchSteps++;
    if (r[uint32(probe)] <= time) {
      low = uint32(probe);
    } else {
      high = uint32(probe);
      break;
    }
  }
  return Halve(row, low, high, time);
}

uint32 TrajectoryWatcher::SearchBackward(uint32 row, uint32 position, uint64 time) {
  const zorbel::Queue<uint64>& r = Row(row);
  uint32 high = position;  // r[high] > time
  for (uint32 walked = 0; high > 1; walked++) {
    if ((walked == kWalkedEntries) && IsRowNonDecreasing(row)) break;
    mSearchSteps++;
    if (r[high - 1] <= time) return high - 1;
    high--;
  }
  // Entry 0 is not compared: it answers for whatever lies before entry 1, even a time ahead of the
  // first start.
  if (high <= 1) return 0;
  // Gallop down to a start at or before time (none from 1 on: 0), then halve.
  uint32 low = 0;
  for (uint32 step = 1;; step *= 2) {
    // From high 17 the probes are 16, 14, 10, 2 and 1, with high following each miss. Close to the
    // front the probe is set to 1, since the unsigned high - step could wrap.
    const uint32 probe = (high > step + 1) ? (high - step) : 1;
    mSearchSteps++;
    if (r[probe] <= time) {
      low = probe;
      break;
    }
    high = probe;
    if (probe == 1) return 0;
  }
  return Halve(row, low, high, time);
}

// ======== Nodes and interpolation

const CoreTrajectoryNode* TrajectoryWatcher::NodeAt(uint32 position) const {
  // Null means either a position outside the index or an id whose node is not in the table. The
  // second can happen because index and node entries are reported separately, so callers must
  // check.
  if (position >= mOrderedIndex.GetNumItems()) return nullptr;
  const ConstCoreTrajectoryNodeRef* node = mNodes.FindValue(mOrderedIndex[position]);
  return node ? (*node)() : nullptr;
}

status_t TrajectoryWatcher::GetNodeParameter(uint16 keyword, uint32 position, float& out) const {
  const CoreTrajectoryNode* node = NodeAt(position);
  if (node == nullptr) return zorbel::kDataNotFound;
  switch (keyword) {
    case CPK_Level:
      out = node->GetLevel();
      return zorbel::kOK;
    case CPK_Crossfade:
      out = node->GetCrossfade();
      return zorbel::kOK;
    case CPK_Spread:
      out = node->GetSpread();
      return zorbel::kOK;
    default:
      return zorbel::kBadArgument;
  }
}

status_t TrajectoryWatcher::GetNodePosition(uint32 position, zorbel::Point& out) const {
  const CoreTrajectoryNode* node = NodeAt(position);
  if (node == nullptr) return zorbel::kDataNotFound;
  out = node->GetPosition();
  return zorbel::kOK;
}

void TrajectoryWatcher::GetSegmentTimes(uint32 row, uint32 j, const CoreTrajectoryNode& node, uint64 time,
                                        uint64& start, uint64& end, uint64& moveStart, uint64& clamped) const {
  const zorbel::Queue<uint64>& r = Row(row);
  // Needs j + 1 inside the row, which both callers check first. In a segment from 1000 to 3000 a
  // wait of 500 puts moveStart at 1500, and a wait of 5000 is cut to 3000.
  start = r[j];
  end = r[j + 1];
  moveStart = Clamp(start + static_cast<uint64>(node.GetWaitDuration()), start, end);
  clamped = Clamp(time, start, end);
}

status_t TrajectoryWatcher::InterpolateParameter(const CoreTrajectoryNode& node, uint32 row, uint16 keyword,
                                                 uint64 time, float& out, uint32 j) const {
  // The last entry has no next node to move towards, so it holds its own value.
  if (j + 1 >= Row(row).GetNumItems()) return GetNodeParameter(keyword, j, out);
  float a = 0.0f, b = 0.0f;
  ZRETURN_ON_ERROR(GetNodeParameter(keyword, j, a));
  ZRETURN_ON_ERROR(GetNodeParameter(keyword, j + 1, b));
  uint64 t0, t1, m, tc;
  GetSegmentTimes(row, j, node, time, t0, t1, m, tc);
  if (!((t1 > t0) && (tc >= m))) {
    out = a;  // before the move starts, or an empty segment
    return zorbel::kOK;
  }
  // The share of the move already done: with m 1500 and t1 3000, time 2000 gives 500 / 1500, a
  // third. When the wait fills the segment m equals t1, and the fixed 1.0 avoids dividing by zero.
  const double f = (m < t1) ? static_cast<double>(tc - m) / static_cast<double>(t1 - m) : 1.0;
  const uint32 noFlags = 0;
  const bool isLevel = (keyword == CPK_Level);
  const ConstControlPointValueNormalizerRef levels =
      isLevel ? GetLevelNormalizer(false) : ConstControlPointValueNormalizerRef();
  if (isLevel && levels()) {
    // Evenly along the fader's scale, not in dB.
    a = levels()->Normalize(ControlPointValue(a), noFlags).GetFloat(-1.0f);
    b = levels()->Normalize(ControlPointValue(b), noFlags).GetFloat(-1.0f);
  }
  float v = static_cast<float>((1.0 - f) * static_cast<double>(a) + f * static_cast<double>(b));
  // Under the same condition as the step above: v is on the normalizer's scale only if a and b
  // were put there. Without a normalizer the level is mixed as it stands.
  if (isLevel && levels()) v = levels()->Denormalize(ControlPointValue(v), noFlags).GetFloat(-1.0f);
  out = v;
  return zorbel::kOK;
}

status_t TrajectoryWatcher::InterpolatePosition(const CoreTrajectoryNode& node, uint32 row, uint64 time,
                                                zorbel::Point& out, uint32 j) const {
  if (j + 1 >= Row(row).GetNumItems()) return GetNodePosition(j, out);
  zorbel::Point p0, p1;
  // Both ends must be known; with one node missing no position is made up from the other.
  if (GetNodePosition(j, p0).IsError() || GetNodePosition(j + 1, p1).IsError()) return zorbel::kDataNotFound;
  uint64 t0, t1, m, tc;
  GetSegmentTimes(row, j, node, time, t0, t1, m, tc);
  if (!((t1 > t0) && (tc > m))) {
    out = p0;
    return zorbel::kOK;
  }
  const double f = (m < t1) ? static_cast<double>(tc - m) / static_cast<double>(t1 - m) : 1.0;
  const float g = static_cast<float>(f);
  const float h = static_cast<float>(1.0 - f);
  out = zorbel::Point(g * p1.x + h * p0.x, g * p1.y + h * p0.y);
  return zorbel::kOK;
}

status_t TrajectoryWatcher::GetTrajectoryParameters(uint32 row, uint16 keyword, uint64 time, uint64 loopEnd,
                                                    float& out, uint32& segment) {
  // FindSegment may wrap this local copy of time, and the interpolation must use the wrapped value
  // to fall inside the segment found.
  const CoreTrajectoryNode* node = FindSegment(row, time, loopEnd, segment);
  if (node == nullptr) return zorbel::kDataNotFound;
  return InterpolateParameter(*node, row, keyword, time, out, segment);
}

status_t TrajectoryWatcher::GetPosition(uint32 row, uint64 time, uint64 loopEnd, zorbel::Point& out,
                                        uint32& segment) {
  const CoreTrajectoryNode* node = FindSegment(row, time, loopEnd, segment);
  if (node == nullptr) return zorbel::kDataNotFound;
  return InterpolatePosition(*node, row, time, out, segment);
}

// ======== Holders

status_t TrajectoryWatcher::AddHolder(TrajectoryWatcherHolder* holder) { return mHolders.Put(holder, zorbel::Void()); }

bool TrajectoryWatcher::RemoveHolder(TrajectoryWatcherHolder* holder) { return mHolders.Remove(holder).IsOK(); }

// ======== Automation updates

void TrajectoryWatcher::AutomationEntryUpdated(const String& path, const zorbel::MessageRef& entry) {
  // Set for whatever entry comes in, also for the trajectory's own at depth 3, which holds no node
  // and is left at the next line.
  mChanged = true;
  if (zorbel::GetPathDepth(path.GetChars()) != kNodePathDepth) return;
  const char* lastSlash = strrchr(path.GetChars(), '/');
  const int32 id = ParseNodeId(lastSlash ? (lastSlash + 1) : path.GetChars());

  if (entry() == nullptr) {
    // Removed, or no longer visible through the permissions filter.
    if (mNodes.Remove(id).IsOK()) mTablesDirty = true;
    return;
  }
  CoreTrajectoryNode* node = new (std::nothrow) CoreTrajectoryNode();
  if (node == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  // The reference owns the node from here on, so it is freed on every return unless the table has
  // taken it.
  const ConstCoreTrajectoryNodeRef ref(node);
  (void)node->SetFromArchive(*entry());
  ConstCoreTrajectoryNodeRef* stored = mNodes.FindValue(id);
  // Start times depend only on duration and time-code position. A new level, position or wait
  // swaps in the new node and spares the rebuild.
  if ((stored != nullptr) && ((*stored)()->GetSegmentDuration() == node->GetSegmentDuration()) &&
      ((*stored)()->GetSMPTEPosition() == node->GetSMPTEPosition())) {
    *stored = ref;  // no start time moves
    return;
  }
  if (mNodes.Put(id, ref).IsError()) return;  // reported by the table
  mTablesDirty = true;
}

void TrajectoryWatcher::AutomationUpdateBatchEnding() {
  if (!mChanged) return;
  // Cleared before the walk, so that a change arriving while the holders are told is kept for the
  // next batch end.
  mChanged = false;
  // A holder may leave (or join) while it is told: the walk survives that.
  for (HolderTable::IteratorType it(mHolders); it.HasCurrentKey(); it.IterateToNextEntry())
    it.GetKey()->TrajectoryChanged();
}

void TrajectoryWatcher::AutomationGatewayConnectionStateChanged() {
  // The rows are emptied along with the index, so there is nothing to rebuild; queries answer
  // kDataNotFound until entries come in again.
  mTablesDirty = false;
  mOrderedIndex.Clear();
  for (zorbel::Queue<uint64>& row : mTimeTables) row.Clear();
  mNodes.Clear();
}

void TrajectoryWatcher::MarkIndexChanged() {
  mTablesDirty = true;
  mChanged = true;
}

void TrajectoryWatcher::OrderedIndexCleared(const String&) {
  // Clearing an empty index changes nothing, so it causes neither a rebuild nor a notice.
  if (mOrderedIndex.IsEmpty()) return;
  mOrderedIndex.Clear();
  MarkIndexChanged();
}

void TrajectoryWatcher::OrderedIndexEntryInserted(const String&, uint32 position, const String& key) {
  const int32 id = ParseNodeId(key.GetChars());
  if (id < 0) return;
  const uint32 count = mOrderedIndex.GetNumItems();
  if (position > count) return;  // past the end
  if (mOrderedIndex.AddTail(id).IsError()) return;  // reported by the queue
  // Shifted from the tail down, so no id is overwritten before it is copied. Inserting 8 at
  // position 1 of 5, 7, 9 gives 5, 7, 9, 8 after AddTail, then 5, 7, 7, 9, and finally 5, 8, 7, 9.
  for (uint32 i = count; i > position; i--) mOrderedIndex[i] = mOrderedIndex[i - 1];
  mOrderedIndex[position] = id;
  MarkIndexChanged();
}

void TrajectoryWatcher::OrderedIndexEntryRemoved(const String&, uint32 position, const String&) {
  // Only the place in the order goes; the node stays in mNodes until its own entry is reported as
  // removed.
  if (mOrderedIndex.RemoveItemAt(position).IsError()) return;  // outside the index
  MarkIndexChanged();
}

}  // namespace orvacommon
