// orvacommon::CoreSpaceLink: one link of a zone map node to another node, as the system's
// automation database stores it under "default/maps/<map>/nodes/<node>/<index>", with a weight.
// The node the link leaves from is not a field: it is the first number of the link's path.
//
// Archive and restore follow the rules of the zone map records (CoreSpaceNode): a field is written
// only when it differs from its default and a missing one restores as the default.
// Reference-counted, not pooled; changed in place by SetFromArchive only. Message thread only.
#ifndef ORVACOMMON_AUTOMATION_CORESPACELINK_H
#define ORVACOMMON_AUTOMATION_CORESPACELINK_H

#include "controlpoints/CoreDBObject.h"

namespace orvacommon {

class CoreSpaceLink : public CoreDBObject {
 public:
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("dboo");
  /** Archive fields. */
  static constexpr char kTargetField[] = "sl_trg";
  static constexpr char kWeightField[] = "sl_wgt";

  static constexpr zorbel::int32 kNoTarget = -1;

  CoreSpaceLink();
  ~CoreSpaceLink() override;

  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Always succeeds; a Message of another what code still sets the link's own fields. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 GetTypeCode() const override { return kTypeCode; }
  zorbel::uint32 HashCode() const override;
  bool HasModificationInfo() const override { return false; }
  /** Another CoreSpaceLink with equal base fields, target and weight (as floats). */
  bool IsEqualTo(const CoreDBObject& other) const override;
  /** The base text, then " targetSpeaker=[id] weight=[w]". */
  zorbel::String ToString() const override;
  const char* GetClassName() const override { return "CoreSpaceLink"; }

  /** Id of the node the link leads to; kNoTarget: none. */
  zorbel::int32 GetTargetSpeaker() const { return mTargetSpeaker; }
  void SetTargetSpeaker(zorbel::int32 target) { mTargetSpeaker = target; }
  float GetWeight() const { return mWeight; }
  void SetWeight(float weight) { mWeight = weight; }

 private:
  zorbel::int32 mTargetSpeaker;
  float mWeight;
};

/** Records are changed in place by their table's owner, so the tables hold mutable references. */
typedef zorbel::Ref<CoreSpaceLink> CoreSpaceLinkRef;

}  // namespace orvacommon

#endif
