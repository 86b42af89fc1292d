// orvacommon::FilterValueSet: the values of a value set taken in step with the addresses of an
// address set, keeping only the pairs whose address passes an address filter, and optionally
// replacing each value by a value function of address and value. Type code 'cvi5'.
//
// It travels already applied: its byte form is the list value set form with repeat index and
// reported size -1 over the values it hands out, and reading it wraps a list value set (from the
// value-set factory) with no address set, filter or function. So a set read from bytes behaves as
// that list does, repeating its last value past the end.
//
// Not locked: built on one thread, then shared read-only; every member may be null. Iterators come
// from a process-wide pool and hold their own iterators over the wrapped sets.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_FILTERVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_FILTERVALUESET_H

#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/IControlPointAddressFilter.h"
#include "controlpoints/sets/IControlPointValueFunction.h"
#include "controlpoints/sets/IControlPointValueSet.h"

namespace orvacommon {

class FilterValueSet : public IControlPointValueSet {
 public:
  /** 'cvi5'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi5");

  FilterValueSet() = default;
  /** Values of valueSet paired with the addresses of addressSet that pass filter (null: all pass),
   *  each replaced by function's answer (null: handed out as they are). */
  FilterValueSet(const ConstControlPointAddressSetRef& addressSet, const ConstControlPointValueSetRef& valueSet,
                 const ConstControlPointAddressFilterRef& filter = ConstControlPointAddressFilterRef(),
                 const ConstControlPointValueFunctionRef& function = ConstControlPointValueFunctionRef())
      : mAddressSet(addressSet), mValueSet(valueSet), mFilter(filter), mFunction(function) {}
  ~FilterValueSet() override = default;

  const ConstControlPointAddressSetRef& GetAddressSet() const { return mAddressSet; }
  const ConstControlPointValueSetRef& GetValueSet() const { return mValueSet; }
  const ConstControlPointAddressFilterRef& GetFilter() const { return mFilter; }
  const ConstControlPointValueFunctionRef& GetValueFunction() const { return mFunction; }

  /** Without an address set, the value set's answer ("Bad Object" without either); with an
   *  address set and no filter, its size; with a filter, the number of values a walk gives ("Out
   *  of Memory", reported, when no iterator can be made). */
  zorbel::status_t GetSize(zorbel::uint32& count) const override;
  const char* GetTypeName() const override;
  /** Type code + the address set's checksum + the value set's checksum, wrapping. */
  zorbel::uint32 CalculateChecksum() const override;
  /** A pooled iterator; it gives nothing without a value set or function, or when a wrapped set
   *  cannot be walked. With an address set the walk ends with it; a passing address without a
   *  value (and without a function) ends it too. */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 8 + the value list's size. */
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  /** -1, -1, then the value list of the walk; the first value that failed to flatten, else success. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Reads a list value set form into a new list set that becomes the value set; the address
   *  set, filter and function go. "Out of Memory" (logged) without a list set; the list's own
   *  error otherwise; the set is unchanged on failure. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  ConstControlPointAddressSetRef mAddressSet;  // null: values are not paired with addresses
  ConstControlPointValueSetRef mValueSet;      // null: the function sees unset values
  ConstControlPointAddressFilterRef mFilter;   // null: every address passes
  ConstControlPointValueFunctionRef mFunction;  // null: values are handed out unchanged
};

}  // namespace orvacommon

#endif
