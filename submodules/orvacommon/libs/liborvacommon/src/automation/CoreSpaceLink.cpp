/*
 * Saves, restores, hashes, compares and prints a weighted link, adding target and weight to what
 * CoreDBObject does for the base fields. Saving leaves out a value at its default and restoring
 * puts that default back, so both must use the same constants. The constructor starts from them
 * too.
 */
#include "automation/CoreSpaceLink.h"

#include "automation/ZoneMapRecordFields.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using namespace zonemapfields;

namespace {

const char* const kOwnTextFormat = " targetSpeaker=[%2] weight=[%3]";
constexpr float kDefaultWeight = 1.0f;

}  // namespace

CoreSpaceLink::CoreSpaceLink() : mTargetSpeaker(kNoTarget), mWeight(kDefaultWeight) {}

CoreSpaceLink::~CoreSpaceLink() = default;

status_t CoreSpaceLink::SaveToArchive(zorbel::Message& archive) const {
  status_t result;
  // A weight of 1 writes nothing, 0.5 writes the field.
  if (!(mWeight == kDefaultWeight)) KeepLastError(result, archive.AddFloat(kWeightField, mWeight));  // NaN is kept
  if (mTargetSpeaker != kNoTarget) KeepLastError(result, archive.AddInt32(kTargetField, mTargetSpeaker));
  KeepLastError(result, CoreDBObject::SaveToArchive(archive));
  return result;
}

status_t CoreSpaceLink::SetFromArchive(const zorbel::Message& archive) {
  (void)CoreDBObject::SetFromArchive(archive);
  // A missing field resets the old value: a link to node 7 restored without a target ends at
  // kNoTarget.
  mTargetSpeaker = FindInt32Or(archive, kTargetField, 0, kNoTarget);
  mWeight = FindFloatOr(archive, kWeightField, kDefaultWeight);
  return zorbel::kOK;
}

uint32 CoreSpaceLink::HashCode() const {
  return CoreDBObject::HashCode() + static_cast<uint32>(mTargetSpeaker) + HashFloatField(mWeight);
}

bool CoreSpaceLink::IsEqualTo(const CoreDBObject& other) const {
  const CoreSpaceLink* link = dynamic_cast<const CoreSpaceLink*>(&other);
  if ((link == nullptr) || !CoreDBObject::IsEqualTo(other)) return false;
  // A NaN weight makes a link unequal even to itself.
  return (mTargetSpeaker == link->mTargetSpeaker) && (mWeight == link->mWeight);
}

String CoreSpaceLink::ToString() const {
  return CoreDBObject::ToString() +
         String(kOwnTextFormat).SubstituteArg(mTargetSpeaker, "%i").SubstituteArg(double(mWeight));
}

}  // namespace orvacommon
