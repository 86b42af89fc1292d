// orvacommon::CoreTrajectoryNode: one node of a trajectory of the connected system's automation
// database, the entry "default/traj/<n>/I<id>": a point of the path, how long the path holds there
// (wait) and how long it takes to move on to the next node (move), the crossfade, spread and level
// the path carries at the node, an optional command text and an optional time-code anchor.
//
// The trajectory watcher builds one from every node Message it receives (SetFromArchive, which
// reads whatever it finds and never fails) and shares it through ConstRef. The archive is also the
// network form: what code 'dbok', fields "d" (crossfade, spread, level), "sp", "cmd", "w", "n", the
// base fields and "p", each left out at its default except "d" and "p". Built and read on the
// message thread; the reference count is atomic.
#ifndef ORVACOMMON_AUTOMATION_CORETRAJECTORYNODE_H
#define ORVACOMMON_AUTOMATION_CORETRAJECTORYNODE_H

#include "controlpoints/CoreDBObject.h"
#include "message/Point.h"

namespace orvacommon {

class CoreTrajectoryNode : public CoreDBObject {
 public:
  /** 'dbok'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("dbok");
  /** The SMPTE position of a node without time-code anchor. */
  static constexpr zorbel::int32 kNoSMPTEPosition = -1;

  /** Position (0, 0), no durations, parameters 0, no command, no anchor. */
  CoreTrajectoryNode();
  ~CoreTrajectoryNode() override;

  /** Fields "d", "sp", "cmd", "w", "n", the base fields, then "p" (the order of the flattened
   *  form). Every field is attempted; the first failure in the order base, "n", "w", "p", "cmd",
   *  "sp", "d" is returned. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The base part first (which refuses a foreign what code and then keeps its fields), then every
   *  node field whatever the base said: an absent, mistyped or short field gives the default of
   *  that item. Always succeeds. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 GetTypeCode() const override { return kTypeCode; }
  /** The base hash plus the hashes of every node field; +0.0 and -0.0 hash alike. */
  zorbel::uint32 HashCode() const override;
  bool HasModificationInfo() const override { return false; }
  /** A node with equal base fields, floats equal as floats (NaN equals nothing), equal durations,
   *  anchor and command. */
  bool IsEqualTo(const CoreDBObject& other) const override;
  /** The base text, then " pos=[x,y] waitDur=[..] moveDur=[..] crossfade=[..] spread=[..]
   *  level=[..dB] cmd=[..] smptePos=[..]" (the anchor unsigned: none prints 4294967295). */
  zorbel::String ToString() const override;
  const char* GetClassName() const override { return "CoreTrajectoryNode"; }

  const zorbel::Point& GetPosition() const { return mPosition; }
  void SetPosition(const zorbel::Point& position) { mPosition = position; }
  /** Nanoseconds the path holds at this node before it moves on. */
  zorbel::int64 GetWaitDuration() const { return mWaitDuration; }
  void SetWaitDuration(zorbel::int64 nanos) { mWaitDuration = nanos; }
  /** Nanoseconds the move to the next node takes. */
  zorbel::int64 GetMoveDuration() const { return mMoveDuration; }
  void SetMoveDuration(zorbel::int64 nanos) { mMoveDuration = nanos; }
  /** Wait plus move: the node's length in the free-running time table (wrapping). */
  zorbel::int64 GetSegmentDuration() const;
  float GetCrossfade() const { return mCrossfade; }
  void SetCrossfade(float crossfade) { mCrossfade = crossfade; }
  float GetSpread() const { return mSpread; }
  void SetSpread(float spread) { mSpread = spread; }
  /** dB. */
  float GetLevel() const { return mLevel; }
  void SetLevel(float level) { mLevel = level; }
  const zorbel::String& GetCommand() const { return mCommand; }
  void SetCommand(const zorbel::String& command) { mCommand = command; }
  /** The time-code anchor: a frame count at 30 frames per second; kNoSMPTEPosition for none. */
  zorbel::int32 GetSMPTEPosition() const { return mSMPTEPosition; }
  void SetSMPTEPosition(zorbel::int32 frames) { mSMPTEPosition = frames; }

 private:
  zorbel::Point mPosition;
  zorbel::int64 mWaitDuration;
  zorbel::int64 mMoveDuration;
  float mCrossfade;
  float mSpread;
  float mLevel;
  zorbel::String mCommand;
  zorbel::int32 mSMPTEPosition;
};

typedef zorbel::ConstRef<CoreTrajectoryNode> ConstCoreTrajectoryNodeRef;

}  // namespace orvacommon

#endif
