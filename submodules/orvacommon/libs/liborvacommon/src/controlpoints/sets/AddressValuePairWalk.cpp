#include "controlpoints/sets/AddressValuePairWalk.h"

namespace orvacommon {

zorbel::status_t AddressValuePairWalk::Start(const IControlPointAddressSet& addresses,
                                             const IControlPointValueSet& values) {
  // A null value iterator makes Next yield nothing, whichever of the two was refused.
  mAddresses.Reset();
  mValues.Reset();
  ZRETURN_ON_ERROR(addresses.GetIterator(mAddresses));
  return values.GetIterator(mValues);
}

bool AddressValuePairWalk::Next(const ControlPointAddress*& address, const ControlPointValue*& value) {
  if (mAddresses() == nullptr || mValues() == nullptr) return false;
  address = mAddresses()->GetNext();
  if (address == nullptr) return false;
  value = mValues()->GetNext();
  return value != nullptr;
}

}  // namespace orvacommon
