// orvacommon::NormalizedWrapperCallbackRecord: the record of (Normalized a): a's value as a float
// position, normally 0 to 1 (the value normalizer of a's value category); a float written to it is
// converted back to a raw value and written to a.
//
// Pooled by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_NORMALIZEDWRAPPERCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_NORMALIZEDWRAPPERCALLBACKRECORD_H

#include "controlpoints/records/WrapperCallbackRecord.h"

namespace orvacommon {

class NormalizedWrapperCallbackRecord : public WrapperCallbackRecord {
 protected:
  ConstControlPointValueNormalizerRef ChooseNormalizer(zorbel::uint32 valueCategory) const override;
  zorbel::uint32 GetAcceptedWriteType() const override { return CPV_TYPE_FLOAT; }
};

}  // namespace orvacommon

#endif
