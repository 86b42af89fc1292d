// orvacommon::FadingValueCallbackRecord: the record of a control point that can fade on the system
// (a pan, a row's trajectory crossfade or spread). The system publishes the fade on a companion
// control point, the same address with TimeBase put in front, (TimeBase Input Pan 3) for
// (Input Pan 3): either a plain value or a list of time-stamped breakpoints on the system time
// base. The record follows the companion and, while a fade is under way, the clock, and serves
// the value at the clock's time, interpolated between the breakpoints (through
// GetInterpolationNormalizer's curve when it names one). Once the clock is past the last
// breakpoint the value rests there and the clock is let go, so an idle record costs nothing per
// tick.
//
// A write to the record's address is sent to the companion instead, so that the system starts the
// fade; the record shows the written value at once.
//
// Pooled by the record factory (250 spare). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_FADING_FADINGVALUECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_FADING_FADINGVALUECALLBACKRECORD_H

#include "controlpoints/records/TimeBasedSyntheticCallbackRecord.h"
#include "norm/IControlPointValueNormalizer.h"

namespace orvacommon {

class FadingValueCallbackRecord : public TimeBasedSyntheticCallbackRecord {
 public:
  FadingValueCallbackRecord();
  ~FadingValueCallbackRecord() override;

  /** TimeBase followed by the first seven tokens of address (the eighth is dropped). */
  static ControlPointAddress GetCompanionAddress(const ControlPointAddress& address);

  /** The time-based reset, then the companion's value forgotten (the companion address stays
   *  until the next set-up). */
  void Reset() override;
  /** Sends the value to the companion (the record left out of the echo), keeps it as the
   *  companion's value and asks for a recompute. False: the plain address is not written. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** While the breakpoints still vary at time (0, no clock value: at the gateway's time base). */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** Subscribes the companion. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The breakpoints at the clock time (no clock value: at the gateway's time base); any other
   *  companion value as it is. */
  void ComputeValue(ControlPointValue& out) override;
  /** The clock or the companion; other addresses are ignored. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  /** The normalizer whose curve a fade follows; none here: raw values are blended. */
  virtual ConstControlPointValueNormalizerRef GetInterpolationNormalizer() const;

  const ControlPointAddress& GetSourceAddress() const { return mSourceAddress; }
  /** The companion's latest value, or the value last written to the record. */
  const ControlPointValue& GetSourceValue() const { return mSourceValue; }

 protected:
  /** The companion value as the fade at time: interpolated breakpoints, else a copy.
   *  stillChanging tells whether later times give other results. */
  ControlPointValue GetFadedValueAt(zorbel::int64 time, bool& stillChanging) const;
  /** time, or the gateway's time base when time is 0 (no clock value). */
  zorbel::int64 OrGatewayTime(zorbel::int64 time) const;

 private:
  ControlPointAddress mSourceAddress;
  ControlPointValue mSourceValue;
};

}  // namespace orvacommon

#endif
