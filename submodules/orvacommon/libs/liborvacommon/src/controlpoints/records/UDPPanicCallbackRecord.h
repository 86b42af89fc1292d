// orvacommon::UDPPanicCallbackRecord: the record of (System Meter Fault): whether the gateway's
// multicast metering is in panic (every meter stream of its UDP multicast gateway panicked), as the
// state was when the record was set up; false on a gateway without metering. It has no inputs and
// nothing asks it to recompute (the UDP multicast gateway keeps its own value of the address and
// updates it when the state changes). Writes are withheld from the system and ignored.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_UDPPANICCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_UDPPANICCALLBACKRECORD_H

#include "controlpoints/records/ComputedOnceCallbackRecord.h"

namespace orvacommon {

class UDPPanicCallbackRecord : public ComputedOnceCallbackRecord {
 public:
  /** A bool: true when the gateway is a hub whose attached UDP multicast gateway is in panic. */
  void ComputeValue(ControlPointValue& out) override;
};

}  // namespace orvacommon

#endif
