// The map watcher's status bits: the problems of a map that an operator should see, and the areas
// of node polygons they compare (the hull against the trisets, to find gaps and overlaps).
#include <cmath>

#include "automation/ZoneGramWatcher.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::uint32;

namespace {

const char* const kMissingAreaNode =
    "CalculateAreaOfConvexHull:  Couldn't find node %u in ZoneGram #%u! (map-node-count=%u, hull-length=%u )\n";

/** The hull may differ from the trisets' union by rounding only. */
constexpr double kMinAreaQuotient = 0.999;
constexpr double kMaxAreaQuotient = 1.001;

}  // namespace

// The result is cached: the work is redone only while mStatusDirty is set, so code that changes
// nodes, links or trisets has to set it for the change to show. The returned reference is the
// caller's own argument, not the member.
uint32& ZoneGramWatcher::GetMapStatus(uint32& status) {
  if (!mStatusDirty) {
    status = mMapStatus;
    return status;
  }
  uint32 bits = 0;
  zorbel::Hashtable<int32, uint32> outputUses;  // output number to the type-1 nodes driving it
  (void)outputUses.EnsureSize(mNodes.GetCount());
  for (auto it = mNodes.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CoreSpaceNode& node = *it.GetValue()();
    if (node.GetType() == kNodeTypeSpeaker) {
      if (node.HasOutput()) {
        // A new output starts at 0 and is then incremented, so two speakers on output 5 leave 2
        // there and raise the used-twice bit below. Without memory the node goes uncounted.
        uint32* uses = outputUses.GetOrPut(node.GetSignedOutput(), 0);
        if (uses)
          (*uses)++;
        else
          ZWARN_OUT_OF_MEMORY;
      } else {
        bits |= kStatusNodeWithoutOutput;
      }
      // Tested apart from HasOutput(), so a speaker that has an output of another category is
      // counted above and still gets this bit.
      if (node.GetOutputCategory() != CoreSpaceNode::kOutputCategoryOutput) bits |= kStatusNodeWithoutOutput;
    } else if (node.GetType() == kNodeTypeFollower) {
      const LinkGroup* group = mType3LinkGroups.FindValue(it.GetKey());
      if ((group == nullptr) || group->linkIndices.IsEmpty()) bits |= kStatusUnlinkedNode;
    }
  }
  if (outputUses.IsEmpty()) {
    bits |= kStatusNoOutputNode;
  } else {
    for (auto it = outputUses.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry())
      if (it.GetValue() > 1) bits |= kStatusOutputUsedTwice;
  }

  if (mTrisets.IsEmpty()) {
    bits |= kStatusNoTrisets;
  } else {
    if (mHullDirty) {
      zorbel::status_t ignored;
      CalculateConvexHull(ignored);  // an empty hull (out of memory) has area 0: shows as overlaps
      mHullDirty = false;
    }
    const double trisetArea = CalculateTotalTrisetArea();
    // Guards the division: when the trisets add up to no area, neither the gap nor the overlap bit
    // is set.
    if (trisetArea > 0.0) {
      // With a hull of 100, trisets totalling 90 give 1.11 and report gaps, while trisets
      // totalling 110 give 0.91 and report overlaps.
      const double quotient = CalculateAreaOfConvexHull(mHull) / trisetArea;
      if (quotient > kMaxAreaQuotient)
        bits |= kStatusTrisetGaps;
      else if (quotient < kMinAreaQuotient)
        bits |= kStatusTrisetOverlaps;
    }
  }
  mMapStatus = bits;
  mStatusDirty = false;
  status = bits;
  return status;
}

// Nodes must come in order around the outline; either direction works because the sign is dropped
// at the end. The square (0,0), (2,0), (2,2), (0,2) sums to -8, giving 4. One or two nodes give 0.
double ZoneGramWatcher::CalculateAreaOfConvexHull(const zorbel::Queue<int32>& nodeIds) const {
  const uint32 n = nodeIds.GetNumItems();
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (uint32 i = 0; i < n; i++) {
    // The previous corner, wrapping from the first to the last; adding n first keeps the unsigned
    // subtraction from going below zero.
    const uint32 j = (i + n - 1) % n;
    const CoreSpaceNode* a = FindNode(static_cast<uint32>(nodeIds[i]));
    const CoreSpaceNode* b = FindNode(static_cast<uint32>(nodeIds[j]));
    if ((a == nullptr) || (b == nullptr)) {
      const uint32 missing = static_cast<uint32>(a ? nodeIds[j] : nodeIds[i]);
      ZLOG(zorbel::ZORBEL_LOG_DEBUG, kMissingAreaNode, missing, mMapIndex, mNodes.GetCount(), n);
      return 0.0;
    }
    const zorbel::Point& pa = a->GetPosition();
    const zorbel::Point& pb = b->GetPosition();
    sum += (pb.y - pa.y) * (pb.x + pa.x);  // the shoelace term, in float
  }
  return fabs(sum * 0.5);
}

double ZoneGramWatcher::CalculateTotalTrisetArea() const {
  double total = 0.0;
  zorbel::Queue<int32> corners;
  for (auto it = mTrisets.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    corners.Clear();
    for (uint32 c = 0; c < CoreTriset::kNumCorners; c++)
      if (corners.AddTail(it.GetValue()()->GetNode(c)).IsError()) ZWARN_OUT_OF_MEMORY;
    // Each area is already absolute, so trisets wound in opposite directions add up instead of
    // cancelling.
    total += CalculateAreaOfConvexHull(corners);
  }
  return total;
}

}  // namespace orvacommon
