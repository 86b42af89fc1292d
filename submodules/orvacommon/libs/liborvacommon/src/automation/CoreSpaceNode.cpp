/*
 * Turns a zone map node into an archive Message and back, and compares, hashes and prints it. Each
 * of these operations leaves the base record's part to CoreDBObject and adds the node's own
 * position, type, output category, output and attenuation. Saving leaves out a field that is at
 * its default and restoring fills the gap with the same default, so the two must change together.
 * A new field also has to join the hash, the comparison and the text.
 */
#include "automation/CoreSpaceNode.h"

#include "automation/ZoneMapRecordFields.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using namespace zonemapfields;

namespace {

const char* const kOwnTextFormat = " pos=[%1,%2] type=[%3] ocat=[%4] output=[%5] attenuation=[%6]";
const char* const kOutputCategoryWord = "Output";
const char* const kAuxCategoryWord = "Aux";

}  // namespace

CoreSpaceNode::CoreSpaceNode()
    : mType(kDefaultType), mOutputCategory(kOutputCategoryOutput), mOutput(kNoOutput), mAttenuation(0.0f) {}

CoreSpaceNode::~CoreSpaceNode() = default;

// Nothing returns early: after a failed add the remaining fields and the base part are still
// attempted, and KeepLastError gathers the outcomes in result.
status_t CoreSpaceNode::SaveToArchive(zorbel::Message& archive) const {
  status_t result;
  if (mOutput != kNoOutput) KeepLastError(result, archive.AddInt16(kOutputField, static_cast<int16>(mOutput)));
  if (mOutputCategory != kOutputCategoryOutput)
    KeepLastError(result, archive.AddInt16(kOutputCategoryField, static_cast<int16>(mOutputCategory)));
  if (mType != kDefaultType) KeepLastError(result, archive.AddInt32(kTypeField, mType));
  // Written as "not equal to 0" so that a NaN coordinate or attenuation is kept, and -0.0 is not.
  if (!(mPosition.x == 0.0f) || !(mPosition.y == 0.0f))
    KeepLastError(result, archive.AddPoint(kPositionField, mPosition));
  if (!(mAttenuation == 0.0f)) KeepLastError(result, archive.AddFloat(kAttenuationField, mAttenuation));
  KeepLastError(result, CoreDBObject::SaveToArchive(archive));
  return result;
}

status_t CoreSpaceNode::SetFromArchive(const zorbel::Message& archive) {
  (void)CoreDBObject::SetFromArchive(archive);  // a foreign what code keeps the base fields only
  mAttenuation = FindFloatOr(archive, kAttenuationField, 0.0f);
  mPosition = FindPointOr(archive, kPositionField, zorbel::Point());
  mType = FindInt32Or(archive, kTypeField, 0, kDefaultType);
  mOutputCategory = static_cast<zorbel::uint16>(
      FindInt16Or(archive, kOutputCategoryField, static_cast<int16>(kOutputCategoryOutput)));
  // The item is signed, so kNoOutput (65535) is handed over as -1 and the outer cast turns -1 back
  // into 65535.
  mOutput = static_cast<zorbel::uint16>(FindInt16Or(archive, kOutputField, static_cast<int16>(kNoOutput)));
  return zorbel::kOK;
}

// The terms are summed and wrap at 32 bits. The y hash counts three times so that swapping x and y
// normally changes the result. An output of 65535 adds -1, which is 4294967295 here.
uint32 CoreSpaceNode::HashCode() const {
  // The 16-bit fields count as signed numbers.
  return HashFloatField(mPosition.x) + 3 * HashFloatField(mPosition.y) + static_cast<uint32>(mType) +
         static_cast<uint32>(int32(static_cast<int16>(mOutputCategory))) +
         static_cast<uint32>(int32(static_cast<int16>(mOutput))) + CoreDBObject::HashCode() + HashFloatField(mAttenuation);
}

bool CoreSpaceNode::IsEqualTo(const CoreDBObject& other) const {
  const CoreSpaceNode* node = dynamic_cast<const CoreSpaceNode*>(&other);
  if ((node == nullptr) || !CoreDBObject::IsEqualTo(other)) return false;
  // A node compared with itself ends here, so it can be equal even with a NaN coordinate, which
  // the float comparisons below would reject.
  if (node == this) return true;
  // The attenuation takes part, as it does in the hash, the archive and the text: two nodes that
  // differ only there drive their outputs differently.
  return (mPosition.x == node->mPosition.x) && (mPosition.y == node->mPosition.y) && (mType == node->mType) &&
         (mOutputCategory == node->mOutputCategory) && (mOutput == node->mOutput) &&
         (mAttenuation == node->mAttenuation);
}

String CoreSpaceNode::ToString() const {
  const char* category = (mOutputCategory == kOutputCategoryOutput) ? kOutputCategoryWord : kAuxCategoryWord;
  // The calls follow the placeholders %1 to %6, so a new field needs both in the same place.
  // Output 65535 prints as -1.
  const String own = String(kOwnTextFormat)
                         .SubstituteArg(double(mPosition.x))
                         .SubstituteArg(double(mPosition.y))
                         .SubstituteArg(mType, "%i")
                         .SubstituteArg(category)
                         .SubstituteArg(GetSignedOutput(), "%i")
                         .SubstituteArg(double(mAttenuation));
  return CoreDBObject::ToString() + own;
}

}  // namespace orvacommon
