// orvacommon::ComputedOnceCallbackRecord: the base of the computed records without inputs, whose
// value is computed once, when the record is set up, and held until the record is released (the
// facts of an address, the metering panic state at set-up). Writes to such an address are withheld
// from the system and ignored. Kinds give ComputeValue.
//
// Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_COMPUTEDONCECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_COMPUTEDONCECALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class ComputedOnceCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** False: nothing to pass on. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** The synthetic set-up, then the value at once. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
};

}  // namespace orvacommon

#endif
