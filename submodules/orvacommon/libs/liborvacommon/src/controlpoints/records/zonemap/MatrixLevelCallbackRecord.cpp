/*
 * Works out a crosspoint's level from one of several sources, chosen in ComputeValue by the
 * companion's value. Deliveries enter through ControlPointValueUpdated, which stores map numbers,
 * the companion value and the row's inputs, and lets UpdateMapDriven add or drop the row's
 * subscriptions in between. GetLevelFromMaps blends the two maps' gains in linear terms and turns
 * the result into dB, over which ComputeValue lays a fade-in. Plain levels, breakpoint fades and
 * writes are left to the base class.
 */
#include "controlpoints/records/zonemap/MatrixLevelCallbackRecord.h"

#include <cfloat>
#include <cmath>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "norm/CoreNormalizers.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint16;
using zorbel::uint64;

namespace {

constexpr float kFloorDb = -90.0f;
constexpr float kCapDb = 20.0f;
const zorbel::Point kNoPosition(FLT_MAX, FLT_MAX);

/** 1 / ln 10, once per process, as a float. */
float InverseLn10() {
  static const float sValue = float(1.0 / std::log(10.0));
  return sValue;
}

bool HasPosition(const zorbel::Point& p) { return !(p == kNoPosition); }

/** A fade-in of a map-driven level: odB at or below -1100 and a glide whose start is not after
 *  its end (compared unsigned, so a negative start counts as none). */
bool HasFadeIn(const TrajectoryPlaybackTimeBase& tb) {
  return tb.GetOdB() <= MatrixLevelCallbackRecord::kFadeInOdB &&
         tb.GetMoveEndTime() != TrajectoryPlaybackTimeBase::kNoTime &&
         uint64(tb.GetMoveStartTime()) <= uint64(tb.GetMoveEndTime());
}

}  // namespace

// Both holders get this record as their change watcher, so a map change comes back through
// ZoneGramChanged. Declared last, they are destroyed first, while the other fields still exist.
MatrixLevelCallbackRecord::MatrixLevelCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                                     ZoneGramWatcherHolder::Registry* registry)
    : mMapDriven(false),
      mTrisetHintA(zorbel::uint32(-1)),
      mTrisetHintB(zorbel::uint32(-1)),
      mPosition(kNoPosition),
      mSpread(0.0f),
      mLevelFactor(1.0f),
      mCrossfade(0.0f),
      mMapA(automationGateway, registry, this),
      mMapB(automationGateway, registry, this) {}

MatrixLevelCallbackRecord::~MatrixLevelCallbackRecord() = default;

void MatrixLevelCallbackRecord::Reset() {
  FadingDecibelValueCallbackRecord::Reset();  // leaving the gateway drops every subscription
  // Cleared directly, without UpdateMapDriven: the row inputs' subscriptions have already gone
  // with the rest.
  mMapDriven = false;
  mPosition = kNoPosition;
  mSpread = 0.0f;
  mLevelFactor = 1.0f;
  mCrossfade = 0.0f;
  mMapA.SetMapIndex(-1);
  mMapB.SetMapIndex(-1);
}

void MatrixLevelCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                              const ControlPointAddress& address) {
  FadingDecibelValueCallbackRecord::SetupCallback(gateway, address);  // and the companion
  const uint16 row = address.GetToken(3);
  ListAddressSet maps;
  // Both addresses or nothing: if the list cannot take one of them, no map number is subscribed.
  if (maps.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, row)).IsOK() &&
      maps.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, row)).IsOK()) {
    (void)GetGateway()->AddMixerSubscription(maps, this);
  }
}

ConstControlPointValueNormalizerRef MatrixLevelCallbackRecord::GetInterpolationNormalizer() const {
  return (GetAddress().GetToken(0) == CPK_MatrixRow) ? GetMatrixRowLevelNormalizer(false) : GetLevelNormalizer(false);
}

// The raw pointer is fetched anew for each use and not stored, since the next companion value may
// replace what it points to.
const TrajectoryPlaybackTimeBase* MatrixLevelCallbackRecord::GetTimeBase() const {
  return GetSourceValue().GetTrajectoryPlaybackTimeBase()();
}

// One list serves both subscribing and dropping, so UpdateMapDriven removes the same addresses it
// added.
void MatrixLevelCallbackRecord::GetMapInputs(ListAddressSet& out) const {
  const uint16 row = GetAddress().GetToken(3);
  const ControlPointAddress inputs[] = {
      ControlPointAddress(CPK_MatrixRow, CPK_Position, row),
      ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Spread, row),
      ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Level, row),
      ControlPointAddress(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Crossfade, row)};
  for (const ControlPointAddress& a : inputs) (void)out.GetAddressList().AddTail(a);
}

void MatrixLevelCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                         const ControlPointValue& value) {
  if (address.GetToken(0) == CPK_MatrixRow && address.GetToken(1) == CPK_ZoneGram && address.GetToken(2) == CPK_ID &&
      (address.GetToken(3) == CPK_A || address.GetToken(3) == CPK_B)) {
    ((address.GetToken(3) == CPK_A) ? mMapA : mMapB).SetMapIndex(value.GetInt32(-1));
    RequestRecompute();
  }
  if (address.GetToken(0) == CPK_System && address.GetToken(1) == CPK_TimeBase) {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
  }
  if (address == GetSourceAddress()) FadingDecibelValueCallbackRecord::ControlPointValueUpdated(address, value);
  // Runs after the companion's value is stored, so that it judges the new time base, and before
  // TakeMapInput, which is asked only while map-driven.
  UpdateMapDriven();
  if (mMapDriven && TakeMapInput(address, value)) RequestRecompute();
}

void MatrixLevelCallbackRecord::UpdateMapDriven() {
  const TrajectoryPlaybackTimeBase* tb = GetTimeBase();
  const bool driven = tb && tb->GetOdB() <= kMapDrivenOdB;
  // Deliveries nested inside the subscription call below also return here, because mMapDriven
  // already matches by then.
  if (driven == mMapDriven) return;
  // Set first: the subscription delivers held values from inside the call.
  mMapDriven = driven;
  ListAddressSet inputs;
  GetMapInputs(inputs);
  if (driven) {
    // A failure is tried again at the next delivery.
    if (GetGateway()->AddMixerSubscription(inputs, this).IsError()) mMapDriven = false;
  } else {
    (void)GetGateway()->RemoveMixerSubscription(inputs, this);
    // Without a position GetLevelFromMaps answers the floor, so a later return to the maps does
    // not start from an outdated place.
    mPosition = kNoPosition;
    mSpread = 0.0f;
  }
}

bool MatrixLevelCallbackRecord::TakeMapInput(const ControlPointAddress& address, const ControlPointValue& value) {
  if (address.GetToken(0) != CPK_MatrixRow) return false;
  if (address.GetToken(1) == CPK_Trajectory) {
    if (address.GetToken(2) != CPK_Active) return false;
    switch (address.GetToken(3)) {
      case CPK_Level: {
        const float f = value.GetFloat(1.0f);
        // dB to linear gain: -20 gives 0.1 and 0 gives 1. At -90 or below the factor is exactly 0,
        // so the row is silent rather than very quiet.
        mLevelFactor = (f <= kFloorDb) ? 0.0f : float(std::pow(10.0, double(f / 20.0f)));
        return true;
      }
      case CPK_Crossfade:
        mCrossfade = value.GetFloat(0.0f);
        return true;
      case CPK_Spread:
        mSpread = value.GetFloat(0.0f);
        return true;
      default:
        return false;
    }
  }
  if (address.GetToken(1) == CPK_Position) {
    // Anything but a point clears the position, which takes the map level to the floor.
    mPosition = (value.GetType() == CPV_TYPE_POINT) ? value.GetPoint() : kNoPosition;
    return true;
  }
  return false;
}

float MatrixLevelCallbackRecord::GetMapLevel(ZoneGramWatcherHolder& holder, zorbel::uint32& trisetHint) {
  RefCountableZoneGramWatcher* watcher = holder.GetWatcher();
  if (!HasPosition(mPosition) || watcher == nullptr) return 0.0f;
  const ControlPointAddress& a = GetAddress();  // (MatrixRow Output Level r o)
  return watcher->GetMatrixLevel(mPosition, mSpread, a.GetToken(1), a.GetToken(3), a.GetToken(4), trisetHint);
}

float MatrixLevelCallbackRecord::GetLevelFromMaps() {
  const bool hasA = mMapA.GetWatcher() != nullptr, hasB = mMapB.GetWatcher() != nullptr;
  if (!HasPosition(mPosition) || !(hasA || hasB)) return kFloorDb;
  float x = 0.0f;
  // With a single map the crossfade is ignored and that map counts in full.
  if (!hasA) {
    x = GetMapLevel(mMapB, mTrisetHintB);
  } else if (!hasB) {
    x = GetMapLevel(mMapA, mTrisetHintA);
  } else {
    // A map the crossfade leaves out entirely is not asked.
    const float a = (mCrossfade < 1.0f) ? GetMapLevel(mMapA, mTrisetHintA) : 0.0f;
    const float b = (mCrossfade > -1.0f) ? GetMapLevel(mMapB, mTrisetHintB) : 0.0f;
    // The weights add up to 1 and act on linear gains, not dB. A crossfade of 0.5 gives wB 0.75
    // and wA 0.25; with gains b = 0.8 and a = 0.4, x is 0.7, about -3.1 dB at a level factor of 1.
    const float wB = float(0.5 + 0.5 * double(mCrossfade));
    const float wA = float(0.5 - 0.5 * double(mCrossfade));
    x = wB * b + wA * a;
  }
  // Written as a negation so that a NaN gain ends at the floor too.
  if (!(x > 0.0f)) return kFloorDb;
  x *= mLevelFactor;
  // Tested again because a level factor of 0 makes x 0, whose logarithm is minus infinity. The
  // natural logarithm times 1 / ln 10 is the base-10 one.
  const float db = (x > 0.0f) ? 20.0f * std::log(x) * InverseLn10() : kFloorDb;
  if (db < kFloorDb) return kFloorDb;
  return (db < kCapDb) ? db : kCapDb;
}

void MatrixLevelCallbackRecord::ComputeValue(ControlPointValue& out) {
  // The choice rests on the time base itself, not on mMapDriven: HandleWrite replaces the
  // companion value without passing through UpdateMapDriven.
  const TrajectoryPlaybackTimeBase* tb = GetTimeBase();
  if (tb == nullptr) {
    FadingDecibelValueCallbackRecord::ComputeValue(out);  // a plain level or a breakpoint fade
    return;
  }
  if (tb->GetOdB() > kMapDrivenOdB) {
    out.SetFloat(tb->GetOdB());  // the system gives the level itself
    return;
  }
  float level = GetLevelFromMaps();
  if (HasFadeIn(*tb)) {
    // An odB of -1180 starts the fade at -60 dB. With a map level of -20 dB, halfway through the
    // glide gives 0.5 * -60 + 0.5 * -20 = -40 dB.
    const float start = tb->GetOdB() + kFadeInOffsetDb;
    const int64 t = OrGatewayTime(GetClockTime());
    const int64 s = tb->GetMoveStartTime(), e = tb->GetMoveEndTime();
    // Together with the next test this keeps a glide of zero length from dividing by zero: when s
    // equals e, either t <= s holds or the map level stands.
    if (t <= s) {
      level = start;
    } else if (t < e) {
      // The subtraction stays in int64 and the division in double; only the resulting fraction is
      // narrowed to float.
      const float f = float(double(t - s) / double(e - s));
      // A straight line in dB, unlike breakpoint fades, which follow the normalizer's curve.
      level = (1.0f - f) * start + f * level;
    }
  }
  out.SetFloat(level);
}

bool MatrixLevelCallbackRecord::IsTimeVarying(int64 time) const {
  const TrajectoryPlaybackTimeBase* tb = GetTimeBase();
  if (tb == nullptr) return FadingDecibelValueCallbackRecord::IsTimeVarying(time);
  // Also true before the glide starts, so the clock is already followed when the start time comes.
  return HasFadeIn(*tb) && OrGatewayTime(time) < tb->GetMoveEndTime();
}

void MatrixLevelCallbackRecord::ZoneGramChanged() { UpdateValue(); }

}  // namespace orvacommon
