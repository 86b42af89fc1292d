// orvacommon::FadingDecibelValueCallbackRecord: a fading record for levels in dB (the system,
// input, output, VGroup and row trajectory levels). A fade follows the level normalizer's curve,
// the fader's travel, rather than a straight line in dB: the breakpoints are blended as normalized
// positions and the result converted back.
//
// Pooled by the record factory (250 spare). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_FADING_FADINGDECIBELVALUECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_FADING_FADINGDECIBELVALUECALLBACKRECORD_H

#include "controlpoints/records/fading/FadingValueCallbackRecord.h"

namespace orvacommon {

class FadingDecibelValueCallbackRecord : public FadingValueCallbackRecord {
 public:
  FadingDecibelValueCallbackRecord();
  ~FadingDecibelValueCallbackRecord() override;

  /** The shared coarse level normalizer, -90 to +10 dB. */
  ConstControlPointValueNormalizerRef GetInterpolationNormalizer() const override;
};

}  // namespace orvacommon

#endif
