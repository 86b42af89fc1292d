// orvacommon::SystemTimeBaseDevianceCallbackRecord: the record of (System TimeBase Deviance), how
// irregularly the system's raw clock samples arrive: the interval deviations that the hub's
// system time base record keeps, summed and divided by the history length (microseconds, int64).
// It follows (System TimeBase), so it is recomputed with every new estimate; 0 while the hub holds
// no system time base record. Writes pass on to the system.
//
// Made by the record factory (not pooled). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_SYSTEMTIMEBASEDEVIANCECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_SYSTEMTIMEBASEDEVIANCECALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class SystemTimeBaseDevianceCallbackRecord : public SyntheticCallbackRecord {
 public:
  SystemTimeBaseDevianceCallbackRecord();
  ~SystemTimeBaseDevianceCallbackRecord() override;

  /** True: a write passes on to the system. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Subscribes (System TimeBase). */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The deviation sum over the configured history length (not over the number of samples). */
  void ComputeValue(ControlPointValue& out) override;
  /** A new estimate asks for a recompute; nothing else is looked at. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
};

}  // namespace orvacommon

#endif
