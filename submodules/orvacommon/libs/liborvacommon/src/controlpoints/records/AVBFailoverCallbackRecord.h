// orvacommon::AVBFailoverCallbackRecord: whether AVB network i is enabled, (System AVB Network Enable
// i): bit i (modulo 32) of the setup node's failover bit set "gv_afb"; a node without the field
// counts as the bit set of network 0 alone.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_AVBFAILOVERCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_AVBFAILOVERCALLBACKRECORD_H

#include "controlpoints/records/SystemSetupAttributeCallbackRecord.h"

namespace orvacommon {

class AVBFailoverCallbackRecord : public SystemSetupAttributeCallbackRecord {
 public:
  zorbel::String GetAttributeName() const override;
  /** The int32 1: network 0 alone. */
  ControlPointValue GetDefaultAttributeValue() const override;
  /** The record's network's bit of the field read as an int32; false when it is no int32. */
  ControlPointValue ExtractAttributeValue(const zorbel::Message& node, const zorbel::String& fieldName) const override;
};

}  // namespace orvacommon

#endif
