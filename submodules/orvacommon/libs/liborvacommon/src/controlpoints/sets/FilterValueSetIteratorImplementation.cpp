/*
 * Steps through addresses and values together and returns the values of the accepted pairs, after
 * the function if there is one. GetNext holds the pairing rules; Skip and GetNextRun hand the work
 * to the value walk when no address or filter can affect the result, and otherwise fall back on
 * the base class. A value taken from the value walk is copied into mCurrent before it is used.
 */
#include "controlpoints/sets/FilterValueSetIteratorImplementation.h"

#include "util/DefaultObject.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (FilterValueSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointValueSetIteratorRef FilterValueSetIteratorImplementation::Obtain(
    const ControlPointAddressSetIteratorRef& addresses, const ControlPointValueSetIteratorRef& values,
    const ConstControlPointAddressFilterRef& filter, const ConstControlPointValueFunctionRef& function) {
  return ObtainPrepared([&](FilterValueSetIteratorImplementation& it) {
    it.mAddresses = addresses;
    it.mValues = values;
    it.mFilter = filter;
    it.mFunction = function;
  });
}

ControlPointValueSetIteratorRef FilterValueSetIteratorImplementation::ObtainEmpty() {
  return Obtain(ControlPointAddressSetIteratorRef(), ControlPointValueSetIteratorRef(),
                ConstControlPointAddressFilterRef(), ConstControlPointValueFunctionRef());
}

ControlPointValueSetIteratorRef FilterValueSetIteratorImplementation::Clone() const {
  ControlPointAddressSetIteratorRef addresses;
  ControlPointValueSetIteratorRef values;
  if (!CloneInner(mAddresses, addresses) || !CloneInner(mValues, values)) return ControlPointValueSetIteratorRef();
  ControlPointValueSetIteratorRef ret = Obtain(addresses, values, mFilter, mFunction);
  // Obtain returns objects of this class, which is what the cast relies on. The current value is
  // carried over because Obtain sets just the inner walks, filter and function.
  if (ret() != nullptr) static_cast<FilterValueSetIteratorImplementation*>(ret())->mCurrent = mCurrent;
  return ret;
}

zorbel::uint32 FilterValueSetIteratorImplementation::Skip(zorbel::uint32 count) {
  // Without addresses every value passes as it is (a function is asked only with an address).
  if (mAddresses() == nullptr && mFilter() == nullptr) return (mValues() != nullptr) ? mValues()->Skip(count) : 0;
  // A rejected pair uses up a value without counting as a step: skipping two values when the first
  // address is rejected takes three pairs, so the value walk cannot simply jump by count.
  return IControlPointValueSetIteratorImplementation::Skip(count);
}

const ControlPointValue* FilterValueSetIteratorImplementation::GetNextRun(zorbel::uint32 maxCount,
                                                                          zorbel::uint32& copies) {
  // A run of copies cannot be passed on whole when each copy belongs to a different address, since
  // the filter or function may answer differently for each.
  if (mAddresses() != nullptr || mFilter() != nullptr || mValues() == nullptr)
    return IControlPointValueSetIteratorImplementation::GetNextRun(maxCount, copies);
  const ControlPointValue* value = mValues()->GetNextRun(maxCount, copies);
  if (value == nullptr) return nullptr;
  mCurrent = *value;
  return &mCurrent;
}

// With addresses A, B, C, values 1, 2, 3 and a filter rejecting B, the calls return 1, then 3,
// then null.
const ControlPointValue* FilterValueSetIteratorImplementation::GetNext() {
  const ControlPointAddress* address = nullptr;
  const ControlPointValue* value = nullptr;
  if (mFilter() != nullptr) {
    // The value of a rejected address is taken and dropped, so the pairs stay in step.
    do {
      address = (mAddresses() != nullptr) ? mAddresses()->GetNext() : nullptr;
      // A filter without an address walk also ends here at once, as there is nothing to test.
      if (address == nullptr) return nullptr;
      // Running out of values does not stop the loop, because a function may still supply a value
      // for a later accepted address.
      value = (mValues() != nullptr) ? mValues()->GetNext() : nullptr;
    } while (!mFilter()->PassesAddress(*address));
  } else {
    if (mAddresses() != nullptr) {
      address = mAddresses()->GetNext();
      if (address == nullptr) return nullptr;  // the addresses bound the walk
    }
    value = (mValues() != nullptr) ? mValues()->GetNext() : nullptr;
  }
  // When the values have run out, the function is given an unset value instead of the one left
  // from the previous call.
  mCurrent = (value != nullptr) ? *value : zorbel::GetDefaultObject<ControlPointValue>();
  // The function's answer is returned as it is, so a null from it ends the walk for callers that
  // loop until null.
  if (address != nullptr && mFunction() != nullptr) return mFunction()->GetValueForAddress(*address, mCurrent);
  return (value != nullptr) ? &mCurrent : nullptr;
}

}  // namespace orvacommon
