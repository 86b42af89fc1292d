/*
 * Turns a deck's packed time base into a position, and turns position writes back into a time
 * base. Set-up derives the sibling addresses and subscribes to them; their updates are stored and
 * request a recompute, which ComputeValue answers from the stored values and the clock.
 * HandleWrite runs the same arithmetic backwards, so the two must keep the same sign convention.
 */
#include "controlpoints/records/DeckPositionCallbackRecord.h"

#include <cstdint>
#include <cstdio>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "db/FreeReelsUtilityFunctions.h"
#include "syslog/SysLog.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::int64;

namespace {

// (FreeReels Deck <what> u d): the third token says what.
constexpr zorbel::uint32 kWhatTokenPosition = 2;
constexpr zorbel::int32 kTraceLogLevel = 6;
// The largest time a playing deck's time base can carry: 2^63 - 2.
constexpr int64 kLastPlayingTime = INT64_MAX - 1;

ControlPointAddress WithWhat(const ControlPointAddress& address, zorbel::uint16 what) {
  ControlPointAddress result = address;
  result.SetToken(kWhatTokenPosition, what);
  return result;
}

/** duration × fraction, truncated, within the int64 range. */
int64 FractionOf(int64 duration, float fraction) {
  // A duration of 8000000000 with fraction 0.25 gives 2000000000. The range checks come before the
  // cast because converting an out-of-range double or NaN to int64 is undefined.
  const double position = double(duration) * double(fraction);
  if (!(position > -9.2e18)) return (position > 0) ? INT64_MAX : 0;  // also NaN: the start
  if (position >= 9.2e18) return INT64_MAX;
  return int64(position);
}

}  // namespace

DeckPositionCallbackRecord::DeckPositionCallbackRecord() : mIsPercent(false), mDeckDuration(INT64_MAX) {}

DeckPositionCallbackRecord::~DeckPositionCallbackRecord() = default;

void DeckPositionCallbackRecord::Reset() {
  TimeBasedSyntheticCallbackRecord::Reset();
  // The duration and the percent flag are not cleared here; SetupCallback assigns both again
  // before a reused record subscribes.
  mDeckTimeBase = ControlPointValue();
}

void DeckPositionCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                               const ControlPointAddress& address) {
  TimeBasedSyntheticCallbackRecord::SetupCallback(gateway, address);
  // The addresses and the flag are set before subscribing, because ControlPointValueUpdated
  // compares incoming updates against them.
  mTimeBaseAddress = WithWhat(address, CPK_TimeBase);
  mDurationAddress = WithWhat(address, CPK_Duration);
  mIsPercent = (address.GetToken(kWhatTokenPosition) == CPK_PositionPercent);
  mDeckDuration = INT64_MAX;
  if (mIsPercent) (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mDurationAddress), this);
  (void)GetGateway()->AddMixerSubscription(SingleAddressSet(mTimeBaseAddress), this);
}

void DeckPositionCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                          const ControlPointValue& value) {
  if (address == mTimeBaseAddress) {
    mDeckTimeBase = value;
    RequestRecompute();
    if (zorbel::GetMaxLogLevel() >= kTraceLogLevel) {
      printf(kTimeBaseTraceText, address.ToString(true).GetChars(), value.ToString().GetChars());
    }
  } else if (mIsPercent && (address == mDurationAddress)) {
    // An update without an int64 puts the duration back to unknown, so the percent record reads 0
    // again.
    mDeckDuration = value.GetInt64(INT64_MAX);
    RequestRecompute();
  } else {
    TimeBasedSyntheticCallbackRecord::ControlPointValueUpdated(address, value);  // the clock
  }
}

// A missing time base reads as 0 here, hence not varying, whereas ComputeValue and HandleWrite
// read it as INT64_MAX, meaning unknown.
bool DeckPositionCallbackRecord::IsTimeVarying(int64 /*time*/) const { return mDeckTimeBase.GetInt64(0) > 0; }

void DeckPositionCallbackRecord::ComputeValue(ControlPointValue& out) {
  const int64 now = GetClockTime();
  int64 time = 0;
  bool flag = false;
  UnpackTimeAndFlag(mDeckTimeBase.GetInt64(INT64_MAX), time, flag);
  out = ControlPointValue();
  if (time > 0) {
    // With now at 12 s and a time base of 7 s the position is 5 s. An unknown time base leaves the
    // value unset.
    if (time != INT64_MAX) out.SetInt64(SaturatingSubtract(now, time));
  } else {
    out.SetInt64(-time);
  }
  if (zorbel::GetMaxLogLevel() >= kTraceLogLevel) {
    printf(kComputeTraceText, static_cast<long long>(now), static_cast<long long>(time), out.ToString().GetChars());
  }
  if (mIsPercent) {
    const bool known = (mDeckDuration != 0) && (mDeckDuration != INT64_MAX);
    // Reads the nanoseconds still held in out before replacing them: 2 s of an 8 s deck gives
    // 0.25. An unset position counts as 0.
    out.SetFloat(known ? float(double(out.GetInt64(0)) / double(mDeckDuration)) : 0.0f);
  }
}

bool DeckPositionCallbackRecord::HandleWrite(const ControlPointValue& value) {
  int64 position = 0;
  if (mIsPercent) {
    // Without a known duration a fraction cannot be converted, so the seek goes to the start.
    position = (mDeckDuration != INT64_MAX) ? FractionOf(mDeckDuration, value.GetFloat(0.0f)) : 0;
  } else {
    position = value.GetInt64(INT64_MAX);
  }
  if (position < 0) position = 0;

  const int64 now = GetGateway()->GetSystemTimeBaseNanos();
  int64 time = 0;
  bool flag = false;
  UnpackTimeAndFlag(mDeckTimeBase.GetInt64(INT64_MAX), time, flag);
  const bool playing = (time >= 1) && (time <= kLastPlayingTime);
  // Playing, a seek to 3 s at system time 10 s stores 7 s, which reads as 3 s now and 5 s two
  // seconds later. Standing, it stores -3 s, which ComputeValue negates back.
  const int64 newTime = playing ? SaturatingSubtract(now, position) : -position;

  // Stored locally as well as sent, so a following write already works from the new time base.
  mDeckTimeBase.SetInt64(PackTimeAndFlag(newTime, flag));
  zorbel::uint32 flags = 0;
  (void)GetGateway()->SetControlPointValues(SingleAddressSet(mTimeBaseAddress), SingleValueSet(mDeckTimeBase), this,
                                            flags);
  return false;
}

}  // namespace orvacommon
