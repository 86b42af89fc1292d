// orvacommon::DerivedFromInputsCallbackRecord: the base of the records whose value the plug-in
// derives from a fixed number of other control points, its inputs (effective level, solo and
// delay). Each input is an ordinary subscription of the record at its gateway; the value is
// computed at the end of a delivery batch once every input that has an address has delivered a
// value since that address was set, and stored only when it changed. A write to the record's
// address is withheld from the system and changes nothing: the value is the plug-in's own.
//
// InputBits is a zorbel::BitChord with one bit per input; its size is the number of inputs, which
// live in fixed arrays inside the record (no allocation per input). Kinds set their inputs in
// SetupCallback through SetInputAddress and may re-aim one from InputValueUpdated.
//
// Pooled kinds are reset by assignment from a default record. Lives on the message thread only;
// takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_DERIVEDFROMINPUTSCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_DERIVED_DERIVEDFROMINPUTSCALLBACKRECORD_H

#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "support/BitChord.h"

namespace orvacommon {

template <class InputBits>
class DerivedFromInputsCallbackRecord : public SyntheticCallbackRecord {
 public:
  static constexpr zorbel::uint32 kNumInputs = InputBits::kNumBits;

  /** The synthetic reset (which drops every input subscription with the registration), then no
   *  input addresses, values or marks. */
  void Reset() override {
    SyntheticCallbackRecord::Reset();
    for (zorbel::uint32 i = 0; i < kNumInputs; i++) {
      mInputAddresses[i] = ControlPointAddress();
      mInputValues[i] = ControlPointValue();
    }
    mReceivedInputs = InputBits();
  }
  /** False: the write is withheld from the system and the record stays as it is. */
  bool HandleWrite(const ControlPointValue&) override { return false; }
  /** True once every input with an address has delivered a value since it was set. */
  bool IsReadyToCompute() const override {
    for (zorbel::uint32 i = 0; i < kNumInputs; i++)
      if (HasInputAddress(i) && !mReceivedInputs.IsBitSet(i)) return false;
    return true;
  }

  /** Makes address (empty: none) the address of input index (below kNumInputs), leaving the old
   *  one, all in one change group. A value the gateway holds for the new address arrives before
   *  this returns. Subscription results are not looked at: a failed one leaves the record unready. */
  void SetInputAddress(zorbel::uint32 index, const ControlPointAddress& address) {
    if (mInputAddresses[index] == address) return;
    IControlPointValueUpdateGateway* gateway = GetGateway();
    gateway->BeginUndoGroup(nullptr);
    if (!IsEmpty(mInputAddresses[index])) {
      (void)gateway->RemoveMixerSubscription(SingleAddressSet(mInputAddresses[index]), this);
    }
    mInputAddresses[index] = address;
    mInputValues[index] = ControlPointValue();
    mReceivedInputs.ClearBit(index);
    if (!IsEmpty(address)) {
      (void)gateway->AddMixerSubscription(SingleAddressSet(address), this);
    }
    gateway->EndUndoGroup(nullptr);
  }

  /** An input's value, for every input of that address (several may share one). */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override {
    for (zorbel::uint32 i = 0; i < kNumInputs; i++) {
      if (!(mInputAddresses[i] == address)) continue;
      mInputValues[i] = value;
      mReceivedInputs.SetBit(i);
      InputValueUpdated(i, value);
      if (IsReadyToCompute()) RequestRecompute();
    }
  }

  /** Runs for every input value received, before the readiness test; nothing here. */
  virtual void InputValueUpdated(zorbel::uint32 index, const ControlPointValue& value) {
    (void)index;
    (void)value;
  }

  const ControlPointAddress& GetInputAddress(zorbel::uint32 index) const { return mInputAddresses[index]; }
  const ControlPointValue& GetInputValue(zorbel::uint32 index) const { return mInputValues[index]; }
  bool HasInputAddress(zorbel::uint32 index) const { return !IsEmpty(mInputAddresses[index]); }

 protected:
  static bool IsEmpty(const ControlPointAddress& address) { return address.GetToken(0) == 0; }

 private:
  ControlPointAddress mInputAddresses[kNumInputs];  // all-zero: the input is not used
  ControlPointValue mInputValues[kNumInputs];       // cleared whenever the input's address is set
  InputBits mReceivedInputs;                        // delivered since its address was last set
};

}  // namespace orvacommon

#endif
