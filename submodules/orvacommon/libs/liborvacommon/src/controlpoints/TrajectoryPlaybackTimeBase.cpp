/*
 * Keeps the timing of one trajectory playback together with an optional timed glide between two
 * points, and answers position and offset queries for a time the caller passes in. The field mIdx
 * has two meanings: while the moving flag is set it is the time at which playback started,
 * otherwise it is the playback offset itself. SetPlayback switches between the two, using the rate
 * already stored, so SetRate has to come first. The object also converts to and from a fixed
 * little-endian byte form.
 */
#include "controlpoints/TrajectoryPlaybackTimeBase.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "support/ByteOrder.h"
#include "support/HashFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// Offsets of the byte form.
constexpr uint32 kOffsetIdx = 0;
// Each offset is the previous one plus that field's width, 8 bytes for times and 4 for the rest:
// cTime at 16 puts the rate at 24. The last field ends at byte 80, which kFlattenedSize must cover
// because Unflatten checks the length against nothing else.
constexpr uint32 kOffsetDur = 8;
constexpr uint32 kOffsetCTime = 16;
constexpr uint32 kOffsetRate = 24;
constexpr uint32 kOffsetPtX = 28;
constexpr uint32 kOffsetPtY = 32;
constexpr uint32 kOffsetTid = 36;
constexpr uint32 kOffsetFlags = 40;
constexpr uint32 kOffsetOdB = 44;
constexpr uint32 kOffsetMoveStartTime = 48;
constexpr uint32 kOffsetMoveEndTime = 56;
constexpr uint32 kOffsetStartPtX = 64;
constexpr uint32 kOffsetStartPtY = 68;
constexpr uint32 kOffsetPosWaitEndTime = 72;

const char* const kTextFormat =
    "TPTB:  tid=%i isMoving=%i isHeld=%i isOnTrajectory=%i idx=%lli dur=%llu cTime=%llu rate=%f pt=%s odB=%f";
const char* const kNoPositionText = "(none)";
const char* const kFixedPositionFormat = "(%f,%f)";
const char* const kMovePositionFormat = "((%f,%f)@%lli -> (%f,%f)@%lli) (posWaitEndTime=%lli)";

constexpr float kDefaultOdB = -1000.0f;
// Marks a missing start point. GetPositionAtTime compares against it exactly and then skips the
// glide.
const zorbel::Point kNoStartPoint(FLT_MAX, FLT_MAX);

// The time fields come from the network: differences wrap instead of overflowing.
int64 WrapSub(int64 a, int64 b) { return static_cast<int64>(static_cast<uint64>(a) - static_cast<uint64>(b)); }

// Truncation toward zero that stays defined for every double: out-of-range products saturate,
// NaN gives 0.
int64 TruncateToInt64(double d) {
  if (std::isnan(d)) return 0;
  // As a double this constant rounds up to 2^63, the first value that no longer fits, so >= is
  // needed to keep the cast below defined.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64>(d);
}

uint32 HashOfPoint(const zorbel::Point& p) {
  // The factor 3 makes the order count, so (1,2) and (2,1) normally hash differently.
  return zorbel::MurmurHash2OfFloat(p.x) + 3 * zorbel::MurmurHash2OfFloat(p.y);
}

String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
String Format(const char* format, ...) {
  char buf[1024];  // room for every field at its widest (FLT_MAX in %f is 46 characters)
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  return String(buf);
}

}  // namespace

TrajectoryPlaybackTimeBase::TrajectoryPlaybackTimeBase() { Reset(); }

TrajectoryPlaybackTimeBase::~TrajectoryPlaybackTimeBase() = default;

void TrajectoryPlaybackTimeBase::Reset() {
  mIdx = kNoTime;
  mDur = kNoTime;
  mCTime = kNoTime;
  mRate = 1.0f;
  mAbsRate = 1.0f;
  mPt = zorbel::Point();
  mTid = -1;
  mFlags = 0;
  mOdB = kDefaultOdB;
  mMoveStartTime = kNoTime;
  mMoveEndTime = kNoTime;
  mStartPt = kNoStartPoint;
  // Zero rather than kNoTime, because GetElapsedPlaybackTime takes the later of this and now; zero
  // never holds back a non-negative now.
  mPosWaitEndTime = 0;
}

void TrajectoryPlaybackTimeBase::SetRate(float rate) {
  mRate = rate;
  // mAbsRate is a cached copy that the elapsed time is scaled by, so mRate must not be changed
  // without it.
  mAbsRate = std::fabs(rate);
}

void TrajectoryPlaybackTimeBase::SetPosition(const zorbel::Point& position) {
  mPt = position;
  mStartPt = position;
  // Without an end time IsMoveEvaluable is false, which cancels a running glide, and
  // GetPositionAtTime then returns its target at once.
  mMoveStartTime = kNoTime;
  mMoveEndTime = kNoTime;
  mPosWaitEndTime = 0;
  mFlags |= kFlagHasPosition;
}

// ---- Time queries ------------------------------------------------------------------------------

bool TrajectoryPlaybackTimeBase::IsMoveEvaluable() const {
  // A NaN level fails the first test. The times are compared unsigned, so a negative time counts
  // as very late. Equal start and end times are allowed.
  return (mOdB <= kMoveEvaluableLevel) && (mMoveEndTime != kNoTime) &&
         (static_cast<uint64>(mMoveStartTime) <= static_cast<uint64>(mMoveEndTime));
}

status_t TrajectoryPlaybackTimeBase::GetPosition(zorbel::Point& out) const {
  // Without a position the output stays untouched. Otherwise the stored point is returned as it
  // is, with no glide applied.
  if (!HasPosition()) return zorbel::kDataNotFound;
  out = mPt;
  return zorbel::kOK;
}

zorbel::Point& TrajectoryPlaybackTimeBase::GetPositionAtTime(zorbel::Point& out, const zorbel::Point& target,
                                                             int64 now) const {
  // A level above the suppression threshold (or NaN) means the glide is not shown.
  if (!IsMoveEvaluable() || (mStartPt == kNoStartPoint) || !(mOdB > kMoveSuppressedLevel)) {
    out = target;
    return out;
  }
  const uint64 n = static_cast<uint64>(now);
  const uint64 start = static_cast<uint64>(mMoveStartTime);
  const uint64 end = static_cast<uint64>(mMoveEndTime);
  if (n <= start) {
    out = mStartPt;
  } else if (n >= end) {
    out = target;
  } else {
    // Here start < now < end holds, so neither difference wraps and the divisor is not zero, even
    // though start may equal end elsewhere. With start 1000, end 3000 and now 1500, t is 0.25: a
    // glide from x = 0 to x = 8 gives 0.25 * 8 + 0.75 * 0 = 2.
    const double t = static_cast<double>(n - start) / static_cast<double>(end - start);
    const float a = static_cast<float>(t);
    const float b = static_cast<float>(1.0 - t);
    out = zorbel::Point(a * target.x + b * mStartPt.x, a * target.y + b * mStartPt.y);
  }
  return out;
}

uint64 TrajectoryPlaybackTimeBase::GetRemainingMoveTime(int64 now) const {
  if (!IsMoveEvaluable()) return 0;
  const uint64 n = static_cast<uint64>(now);
  const uint64 start = static_cast<uint64>(mMoveStartTime);
  const uint64 end = static_cast<uint64>(mMoveEndTime);
  // Before the glide begins this is its full length, not the time until its end: for 1000 to 3000,
  // now = 500 gives 2000 and now = 2500 gives 500.
  if (n <= start) return end - start;
  if (n < end) return end - n;
  return 0;
}

int64 TrajectoryPlaybackTimeBase::GetTimeUntilMoveStart(int64 now) const {
  if (!IsMoveEvaluable()) return 0;
  // The wait runs to the glide's own start time when the level is at or below the suppression
  // threshold or a position is set; otherwise it runs to mIdx.
  if ((mOdB <= kMoveSuppressedLevel) || HasPosition()) {
    const uint64 n = static_cast<uint64>(now);
    const uint64 start = static_cast<uint64>(mMoveStartTime);
    return (n > start) ? 0 : static_cast<int64>(start - n);
  }
  // Without a fixed position the point starts with the playback.
  return (now > mIdx) ? 0 : WrapSub(mIdx, now);
}

int64 TrajectoryPlaybackTimeBase::GetElapsedPlaybackTime(int64 now) const {
  if (!IsMoving()) return mIdx;
  // Until mPosWaitEndTime has passed, that time stands in for now, so the offset holds still
  // during the wait. The magnitude of the rate scales the result; direction is left to
  // GetPlaybackOffset. With mIdx 1000, now 5000 and rate 0.5 the offset is 2000, and a mDur of
  // 1500 caps it at 1499.
  int64 e = WrapSub((now > mPosWaitEndTime) ? now : mPosWaitEndTime, mIdx);
  // Rate 1 skips the detour through double, which would lose precision above 2^53. A NaN rate does
  // take it and gives 0.
  if (!(mAbsRate == 1.0f)) e = TruncateToInt64(static_cast<double>(mAbsRate) * static_cast<double>(e));
  if (e < 0) return 0;
  const int64 last = WrapSub(mDur, 1);
  return (e < last) ? e : last;
}

int64 TrajectoryPlaybackTimeBase::GetPlaybackOffset(int64 now, uint64 loopLength) const {
  const int64 off = GetElapsedPlaybackTime(now);
  // A negative rate counts back from the loop's end: with a length of 1000, offset 300 becomes 700
  // and offset 0 becomes 1000. The subtraction is unsigned so that it wraps instead of
  // overflowing.
  const int64 v = (mRate < 0.0f) ? static_cast<int64>(loopLength - static_cast<uint64>(off)) : off;
  if ((v >= 0) || (loopLength == 0)) return v;
  // Wrap upwards into 1 .. loopLength.
  const uint64 magnitude = uint64(0) - static_cast<uint64>(v);
  // For v = -2500 and length 1000, 2500 / 1000 + 1 is 3, and 3000 - 2500 gives 500. An exact
  // multiple such as -1000 lands on 1000, not 0. A zero length has already returned above, so the
  // division is defined.
  return static_cast<int64>((magnitude / loopLength + 1) * loopLength + static_cast<uint64>(v));
}

void TrajectoryPlaybackTimeBase::SetPlayback(int64 now, float lengthFactor, int64 length, const uint32& options) {
  const bool wasMoving = IsMoving();
  // Taken before mIdx, mDur and the moving flag change, since it depends on all three. A time base
  // that is already moving starts over from 0, while a stopped one goes on from its stored offset.
  const int64 cur = GetElapsedPlaybackTime(now);
  int64 keep = wasMoving ? 0 : cur;
  // Compares with the old duration; the new one is only set further down.
  if (((options & kPlaybackRestartPastEnd) != 0) && (keep >= mDur)) keep = 0;

  if (mAbsRate == 0.0f) {
    // A zero rate freezes: a moving time base stops at the offset it has reached.
    if (wasMoving) {
      mIdx = cur;
      mFlags &= ~kFlagIsMoving;
    }
    return;
  }

  mFlags |= kFlagIsMoving;
  // Back-dates the start so that the scaled elapsed time comes out at the kept offset. With keep
  // 3000, rate 2 and now 10000, mIdx becomes 10000 - 1500 = 8500, and (10000 - 8500) * 2 is 3000
  // again.
  if (mAbsRate != 1.0f) keep = TruncateToInt64(static_cast<double>(keep) / static_cast<double>(mAbsRate));
  mIdx = WrapSub(now, keep);
  // Resuming partway keeps the existing duration unless the caller asks for a new one; a start
  // from offset 0 sets it regardless.
  if (((options & kPlaybackSetDuration) == 0) && (mIdx != now)) return;

  if ((lengthFactor < 0.0f) || std::isnan(lengthFactor)) {
    mDur = kNoTime;
  } else if (lengthFactor == 1.0f) {
    // Copied directly, because a long length would lose low digits as a double.
    mDur = length;
  } else {
    mDur = TruncateToInt64(static_cast<double>(lengthFactor) * static_cast<double>(length));
  }

  // Extends a duration that the offset held before this call has already passed. With length 1000,
  // mDur 500 and cur 2300, the whole lengths are 2000 and the new duration is 2500; with cur 2700
  // that would fall short, so 2700 is used. The length test also guards the division.
  if (((options & kPlaybackStretchDuration) != 0) && (mDur != kNoTime) && (cur != kNoTime) && (length != 0) &&
      (cur > mDur)) {
    const uint64 wholeLengths = (static_cast<uint64>(cur) / static_cast<uint64>(length)) * static_cast<uint64>(length);
    const int64 stretched = static_cast<int64>(wholeLengths + static_cast<uint64>(mDur));
    mDur = (cur > stretched) ? cur : stretched;
  }
}

// ---- Comparison and text -----------------------------------------------------------------------

bool TrajectoryPlaybackTimeBase::operator==(const TrajectoryPlaybackTimeBase& o) const {
  // mAbsRate is left out because it follows from mRate. Floats are compared exactly, so an object
  // with a NaN rate or level does not even equal itself.
  return (mIdx == o.mIdx) && (mDur == o.mDur) && (mCTime == o.mCTime) && (mRate == o.mRate) && (mPt == o.mPt) &&
         (mTid == o.mTid) && (mFlags == o.mFlags) && (mOdB == o.mOdB) && (mMoveStartTime == o.mMoveStartTime) &&
         (mMoveEndTime == o.mMoveEndTime) && (mStartPt == o.mStartPt) && (mPosWaitEndTime == o.mPosWaitEndTime);
}

uint32 TrajectoryPlaybackTimeBase::HashCode() const {
  using zorbel::MurmurHash2OfFloat;
  using zorbel::MurmurHash2OfInt64;
  // A field hashed here must also be compared by operator==, or equal objects could hash
  // differently. A plain sum ignores order, so swapping mIdx and mDur gives the same hash, which
  // costs only a collision.
  return MurmurHash2OfInt64(mIdx) + MurmurHash2OfInt64(mDur) + MurmurHash2OfInt64(mCTime) +
         MurmurHash2OfInt64(mMoveStartTime) + MurmurHash2OfInt64(mMoveEndTime) + MurmurHash2OfInt64(mPosWaitEndTime) +
         MurmurHash2OfFloat(mRate) + MurmurHash2OfFloat(mOdB) + HashOfPoint(mStartPt) + HashOfPoint(mPt) +
         static_cast<uint32>(mTid) + mFlags;
}

String TrajectoryPlaybackTimeBase::ToString() const {
  String position;
  if (!HasPosition()) {
    position = kNoPositionText;
  } else if (mMoveEndTime == kNoTime) {
    position = Format(kFixedPositionFormat, static_cast<double>(mPt.x), static_cast<double>(mPt.y));
  } else {
    position = Format(kMovePositionFormat, static_cast<double>(mStartPt.x), static_cast<double>(mStartPt.y),
                      static_cast<long long>(mMoveStartTime), static_cast<double>(mPt.x),
                      static_cast<double>(mPt.y), static_cast<long long>(mMoveEndTime),
                      static_cast<long long>(mPosWaitEndTime));
  }
  // The duration and cTime print as unsigned, so a stored -1 shows as 18446744073709551615.
  return Format(kTextFormat, static_cast<int>(mTid), IsMoving() ? 1 : 0, IsHeld() ? 1 : 0, IsOnTrajectory() ? 1 : 0,
                static_cast<long long>(mIdx), static_cast<unsigned long long>(mDur),
                static_cast<unsigned long long>(mCTime), static_cast<double>(mRate), position.GetChars(),
                static_cast<double>(mOdB));
}

void TrajectoryPlaybackTimeBase::PrintToStream() const { printf("%s\n", ToString().GetChars()); }

// ---- Byte form ---------------------------------------------------------------------------------

bool TrajectoryPlaybackTimeBase::IsFixedSize() const { return true; }

uint32 TrajectoryPlaybackTimeBase::TypeCode() const { return kTypeCode; }

uint32 TrajectoryPlaybackTimeBase::FlattenedSize() const { return kFlattenedSize; }

// Floats travel as their bit patterns, so the kNoStartPoint marker survives exactly. The caller
// must supply room for the whole fixed size, as nothing is checked here.
void TrajectoryPlaybackTimeBase::Flatten(uint8* buffer) const {
  zorbel::WriteLittleEndian64(buffer + kOffsetIdx, static_cast<uint64>(mIdx));
  zorbel::WriteLittleEndian64(buffer + kOffsetDur, static_cast<uint64>(mDur));
  zorbel::WriteLittleEndian64(buffer + kOffsetCTime, static_cast<uint64>(mCTime));
  zorbel::WriteLittleEndian32(buffer + kOffsetRate, zorbel::FloatBits(mRate));
  zorbel::WriteLittleEndian32(buffer + kOffsetPtX, zorbel::FloatBits(mPt.x));
  zorbel::WriteLittleEndian32(buffer + kOffsetPtY, zorbel::FloatBits(mPt.y));
  zorbel::WriteLittleEndian32(buffer + kOffsetTid, static_cast<uint32>(mTid));
  zorbel::WriteLittleEndian32(buffer + kOffsetFlags, mFlags);
  zorbel::WriteLittleEndian32(buffer + kOffsetOdB, zorbel::FloatBits(mOdB));
  zorbel::WriteLittleEndian64(buffer + kOffsetMoveStartTime, static_cast<uint64>(mMoveStartTime));
  zorbel::WriteLittleEndian64(buffer + kOffsetMoveEndTime, static_cast<uint64>(mMoveEndTime));
  zorbel::WriteLittleEndian32(buffer + kOffsetStartPtX, zorbel::FloatBits(mStartPt.x));
  zorbel::WriteLittleEndian32(buffer + kOffsetStartPtY, zorbel::FloatBits(mStartPt.y));
  zorbel::WriteLittleEndian64(buffer + kOffsetPosWaitEndTime, static_cast<uint64>(mPosWaitEndTime));
}

status_t TrajectoryPlaybackTimeBase::Unflatten(const uint8* buffer, uint32 numBytes) {
  // Checked before the first field is written, so short input leaves the object unchanged. Longer
  // input is accepted and its extra bytes are ignored.
  if (numBytes < kFlattenedSize) return zorbel::kBadData;
  mIdx = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetIdx));
  mDur = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetDur));
  mCTime = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetCTime));
  // Goes through SetRate because the byte form does not carry mAbsRate.
  SetRate(zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetRate)));
  mPt = zorbel::Point(zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetPtX)),
                      zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetPtY)));
  mTid = static_cast<int32>(zorbel::ReadLittleEndian32(buffer + kOffsetTid));
  // Flag bits outside kAllFlags are dropped, so unknown ones from the sender do not enter
  // comparison or hash.
  mFlags = zorbel::ReadLittleEndian32(buffer + kOffsetFlags) & kAllFlags;
  mOdB = zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetOdB));
  mMoveStartTime = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetMoveStartTime));
  mMoveEndTime = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetMoveEndTime));
  mStartPt = zorbel::Point(zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetStartPtX)),
                           zorbel::FloatFromBits(zorbel::ReadLittleEndian32(buffer + kOffsetStartPtY)));
  mPosWaitEndTime = static_cast<int64>(zorbel::ReadLittleEndian64(buffer + kOffsetPosWaitEndTime));
  return zorbel::kOK;
}

status_t TrajectoryPlaybackTimeBase::CopyFrom(const zorbel::Flattenable& source) {
  const TrajectoryPlaybackTimeBase* other = dynamic_cast<const TrajectoryPlaybackTimeBase*>(&source);
  // A source of another type is left to the base class; the same type is assigned directly,
  // without a trip through the byte form.
  if (other == nullptr) return zorbel::Flattenable::CopyFrom(source);
  *this = *other;
  return zorbel::kOK;
}

}  // namespace orvacommon
