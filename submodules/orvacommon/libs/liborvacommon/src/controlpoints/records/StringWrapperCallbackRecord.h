// orvacommon::StringWrapperCallbackRecord: the record of (ASCII a): a's value as the text a display
// shows (the display normalizer of a's value category, time codes at 30 frames per second without
// drop frame); a text written to it is parsed and written to a.
//
// Pooled by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_STRINGWRAPPERCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_STRINGWRAPPERCALLBACKRECORD_H

#include "controlpoints/records/WrapperCallbackRecord.h"

namespace orvacommon {

class StringWrapperCallbackRecord : public WrapperCallbackRecord {
 protected:
  ConstControlPointValueNormalizerRef ChooseNormalizer(zorbel::uint32 valueCategory) const override;
  zorbel::uint32 GetAcceptedWriteType() const override { return CPV_TYPE_STRING; }
};

}  // namespace orvacommon

#endif
