/*
 * Stores a trajectory node in an archive Message, restores it, and compares, hashes and prints it.
 * Each of these operations combines the CoreDBObject part with the node's own position, durations,
 * parameters, command and time-code anchor. Saving and restoring share the field names below and
 * the same defaults: what saving leaves out, restoring must set back to the value that was left
 * out. The values may come from the network, so they are taken as found, without range checks.
 */
#include "automation/CoreTrajectoryNode.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kParametersField = "d";  // crossfade, spread, level (dB), one run of three floats
const char* const kSMPTEPositionField = "sp";
const char* const kCommandField = "cmd";
const char* const kWaitDurationField = "w";
const char* const kMoveDurationField = "n";
const char* const kPositionField = "p";

// The command is the network's text: it is put in after the placeholders are filled, so that a
// "%9" inside it stays as it is.
const char* const kTextFormat = " pos=[%1,%2] waitDur=[%3] moveDur=[%4] crossfade=[%5] spread=[%6] level=[%7dB] cmd=[";
// Kept apart from the main format because the command text goes between the two; its numbering
// starts again at %1.
const char* const kTextTailFormat = "] smptePos=[%1]";

// Sizes both the array that is written and the list of targets that is read back. Both must name
// crossfade, spread and level in this order, because the position in the array is the item index
// within the field.
constexpr uint32 kNumParameters = 3;

}  // namespace

CoreTrajectoryNode::CoreTrajectoryNode()
    : mWaitDuration(0), mMoveDuration(0), mCrossfade(0.0f), mSpread(0.0f), mLevel(0.0f),
      mSMPTEPosition(kNoSMPTEPosition) {}

CoreTrajectoryNode::~CoreTrajectoryNode() = default;

// With a wait of 9223372036854775807 and a move of 1 the result is -9223372036854775808, so a
// caller can see a negative length.
int64 CoreTrajectoryNode::GetSegmentDuration() const {
  // The durations come from the network: their sum wraps instead of overflowing.
  return static_cast<int64>(static_cast<uint64>(mWaitDuration) + static_cast<uint64>(mMoveDuration));
}

status_t CoreTrajectoryNode::SaveToArchive(zorbel::Message& archive) const {
  const float parameters[kNumParameters] = {mCrossfade, mSpread, mLevel};
  // Each status has its own constant because the fields are written in one order and their
  // failures are ranked in another. All the adds have run before the return line combines them, so
  // one failure does not keep later fields out.
  const status_t parametersStatus =
      archive.AddData(kParametersField, zorbel::kFloatTypeCode, parameters, sizeof(parameters));
  const status_t smpteStatus =
      (mSMPTEPosition != kNoSMPTEPosition) ? archive.AddInt32(kSMPTEPositionField, mSMPTEPosition) : zorbel::kOK;
  const status_t commandStatus = mCommand.HasChars() ? archive.AddString(kCommandField, mCommand) : zorbel::kOK;
  // Only zero is left out; a negative duration is archived like any other value.
  const status_t waitStatus = (mWaitDuration != 0) ? archive.AddInt64(kWaitDurationField, mWaitDuration) : zorbel::kOK;
  const status_t moveStatus = (mMoveDuration != 0) ? archive.AddInt64(kMoveDurationField, mMoveDuration) : zorbel::kOK;
  const status_t baseStatus = CoreDBObject::SaveToArchive(archive);
  const status_t positionStatus = archive.AddPoint(kPositionField, mPosition);
  // The first failure by this order of preference.
  return baseStatus | moveStatus | waitStatus | positionStatus | commandStatus | smpteStatus | parametersStatus;
}

status_t CoreTrajectoryNode::SetFromArchive(const zorbel::Message& archive) {
  // A refused what code keeps the base fields; the node's own are read all the same.
  (void)CoreDBObject::SetFromArchive(archive);
  // The object may already hold values from an earlier restore, so each failed find has to reset
  // its member, or the old value would survive an update that lacks the field.
  if (archive.FindInt64(kWaitDurationField, 0, mWaitDuration).IsError()) mWaitDuration = 0;
  if (archive.FindInt64(kMoveDurationField, 0, mMoveDuration).IsError()) mMoveDuration = 0;
  if (archive.FindPoint(kPositionField, 0, mPosition).IsError()) mPosition = zorbel::Point();
  float* const parameters[kNumParameters] = {&mCrossfade, &mSpread, &mLevel};
  // Each item falls back on its own: if the field holds just two floats, crossfade and spread take
  // them and only the level becomes 0.
  for (uint32 i = 0; i < kNumParameters; i++)
    if (archive.FindFloat(kParametersField, i, *parameters[i]).IsError()) *parameters[i] = 0.0f;
  if (archive.FindString(kCommandField, 0, mCommand).IsError()) mCommand.Clear();
  // The fallback is -1 rather than 0, because 0 is a real anchor that saving does write.
  if (archive.FindInt32(kSMPTEPositionField, 0, mSMPTEPosition).IsError()) mSMPTEPosition = kNoSMPTEPosition;
  return zorbel::kOK;
}

// A plain sum that wraps at 32 bits, so the order of the terms does not matter. A missing anchor
// adds 4294967295, and the weight of 3 tells y from x.
uint32 CoreTrajectoryNode::HashCode() const {
  return CoreDBObject::HashCode() + static_cast<uint32>(mSMPTEPosition) + HashFloatField(mPosition.x) +
         3 * HashFloatField(mPosition.y) + HashTextField(mCommand) + HashFloatField(mLevel) + HashFloatField(mSpread) +
         HashFloatField(mCrossfade) + HashInt64Field(mMoveDuration) + HashInt64Field(mWaitDuration);
}

bool CoreTrajectoryNode::IsEqualTo(const CoreDBObject& other) const {
  const CoreTrajectoryNode* node = dynamic_cast<const CoreTrajectoryNode*>(&other);
  if ((node == nullptr) || !CoreDBObject::IsEqualTo(other)) return false;
  // There is no shortcut for the same object, so a node that holds a NaN is not equal even to
  // itself.
  return (mPosition.x == node->mPosition.x) && (mPosition.y == node->mPosition.y) &&
         (mCrossfade == node->mCrossfade) && (mSpread == node->mSpread) && (mLevel == node->mLevel) &&
         (mWaitDuration == node->mWaitDuration) && (mMoveDuration == node->mMoveDuration) &&
         (mSMPTEPosition == node->mSMPTEPosition) && (mCommand == node->mCommand);
}

String CoreTrajectoryNode::ToString() const {
  // The durations print unsigned: a wait of -1 appears as 18446744073709551615.
  return CoreDBObject::ToString() + String(kTextFormat)
                                        .SubstituteArg(static_cast<double>(mPosition.x))
                                        .SubstituteArg(static_cast<double>(mPosition.y))
                                        .SubstituteArg(static_cast<uint64>(mWaitDuration), "%llu")
                                        .SubstituteArg(static_cast<uint64>(mMoveDuration), "%llu")
                                        .SubstituteArg(static_cast<double>(mCrossfade))
                                        .SubstituteArg(static_cast<double>(mSpread))
                                        .SubstituteArg(static_cast<double>(mLevel)) +
         BalanceSquareBrackets(mCommand) +
         String(kTextTailFormat).SubstituteArg(static_cast<uint32>(mSMPTEPosition), "%u");
}

}  // namespace orvacommon
