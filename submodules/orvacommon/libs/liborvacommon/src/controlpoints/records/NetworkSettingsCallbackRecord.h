// orvacommon::NetworkSettingsCallbackRecord: the network settings text of the system setup, (System Network Settings): the setup node's "gv_sip" text; an empty text when the node lacks it.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_NETWORKSETTINGSCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_NETWORKSETTINGSCALLBACKRECORD_H

#include "controlpoints/records/SystemSetupAttributeCallbackRecord.h"

namespace orvacommon {

class NetworkSettingsCallbackRecord : public SystemSetupAttributeCallbackRecord {
 public:
  zorbel::String GetAttributeName() const override;
  ControlPointValue GetDefaultAttributeValue() const override;
};

}  // namespace orvacommon

#endif
