// orvacommon::WrapperCallbackRecord: the shared part of the records of the wrapper addresses, a
// keyword put in front of any address a: (ASCII a) shows a's value as text, (Normalized a) as a
// position between 0 and 1. The record follows a (the wrapped address) through its gateway,
// converts each new value of a with the normalizer of a's value category, and converts a write of
// the accepted type back and writes it to a itself; the write to the wrapper address never reaches
// the system, and the wrapper's own value changes only when the system reports a's new value. A
// value category without a normalizer passes values through unchanged both ways.
//
// The kinds choose the normalizer and the type of value a write must have. Pooled: a released
// record is reset by assignment from a default one. Lives on the message thread only; no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_WRAPPERCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_WRAPPERCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "norm/IControlPointValueNormalizer.h"

namespace orvacommon {

class WrapperCallbackRecord : public SyntheticCallbackRecord {
 public:
  WrapperCallbackRecord();
  ~WrapperCallbackRecord() override;

  /** The synthetic reset, then no wrapped address, no wrapped value, no normalizer. */
  void Reset() override;
  /** A value of the accepted type, converted back, is written to the wrapped address (status not
   *  looked at); any other value is dropped. Always false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Takes the wrapped address (the address without its first token), the normalizer of its value
   *  category, and subscribes it (status not looked at). */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The normalized wrapped value; the wrapped value itself without a normalizer. */
  void ComputeValue(ControlPointValue& out) override;
  /** A value of the wrapped address is kept and a recompute asked for; others are ignored. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetWrappedAddress() const { return mWrappedAddress; }
  const ConstControlPointValueNormalizerRef& GetNormalizer() const { return mNormalizer; }

 protected:
  /** The converter for the wrapped address's value category; null for none. */
  virtual ConstControlPointValueNormalizerRef ChooseNormalizer(zorbel::uint32 valueCategory) const = 0;
  /** The value type a write to the wrapper must have. */
  virtual zorbel::uint32 GetAcceptedWriteType() const = 0;

 private:
  ControlPointAddress mWrappedAddress;  // all zero until set up
  ControlPointValue mWrappedValue;
  ConstControlPointValueNormalizerRef mNormalizer;  // shared, not owned
};

}  // namespace orvacommon

#endif
