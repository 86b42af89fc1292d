// orvacommon::EffectiveDelayCallbackRecord: the delay really applied to a channel,
// (Input|Output Effective Delay n), from (T Delay n), (T Delay Trim n) and their bypass switches
// (T Delay Bypass n), (T Delay Trim Bypass n): 0 while the delay is bypassed; the delay itself
// while the trim is bypassed; otherwise delay plus trim, kept between 0 and the largest delay the
// delay's normalizer allows. int64, in the unit of the delay control points.
//
// Pooled by the record factory (500 spare). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVEDELAYCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_EFFECTIVEDELAYCALLBACKRECORD_H

#include "controlpoints/records/derived/DerivedFromInputsCallbackRecord.h"

namespace orvacommon {

/** The inputs of an effective delay, by index. */
enum EDelayCPs { EDELAY_CP_DELAY = 0, EDELAY_CP_DELAY_BYPASS, EDELAY_CP_TRIM, EDELAY_CP_TRIM_BYPASS, NUM_EDELAY_CPS };
class _bitchord_tag_class_EDelayCPs_NUM_EDELAY_CPS {};

class EffectiveDelayCallbackRecord
    : public DerivedFromInputsCallbackRecord<zorbel::BitChord<NUM_EDELAY_CPS, _bitchord_tag_class_EDelayCPs_NUM_EDELAY_CPS>> {
 public:
  EffectiveDelayCallbackRecord();
  ~EffectiveDelayCallbackRecord() override;

  /** Takes the largest delay from the delay's normalizer (0 without one) and subscribes the four
   *  inputs. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** int64. */
  void ComputeValue(ControlPointValue& out) override;

  /** The raw delay at the normalized position 1.0; 0 before the first set-up or without a
   *  normalizer. */
  zorbel::int64 GetMaxDelay() const { return mMaxDelay; }

 private:
  zorbel::int64 mMaxDelay;
};

}  // namespace orvacommon

#endif
