// orvacommon::TrajectoryPlaybackTimeBase: where a matrix-row point is and how it moves (playing a
// trajectory, held at a fixed position, or gliding from one position to another between two
// instants), the payload of control point values of type 12.
//
// Whoever holds a time base can compute the playback offset and the position for any instant of
// the system's common time base (64-bit nanoseconds, "now" in the queries), so a moving point
// needs no further messages while it moves.
//
// Flattenable (type code 'TpTb', always 80 bytes, little-endian) and reference-counted. A producer
// fills a time base of its own and passes it through GetTrajectoryPlaybackTimeBaseFromPool, which
// hands out one shared, pooled object per distinct state; shared objects are read-only and carry
// no lock (reference counts are atomic).
//
//   TrajectoryPlaybackTimeBase tb;
//   tb.SetPosition(zorbel::Point(1.0f, 2.0f));
//   ConstTrajectoryPlaybackTimeBaseRef shared = GetTrajectoryPlaybackTimeBaseFromPool(tb);
#ifndef ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASE_H
#define ORVACOMMON_CONTROLPOINTS_TRAJECTORYPLAYBACKTIMEBASE_H

#include <cfloat>
#include <cstdint>

#include "controlpoints/ControlPointValue.h"
#include "message/Point.h"
#include "support/ZorbelSupport.h"
#include "util/FlatCountable.h"
#include "util/String.h"

namespace orvacommon {

class TrajectoryPlaybackTimeBase : public zorbel::FlatCountable {
 public:
  /** The type code of the byte form. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("TpTb");
  /** The size of the byte form. */
  static constexpr zorbel::uint32 kFlattenedSize = 80;

  /** Flag bits. */
  static constexpr zorbel::uint32 kFlagIsMoving = 1u << 0;        // playback advances with time
  static constexpr zorbel::uint32 kFlagIsHeld = 1u << 1;
  static constexpr zorbel::uint32 kFlagIsOnTrajectory = 1u << 2;
  static constexpr zorbel::uint32 kFlagHasPosition = 1u << 3;     // the point is valid
  static constexpr zorbel::uint32 kAllFlags = 0x0F;

  /** SetPlayback option bits. */
  static constexpr zorbel::uint32 kPlaybackSetDuration = 1u << 0;      // recompute the duration always
  static constexpr zorbel::uint32 kPlaybackRestartPastEnd = 1u << 1;   // an offset at or past the end restarts at 0
  static constexpr zorbel::uint32 kPlaybackStretchDuration = 1u << 2;  // stretch by whole lengths to cover the offset

  /** "None" of the 64-bit instants and of the duration (unbounded). */
  static constexpr zorbel::int64 kNoTime = INT64_MAX;
  /** Levels at or below this let moves be evaluated. */
  static constexpr float kMoveEvaluableLevel = -1000.0f;
  /** Levels at or below this hold the target even during an evaluable move. */
  static constexpr float kMoveSuppressedLevel = -1100.0f;

  /** Every field at its default: not moving, no position, no trajectory, rate 1. */
  TrajectoryPlaybackTimeBase();
  /** Copies every field, absRate included. */
  TrajectoryPlaybackTimeBase(const TrajectoryPlaybackTimeBase& other) = default;
  TrajectoryPlaybackTimeBase& operator=(const TrajectoryPlaybackTimeBase& other) = default;
  ~TrajectoryPlaybackTimeBase() override;

  /** Every field back to its default. */
  void Reset();

  // ---- Fields ---------------------------------------------------------------------------------

  /** While moving: the instant at which offset 0 is passed at the current rate; while not moving:
   *  the frozen playback offset. */
  zorbel::int64 GetIdx() const { return mIdx; }
  void SetIdx(zorbel::int64 idx) { mIdx = idx; }
  /** Playback duration (offsets 0 .. dur - 1); kNoTime means unbounded. */
  zorbel::int64 GetDuration() const { return mDur; }
  void SetDuration(zorbel::int64 dur) { mDur = dur; }
  /** The instant the producer made the time base; carried, not interpreted here. */
  zorbel::int64 GetCreationTime() const { return mCTime; }
  void SetCreationTime(zorbel::int64 cTime) { mCTime = cTime; }
  /** Playback rate; negative plays backwards. SetRate also sets the absolute rate to |rate|. */
  float GetRate() const { return mRate; }
  void SetRate(float rate);
  /** The absolute rate kept beside the rate (normally |rate|; the queries scale by it). */
  float GetAbsRate() const { return mAbsRate; }
  void SetAbsRate(float absRate) { mAbsRate = absRate; }
  /** Id of the trajectory played; -1 none. */
  zorbel::int32 GetTrajectoryId() const { return mTid; }
  void SetTrajectoryId(zorbel::int32 tid) { mTid = tid; }
  zorbel::uint32 GetFlags() const { return mFlags; }
  void SetFlags(zorbel::uint32 flags) { mFlags = flags; }
  bool IsMoving() const { return (mFlags & kFlagIsMoving) != 0; }
  bool IsHeld() const { return (mFlags & kFlagIsHeld) != 0; }
  bool IsOnTrajectory() const { return (mFlags & kFlagIsOnTrajectory) != 0; }
  bool HasPosition() const { return (mFlags & kFlagHasPosition) != 0; }
  /** A level in dB carried with the state; -1000 or less lets moves be evaluated. */
  float GetOdB() const { return mOdB; }
  void SetOdB(float odB) { mOdB = odB; }
  /** The fixed position or the target of a move, whether valid or not (see HasPosition). */
  const zorbel::Point& GetPoint() const { return mPt; }
  void SetPoint(const zorbel::Point& pt) { mPt = pt; }
  /** The move: from the start point at the start instant to the point at the end instant.
   *  kNoTime means none; a start point of (FLT_MAX, FLT_MAX) means none. */
  zorbel::int64 GetMoveStartTime() const { return mMoveStartTime; }
  void SetMoveStartTime(zorbel::int64 t) { mMoveStartTime = t; }
  zorbel::int64 GetMoveEndTime() const { return mMoveEndTime; }
  void SetMoveEndTime(zorbel::int64 t) { mMoveEndTime = t; }
  const zorbel::Point& GetStartPoint() const { return mStartPt; }
  void SetStartPoint(const zorbel::Point& pt) { mStartPt = pt; }
  /** Playback time does not advance before this instant. */
  zorbel::int64 GetPosWaitEndTime() const { return mPosWaitEndTime; }
  void SetPosWaitEndTime(zorbel::int64 t) { mPosWaitEndTime = t; }

  /** A fixed position: point and start point set to it, no move, no wait; the position flag set. */
  void SetPosition(const zorbel::Point& position);

  /** Re-bases the playback at now: a stopped time base starts moving from its frozen offset, a
   *  moving one restarts at offset 0; the duration becomes lengthFactor × length (unbounded for a
   *  negative or NaN factor) when options has kPlaybackSetDuration or the reference time equals
   *  now. Never changes the rate, the point, the move or the wait; set the rate first. */
  void SetPlayback(zorbel::int64 now, float lengthFactor, zorbel::int64 length, const zorbel::uint32& options);

  // ---- Queries --------------------------------------------------------------------------------

  /** The fixed position; kDataNotFound when the position flag is clear. */
  zorbel::status_t GetPosition(zorbel::Point& out) const;
  /** The position at now of a point whose current (unmoved) position is target; also returns out. */
  zorbel::Point& GetPositionAtTime(zorbel::Point& out, const zorbel::Point& target, zorbel::int64 now) const;
  /** Time left until the move ends; 0 without an evaluable move. */
  zorbel::uint64 GetRemainingMoveTime(zorbel::int64 now) const;
  /** Time left until the move (or, without a fixed position, the playback) starts; never negative. */
  zorbel::int64 GetTimeUntilMoveStart(zorbel::int64 now) const;
  /** Playback offset reached at now, 0 .. dur - 1; the frozen offset when not moving. */
  zorbel::int64 GetElapsedPlaybackTime(zorbel::int64 now) const;
  /** The playback offset at now within a loop of loopLength (0: no loop), counted backwards from
   *  the loop's end when the rate is negative. */
  zorbel::int64 GetPlaybackOffset(zorbel::int64 now, zorbel::uint64 loopLength) const;

  // ---- Comparison, text -----------------------------------------------------------------------

  /** Every field but absRate; floats by float equality (NaN never matches). */
  bool operator==(const TrajectoryPlaybackTimeBase& o) const;
  bool operator!=(const TrajectoryPlaybackTimeBase& o) const { return !(*this == o); }
  /** In step with operator== (0.0 and -0.0 hash alike). */
  zorbel::uint32 HashCode() const;

  zorbel::String ToString() const;
  /** ToString and a line feed to standard output. */
  void PrintToStream() const;

  // ---- Flattenable ----------------------------------------------------------------------------

  bool IsFixedSize() const override;
  zorbel::uint32 TypeCode() const override;
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override;
  /** kBadData (object unchanged) for fewer than 80 bytes; unknown flag bits are dropped. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;
  /** From another time base: every field; from anything else: through its byte form. */
  zorbel::status_t CopyFrom(const zorbel::Flattenable& source) override;

 private:
  bool IsMoveEvaluable() const;

  zorbel::int64 mIdx;
  zorbel::int64 mDur;
  zorbel::int64 mCTime;
  float mRate;
  float mAbsRate;
  zorbel::Point mPt;
  zorbel::int32 mTid;
  zorbel::uint32 mFlags;
  float mOdB;
  zorbel::int64 mMoveStartTime;
  zorbel::int64 mMoveEndTime;
  zorbel::Point mStartPt;
  zorbel::int64 mPosWaitEndTime;
};

/** A shared, pooled time base equal to source (treat it as read-only); null when memory ran out. */
ConstTrajectoryPlaybackTimeBaseRef GetTrajectoryPlaybackTimeBaseFromPool(const TrajectoryPlaybackTimeBase& source);

}  // namespace orvacommon

#endif
