// orvacommon::EffectiveSoloCallbackRecord: whether a channel or VGroup is audible as far as solo
// is concerned, (Input|Output|VGroup Effective Solo n): true while nothing of its type is soloed
// ((Master T Solo) not true) or it is soloed itself ((T Solo n) true); bool.
//
// Pooled by the record factory (500 spare). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVESOLOCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVESOLOCALLBACKRECORD_H

#include "controlpoints/records/derived/DerivedFromInputsCallbackRecord.h"

namespace orvacommon {

/** The inputs of an effective solo, by index. */
enum ESoloCPs { ESOLO_CP_MASTER_SOLO = 0, ESOLO_CP_SOLO, NUM_ESOLO_CPS };
class _bitchord_tag_class_ESoloCPs_NUM_ESOLO_CPS {};

class EffectiveSoloCallbackRecord
    : public DerivedFromInputsCallbackRecord<zorbel::BitChord<NUM_ESOLO_CPS, _bitchord_tag_class_ESoloCPs_NUM_ESOLO_CPS>> {
 public:
  EffectiveSoloCallbackRecord();
  ~EffectiveSoloCallbackRecord() override;

  /** Subscribes (Master T Solo) and (T Solo n). */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** bool: false only while a solo is on and this one is not soloed. */
  void ComputeValue(ControlPointValue& out) override;
};

}  // namespace orvacommon

#endif
