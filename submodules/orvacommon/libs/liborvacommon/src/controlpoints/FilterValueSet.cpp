/*
 * Presents an address set and a value set as one value set, optionally dropping addresses by a
 * filter and passing values through a function. CreateIteratorImplementation joins the two inner
 * walks in a pooled iterator, whose GetNext does the pairing, filtering and mapping; a filtered
 * GetSize counts by running that same walk. Reading from bytes replaces the whole arrangement by a
 * plain list of values.
 */
#include "controlpoints/FilterValueSet.h"

#include "controlpoints/ValueListForm.h"
#include "util/DefaultObject.h"
#include "util/ObjectPool.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {
const char* const kTypeName = "FilterValueSet";
}  // namespace

/** The walk over a filter value set: addresses and values in step, the pairs of rejected
 *  addresses dropped, each value passed through the function. Pooled; an iterator with no inner
 *  iterators gives nothing. */
class FilterValueSetIteratorImplementation : public IControlPointValueSetIteratorImplementation {
 public:
  FilterValueSetIteratorImplementation() = default;

  static zorbel::ObjectPool<FilterValueSetIteratorImplementation>& GetPool() {
    static zorbel::ObjectPool<FilterValueSetIteratorImplementation> sPool;
    return sPool;
  }

  static ControlPointValueSetIteratorRef Obtain(const ControlPointAddressSetIteratorRef& addresses,
                                                const ControlPointValueSetIteratorRef& values,
                                                const ConstControlPointAddressFilterRef& filter,
                                                const ConstControlPointValueFunctionRef& function) {
    FilterValueSetIteratorImplementation* it = GetPool().ObtainObject();
    // A null reference means that the pool gave no object; a walk with nothing to give is a real
    // iterator from ObtainEmpty instead.
    if (it == nullptr) return ControlPointValueSetIteratorRef();
    it->mAddresses = addresses;
    it->mValues = values;
    it->mFilter = filter;
    it->mFunction = function;
    return ControlPointValueSetIteratorRef(it);
  }

  static ControlPointValueSetIteratorRef ObtainEmpty() {
    return Obtain(ControlPointAddressSetIteratorRef(), ControlPointValueSetIteratorRef(),
                  ConstControlPointAddressFilterRef(), ConstControlPointValueFunctionRef());
  }

  // Both inner iterators are cloned, so that advancing the copy does not move the original. If
  // either clone fails the result is null, because a copy lacking one of them would pair
  // differently. Filter and function are shared.
  ControlPointValueSetIteratorRef Clone() const override {
    ControlPointAddressSetIteratorRef addresses;
    if (mAddresses() != nullptr) {
      addresses = mAddresses()->Clone();
      if (addresses() == nullptr) return ControlPointValueSetIteratorRef();
    }
    ControlPointValueSetIteratorRef values;
    if (mValues() != nullptr) {
      values = mValues()->Clone();
      if (values() == nullptr) return ControlPointValueSetIteratorRef();
    }
    ControlPointValueSetIteratorRef ret = Obtain(addresses, values, mFilter, mFunction);
    if (ret() != nullptr) static_cast<FilterValueSetIteratorImplementation*>(ret())->mCurrent = mCurrent;
    return ret;
  }

  // The result points into mCurrent or is whatever the function returned. A null from the function
  // therefore ends the walk for a caller that loops until null.
  const ControlPointValue* GetNext() override {
    const ControlPointAddress* address = nullptr;
    const ControlPointValue* value = nullptr;
    if (mFilter() != nullptr) {
      // The value of a rejected address is taken and dropped, so the pairs stay in step.
      do {
        // With a filter but no address iterator the walk ends at once, since there is nothing to
        // test.
        address = (mAddresses() != nullptr) ? mAddresses()->GetNext() : nullptr;
        if (address == nullptr) return nullptr;
        value = (mValues() != nullptr) ? mValues()->GetNext() : nullptr;
      } while (!mFilter()->PassesAddress(*address));
    } else {
      if (mAddresses() != nullptr) {
        address = mAddresses()->GetNext();
        if (address == nullptr) return nullptr;  // the addresses bound the walk
      }
      value = (mValues() != nullptr) ? mValues()->GetNext() : nullptr;
    }
    // When the values run out before the addresses, the default value stands in. With three
    // addresses, two values and a function, the function is called a third time with the default
    // value; without a function the walk stops after two.
    mCurrent = (value != nullptr) ? *value : zorbel::GetDefaultObject<ControlPointValue>();
    if (address != nullptr && mFunction() != nullptr) return mFunction()->GetValueForAddress(*address, mCurrent);
    return (value != nullptr) ? &mCurrent : nullptr;
  }

 private:
  ControlPointAddressSetIteratorRef mAddresses;  // null: values are not paired with addresses
  ControlPointValueSetIteratorRef mValues;       // null: no values (the function sees unset ones)
  ConstControlPointAddressFilterRef mFilter;
  ConstControlPointValueFunctionRef mFunction;
  ControlPointValue mCurrent;  // the value handed out, valid until the next call
};

namespace {
// The comma expression calls GetPool for its side effect, so static initialisation builds the pool
// instead of the first Obtain.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (FilterValueSetIteratorImplementation::GetPool(), true);
}  // namespace

status_t FilterValueSet::GetSize(uint32& count) const {
  if (mAddressSet() == nullptr) {
    if (mValueSet() == nullptr) return zorbel::kBadObject;
    return mValueSet()->GetSize(count);
  }
  // Without a filter the address set alone gives the count, and no walk is needed.
  if (mFilter() == nullptr) {
    count = mAddressSet()->GetSize();
    return zorbel::kOK;
  }
  // How many addresses pass is known only after testing them, so a filtered count costs a full
  // walk, including the function calls for the addresses that pass.
  ControlPointValueSetIteratorRef it = CreateIteratorImplementation();
  if (it() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  uint32 n = 0;
  while (it()->GetNext() != nullptr) n++;  // ends with the address walk
  count = n;
  return zorbel::kOK;
}

const char* FilterValueSet::GetTypeName() const { return kTypeName; }

// Filter and function do not enter the sum, so sets that differ only in those have equal
// checksums. A missing address or value set adds 0.
uint32 FilterValueSet::CalculateChecksum() const {
  return kTypeCode + ((mAddressSet() != nullptr) ? mAddressSet()->CalculateChecksum() : 0) +
         ((mValueSet() != nullptr) ? mValueSet()->CalculateChecksum() : 0);
}

ControlPointValueSetIteratorRef FilterValueSet::CreateIteratorImplementation() const {
  // A function alone is enough to produce values, since it can work from addresses and default
  // values; with neither values nor function there is nothing to give.
  if (mValueSet() == nullptr && mFunction() == nullptr) return FilterValueSetIteratorImplementation::ObtainEmpty();
  ControlPointAddressSetIteratorRef addresses;
  if (mAddressSet() != nullptr && mAddressSet()->GetIterator(addresses).IsError())
    return FilterValueSetIteratorImplementation::ObtainEmpty();
  ControlPointValueSetIteratorRef values;
  if (mValueSet() != nullptr && mValueSet()->GetIterator(values).IsError())
    return FilterValueSetIteratorImplementation::ObtainEmpty();
  return FilterValueSetIteratorImplementation::Obtain(addresses, values, mFilter, mFunction);
}

uint32 FilterValueSet::FlattenedSize() const { return OpenListValueSetFlattenedSize(*this); }

status_t FilterValueSet::FlattenWithStatus(uint8* buffer) const { return FlattenAsOpenListValueSet(*this, buffer); }

status_t FilterValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  ControlPointValueSetRef list = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(kListValueSetTypeCode);
  if (list() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  // The bytes are read into a fresh list and the members change only after that succeeds, so a
  // failed read leaves this set as it was.
  ZRETURN_ON_ERROR(list()->Unflatten(buffer, numBytes));
  mValueSet = list;
  mAddressSet.Reset();
  // The filter has to go together with the addresses: GetNext with a filter and no addresses ends
  // at once and would hide the values just read.
  mFilter.Reset();
  mFunction.Reset();
  return zorbel::kOK;
}

}  // namespace orvacommon
