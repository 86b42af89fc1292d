// orvacommon::AVBPresentationTimeCallbackRecord: the AVB presentation time of the system setup, (System AVB PresentationTime): the setup node's "gv_avbt" field in its own width (an int32 for a 'LONG' field); the int64 2000000 when the node lacks it.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_AVBPRESENTATIONTIMECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_AVBPRESENTATIONTIMECALLBACKRECORD_H

#include "controlpoints/records/SystemSetupAttributeCallbackRecord.h"

namespace orvacommon {

class AVBPresentationTimeCallbackRecord : public SystemSetupAttributeCallbackRecord {
 public:
  zorbel::String GetAttributeName() const override;
  ControlPointValue GetDefaultAttributeValue() const override;
};

}  // namespace orvacommon

#endif
