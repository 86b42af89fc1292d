// The map watcher's level computation: the triset under a row's position and its barycentric
// weights, the spread share (equal among the speakers, or by distance), relays, followers,
// attenuation, and the per-row caches that let all outputs of a row share one computation.
//
// Units: weights and node levels are thousandths of power; the answer is the square root of the
// power summed per output, a linear amplitude gain.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "automation/ZoneGramWatcher.h"
#include "settings/CoreSettings.h"
#include "settings/SettingSwitch.h"
#include "system/Mutex.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::Point;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;

namespace {

// ---- Process-wide values --------------------------------------------------------------------------

const SettingSwitch kEnableDistanceMode("enable_dbap", SettingLookup::kOnce);
// Read at library load, like the other switches the watchers consult.
const bool kDistanceModeReadAtLoad = kEnableDistanceMode.IsOn();

const char* const kBarycentricPowerSetting = "bary_power";
const char* const kCustomBarycentricPowerLine = "Using custom bary_power value %f\n";

/** Constant of the distance-based share: 10^-0.2. */
const float kRolloff = static_cast<float>(pow(10.0, -0.2));

/** Weights within this much of 0 count as on the triangle, and are moved to the other corners. */
constexpr float kWeightTolerance = 0.001f;
constexpr float kSmallWeightShare = 0.0005f;
/** The box test's margin around the triangle's corners. */
constexpr float kBoxMargin = 0.001f;
constexpr float kFullWeight = 1000.0f;
/** At or below this attenuation (dB) a node is silent. */
constexpr float kSilentAttenuation = -90.0f;
const float kNoWeights[CoreTriset::kNumCorners] = {-1.0f, -1.0f, -1.0f};

/** The barycentric exponent, read on first use and again only after the settings were reset (in
 *  tests): one atomic word for the generation it was read in, the value beside it. */
struct KeptExponent {
  std::atomic<uint32> generation{0};  // 0: never read
  std::atomic<float> value{1.0f};
  zorbel::Mutex mutex;
};

KeptExponent& GetKeptExponent() {
  static KeptExponent sKept;
  return sKept;
}

float ReadBarycentricExponent() {
  zorbel::String text;
  if (!GetSettingString(kBarycentricPowerSetting, text)) return 1.0f;
  const float parsed = static_cast<float>(atof(text.GetChars()));
  const float exponent = (parsed > 0.0f) ? parsed : 0.0f;  // the larger of 0 and the text; NaN gives 0
  printf(kCustomBarycentricPowerLine, double(exponent));
  return exponent;
}

/** Twice the signed area of the triangle p1 p2 p3, or 0 when its three x or its three y are equal
 *  (so that a point on an axis-parallel edge gets exactly 0, not a rounding error). */
float D(const Point& p1, const Point& p2, const Point& p3) {
  if (((p1.x == p2.x) && (p2.x == p3.x)) || ((p1.y == p2.y) && (p2.y == p3.y))) return 0.0f;
  return p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y);
}

/** A weight just above 0 goes to the partners that carry weight (each gains a fixed share when
 *  both do), so that no corner is fed a level too small to matter. */
void MoveSmallWeight(float& small, float& first, float& second) {
  if (!((small > 0.0f) && (small < kWeightTolerance))) return;
  if (first >= kWeightTolerance) {
    if (second >= kWeightTolerance) {
      first += kSmallWeightShare;
      second += kSmallWeightShare;
    } else {
      first += small;
    }
    small = 0.0f;
  } else if (second >= kWeightTolerance) {
    second += small;
    small = 0.0f;
  }
}

/** The weights raised to the exponent and scaled back to a sum of 1000. A large exponent can make
 *  every power underflow to 0 (or overflow): then the powers are taken relative to the largest
 *  weight, which gives the same shares where both forms are finite and leaves the largest corner
 *  with a power of 1. */
void ApplyExponent(float* w, float exponent) {
  float p[CoreTriset::kNumCorners];
  for (uint32 i = 0; i < CoreTriset::kNumCorners; i++)
    p[i] = static_cast<float>(pow(double(w[i] / kFullWeight), double(exponent)));
  float sum = p[0] + p[1] + p[2];
  if (!((sum > 0.0f) && (sum <= FLT_MAX))) {
    const float largest = std::max(w[0], std::max(w[1], w[2]));
    for (uint32 i = 0; i < CoreTriset::kNumCorners; i++)
      p[i] = static_cast<float>(pow(double(w[i] / largest), double(exponent)));
    sum = p[0] + p[1] + p[2];
    if (!((sum > 0.0f) && (sum <= FLT_MAX))) return;  // nothing sound to scale: keep the weights
  }
  const float scale = kFullWeight / sum;
  for (uint32 i = 0; i < CoreTriset::kNumCorners; i++) w[i] = scale * p[i];
}

}  // namespace

bool ZoneGramWatcher::IsDistanceModeEnabled() {
  (void)kDistanceModeReadAtLoad;
  return kEnableDistanceMode.IsOn();
}

float ZoneGramWatcher::GetBarycentricExponent() {
  KeptExponent& kept = GetKeptExponent();
  const uint32 generation = SettingSwitch::GetKeptAnswerGeneration();
  if (kept.generation.load(std::memory_order_acquire) != generation) {
    zorbel::MutexGuard guard(kept.mutex);
    if (kept.generation.load(std::memory_order_acquire) != generation) {
      kept.value.store(ReadBarycentricExponent(), std::memory_order_relaxed);
      kept.generation.store(generation, std::memory_order_release);
    }
  }
  return kept.value.load(std::memory_order_relaxed);
}

// ======== Queries ================================================================================

float ZoneGramWatcher::GetMatrixLevel(const Point& position, float spread, uint16 outputCategory, uint16 rowKey,
                                      uint16 output, uint32& trisetId) {
  RowLevelCache* entry = mLevelCache.FindValue(rowKey);
  if ((entry == nullptr) || !(entry->position == position) || !(entry->spread == spread)) {
    const RowTrisetCache* found = FindTrisetAtPoint(position, rowKey, trisetId);
    // Refilled in place (FindTrisetAtPoint may have emptied the cache): the entry's tables keep
    // their memory, so a row moving on a map allocates nothing.
    entry = mLevelCache.GetOrPut(rowKey);
    if (entry == nullptr) {
      trisetId = uint32(-1);
      return 0.0f;
    }
    entry->position = position;
    entry->spread = spread;
    const float* weights = found ? found->weights : kNoWeights;
    for (uint32 i = 0; i < CoreTriset::kNumCorners; i++) entry->weights[i] = weights[i];
    entry->trisetId = found ? found->trisetId : -1;
    entry->auxLevels.Clear();
    entry->outputLevels.Clear();
    if (found) CalculateMatrixLevels(*entry);
  }
  trisetId = static_cast<uint32>(entry->trisetId);
  const LevelTable& levels =
      (outputCategory == CoreSpaceNode::kOutputCategoryAux) ? entry->auxLevels : entry->outputLevels;
  const float* level = levels.FindValue(output);
  return level ? *level : 0.0f;
}

const ZoneGramWatcher::RowTrisetCache* ZoneGramWatcher::FindTrisetAtPoint(const Point& position, uint16 rowKey,
                                                                          uint32 previousTrisetId) {
  ProcessPendingChanges();
  RowTrisetCache* cached = mTrisetCache.FindValue(rowKey);
  if (cached && (cached->position == position)) return cached;

  float weights[CoreTriset::kNumCorners];
  const CoreTrisetRef* previous = mTrisets.FindValue(previousTrisetId);
  if (previous && CalculateBarycentricWeights(*(*previous)(), position, weights))
    return StoreTrisetFound(rowKey, position, (*previous)(), static_cast<int32>(previousTrisetId), weights);
  for (auto it = mTrisets.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (previous && (it.GetKey() == previousTrisetId)) continue;  // tested just now
    if (!CalculateBarycentricWeights(*it.GetValue()(), position, weights)) continue;
    const RowTrisetCache* stored = StoreTrisetFound(rowKey, position, it.GetValue()(), int32(it.GetKey()), weights);
    if (stored) return stored;
  }
  return StoreTrisetFound(rowKey, position, nullptr, -1, kNoWeights);
}

ZoneGramWatcher::RowTrisetCache* ZoneGramWatcher::StoreTrisetFound(uint16 rowKey, const Point& position,
                                                                   const CoreTriset* triset, int32 trisetId,
                                                                   const float* weights) {
  RowTrisetCache* entry = mTrisetCache.GetOrPut(rowKey);
  if (entry == nullptr) return nullptr;
  entry->position = position;
  entry->name = triset ? triset->GetName() : GetNoTrisetName();
  entry->trisetId = trisetId;
  for (uint32 i = 0; i < CoreTriset::kNumCorners; i++) entry->weights[i] = weights[i];
  return entry;
}

// ======== Weights ================================================================================

bool ZoneGramWatcher::CalculateBarycentricWeights(const CoreTriset& triset, const Point& p, float* weights) {
  mWeightComputationCount++;
  const CoreSpaceNode* corners[CoreTriset::kNumCorners];
  for (uint32 i = 0; i < CoreTriset::kNumCorners; i++) {
    corners[i] = FindNode(static_cast<uint32>(triset.GetNode(i)));
    if (corners[i] == nullptr) return false;
  }
  const Point& u = corners[0]->GetPosition();
  const Point& v = corners[1]->GetPosition();
  const Point& w = corners[2]->GetPosition();
  const float det = D(u, v, w);
  if (det == 0.0f) return false;
  if ((p.x < std::min(u.x, std::min(v.x, w.x)) - kBoxMargin) ||
      (p.x > std::max(u.x, std::max(v.x, w.x)) + kBoxMargin) ||
      (p.y < std::min(u.y, std::min(v.y, w.y)) - kBoxMargin) || (p.y > std::max(u.y, std::max(v.y, w.y)) + kBoxMargin))
    return false;

  const float scale = kFullWeight / det;
  float wU = D(p, v, w) * scale;
  float wV = D(u, p, w) * scale;
  float wW = kFullWeight - (wV + wU);
  // Written as "not at least" so that a position with a NaN coordinate lies in no triset.
  if (!(wU >= -kWeightTolerance) || !(wV >= -kWeightTolerance) || !(wW >= -kWeightTolerance)) return false;

  MoveSmallWeight(wU, wV, wW);
  MoveSmallWeight(wV, wW, wU);
  MoveSmallWeight(wW, wU, wV);
  float result[CoreTriset::kNumCorners] = {wU, wV, wW};
  const float exponent = GetBarycentricExponent();
  if (exponent != 1.0f) ApplyExponent(result, exponent);
  if (weights)
    for (uint32 i = 0; i < CoreTriset::kNumCorners; i++) weights[i] = result[i];
  return true;
}

// ======== Levels =================================================================================

void ZoneGramWatcher::CalculateMatrixLevels(RowLevelCache& entry) {
  mLevelComputationCount++;
  entry.auxLevels.Clear();
  entry.outputLevels.Clear();
  const CoreTrisetRef* triset = mTrisets.FindValue(static_cast<uint32>(entry.trisetId));
  const bool distanceMode = IsDistanceModeEnabled();
  if ((triset == nullptr) && !distanceMode) return;

  const uint32 numSpeakers = mNodeCounts[kNodeTypeSpeaker];
  if ((numSpeakers != 0) && (entry.spread > 0.0f)) {
    if (distanceMode) {
      DistributeSpreadByDistance(entry);
    } else {
      const float share = entry.spread * kFullWeight / float(numSpeakers);
      for (auto it = mNodes.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
           it.IterateToNextEntry())
        if ((it.GetValue()()->GetType() == kNodeTypeSpeaker) && it.GetValue()()->HasOutput())
          AddNodeLevel(it.GetKey(), share);
    }
  }
  if (triset) AddTrisetShare(*(*triset)(), entry);
  AddFollowerLevels();
  AddOutputLevels(entry);
  mNodeLevels.Clear();
  ConvertToAmplitudes(entry.auxLevels);
  ConvertToAmplitudes(entry.outputLevels);
}

void ZoneGramWatcher::AddTrisetShare(const CoreTriset& triset, const RowLevelCache& entry) {
  // A withholding corner's weight is taken from the share of the others.
  float kept = kFullWeight;
  uint32 numSharing = 0;
  for (uint32 c = 0; c < CoreTriset::kNumCorners; c++) {
    const CoreSpaceNode* node = FindNode(static_cast<uint32>(triset.GetNode(c)));
    if (node == nullptr) continue;
    if (node->GetType() == kNodeTypeWithholder)
      kept -= entry.weights[c];
    else
      numSharing++;
  }
  if (numSharing == 0) return;
  const float factor = (numSharing < CoreTriset::kNumCorners) ? kept * 0.001f : 1.0f;
  const float multiplier = (1.0f - entry.spread) * factor;

  for (uint32 c = 0; c < CoreTriset::kNumCorners; c++) {
    const uint32 id = static_cast<uint32>(triset.GetNode(c));
    const CoreSpaceNode* node = FindNode(id);
    if (node == nullptr) continue;
    const float v = entry.weights[c] * multiplier;
    if (node->GetType() == kNodeTypeSpeaker) {
      AddNodeLevel(id, v);
    } else if (node->GetType() == kNodeTypeRelay) {
      const LinkGroup* group = mType2LinkGroups.FindValue(id);
      if ((group == nullptr) || !(group->weightSum > 0.0f)) continue;
      for (uint32 i = group->linkIndices.GetNumItems(); i-- > 0;) {
        const CoreSpaceLinkRef* link = mLinks.FindValue(MakeLinkKey(id, static_cast<uint32>(group->linkIndices[i])));
        if (link == nullptr) continue;
        const uint32 target = static_cast<uint32>((*link)()->GetTargetSpeaker());
        const CoreSpaceNode* targetNode = FindNode(target);
        if (targetNode && targetNode->IsSpeaker())
          AddNodeLevel(target, (v / group->weightSum) * (*link)()->GetWeight());
      }
    }
  }
}

void ZoneGramWatcher::AddFollowerLevels() {
  for (auto g = mType3LinkGroups.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); g.HasCurrentKey();
       g.IterateToNextEntry()) {
    const zorbel::Queue<int32>& indices = g.GetValue().linkIndices;
    for (uint32 i = indices.GetNumItems(); i-- > 0;) {
      const CoreSpaceLinkRef* link = mLinks.FindValue(MakeLinkKey(g.GetKey(), static_cast<uint32>(indices[i])));
      if (link == nullptr) continue;
      const float* targetLevel = mNodeLevels.FindValue(static_cast<uint32>((*link)()->GetTargetSpeaker()));
      if (targetLevel == nullptr) continue;
      const float amount = (*link)()->GetWeight() * *targetLevel;  // read before the table may grow
      AddNodeLevel(g.GetKey(), amount);
    }
  }
}

void ZoneGramWatcher::AddOutputLevels(RowLevelCache& entry) {
  for (auto it = mNodeLevels.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const CoreSpaceNode* node = FindNode(it.GetKey());
    if ((node == nullptr) || !node->IsSpeaker() || !node->HasOutput()) continue;
    const float attenuation = node->GetAttenuation();
    const float gain = (attenuation <= kSilentAttenuation)
                           ? 0.0f
                           : static_cast<float>(pow(10.0, double(attenuation / 10.0f)));  // dB as a power ratio
    LevelTable& levels =
        (node->GetOutputCategory() == CoreSpaceNode::kOutputCategoryAux) ? entry.auxLevels : entry.outputLevels;
    (void)AddOutputLevel(levels, static_cast<uint16>(node->GetSignedOutput()), it.GetValue() / kFullWeight * gain);
  }
}

void ZoneGramWatcher::DistributeSpreadByDistance(const RowLevelCache& entry) {
  const Point& p = entry.position;
  // Outside the hull the spread fades with the distance to the hull's nearest point.
  Point reference = p;
  float distanceSquared = 0.0f;
  if (!IsInsideConvexHull(p)) {
    distanceSquared = FLT_MAX;
    reference = Point();
    const uint32 n = mHull.GetNumItems();
    for (uint32 i = 0; i < n; i++) {
      Point q;
      (void)GetClosestPointOnEdge(q, p, static_cast<uint32>(mHull[i]), static_cast<uint32>(mHull[(i + 1) % n]));
      const float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
      if (d < distanceSquared) {
        distanceSquared = d;
        reference = q;
      }
    }
  }
  float spread = entry.spread;
  if (distanceSquared > 0.0f) spread = spread / static_cast<float>(pow(double(distanceSquared), 0.25));

  mDistanceWeights.Clear();
  float inverseSum = 0.0f;
  for (auto it = mNodes.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const CoreSpaceNode& node = *it.GetValue()();
    if ((node.GetType() != kNodeTypeSpeaker) || !node.HasOutput()) continue;
    const Point& at = node.GetPosition();
    const float e = (at.y - reference.y) * (at.y - reference.y) + (at.x - reference.x) * (at.x - reference.x) + 1.0f;
    inverseSum += 1.0f / e;
    if (mDistanceWeights.Put(it.GetKey(), static_cast<float>(sqrt(double(e)))).IsError()) ZWARN_OUT_OF_MEMORY;
  }
  if (!(inverseSum > 0.0f)) return;
  const float k = static_cast<float>(double(kRolloff * 2.0f) / sqrt(double(inverseSum)));
  float total = 0.0f;
  for (auto it = mDistanceWeights.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const float d = it.GetValue();
    const float w = k / ((d + d) * kRolloff);
    it.GetValue() = w;
    total += w;
  }
  if (!(total > 0.0f)) return;
  for (auto it = mDistanceWeights.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry())
    AddNodeLevel(it.GetKey(), (spread * kFullWeight / total) * it.GetValue());
}

bool ZoneGramWatcher::IsInsideConvexHull(const Point& p) const {
  const uint32 n = mHull.GetNumItems();
  if (n < 3) return false;
  int32 side = 0;
  for (uint32 i = 0; i < n; i++) {
    const CoreSpaceNode* a = FindNode(static_cast<uint32>(mHull[i]));
    const CoreSpaceNode* b = FindNode(static_cast<uint32>(mHull[(i + 1) % n]));
    if ((a == nullptr) || (b == nullptr)) return false;
    const Point& pa = a->GetPosition();
    const Point& pb = b->GetPosition();
    const float k = (p.y - pa.y) * (pb.x - pa.x) - (pb.y - pa.y) * (p.x - pa.x);
    if (k == 0.0f) continue;              // on the edge's line: inside, whatever the winding
    const int32 s = (k > 0.0f) ? 1 : -1;  // a NaN counts as -1
    if (side == 0)
      side = s;
    else if (s != side)
      return false;
  }
  return true;
}

Point& ZoneGramWatcher::GetClosestPointOnEdge(Point& result, const Point& p, uint32 nodeA, uint32 nodeB) const {
  const CoreSpaceNode* a = FindNode(nodeA);
  const CoreSpaceNode* b = FindNode(nodeB);
  if ((a == nullptr) || (b == nullptr)) {
    result = Point(FLT_MAX, FLT_MAX);
    return result;
  }
  const Point& pa = a->GetPosition();
  const Point d(b->GetPosition().x - pa.x, b->GetPosition().y - pa.y);
  const float length = d.x * d.x + d.y * d.y;
  float t = 0.0f;
  if (length > 0.0f) {
    t = ((p.x - pa.x) * d.x + (p.y - pa.y) * d.y) / length;
    if (!(t > 0.0f)) t = 0.0f;  // a NaN too
    if (t > 1.0f) t = 1.0f;
  }
  result = Point(pa.x + t * d.x, pa.y + t * d.y);
  return result;
}

void ZoneGramWatcher::AddNodeLevel(uint32 nodeId, float amount) {
  float* level = mNodeLevels.GetOrPut(nodeId, 0.0f);
  if (level == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  *level += amount;
}

status_t ZoneGramWatcher::AddOutputLevel(LevelTable& levels, uint16 output, float amount) {
  float* level = levels.GetOrPut(output, 0.0f);
  if (level == nullptr) return zorbel::kOutOfMemory;
  *level += amount;
  return zorbel::kOK;
}

void ZoneGramWatcher::ConvertToAmplitudes(LevelTable& levels) {
  for (auto it = levels.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
    const float power = it.GetValue();
    it.GetValue() = static_cast<float>(sqrt(double((power > 0.0f) ? power : 0.0f)));  // a NaN power gives 0
  }
}

}  // namespace orvacommon
