// orvacommon::ControlPointAddressAndValuePointer: one address together with the value it carries,
// the value held elsewhere. The compaction of address sets keeps one per input address and sorts
// pointers to them, so that sorting moves pointers rather than addresses.
//
// A plain value type; the pointed-to value must outlive it. No locking.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTADDRESSANDVALUEPOINTER_H
#define ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTADDRESSANDVALUEPOINTER_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"

namespace orvacommon {

class ControlPointAddressAndValuePointer {
 public:
  /** The all-zero address and no value. */
  ControlPointAddressAndValuePointer() : mAddress(), mValue(nullptr) {}
  /** value is not copied and may be null. */
  ControlPointAddressAndValuePointer(const ControlPointAddress& address, const ControlPointValue* value)
      : mAddress(address), mValue(value) {}

  const ControlPointAddress& GetAddress() const { return mAddress; }
  /** Not owned; null when none was given. */
  const ControlPointValue* GetValue() const { return mValue; }

  /** The sort order of the compaction, three-way (-1, 0, 1): by value (ControlPointValue's
   *  operator<, a null value first), then by address (CompareControlPointAddresses). Shaped as a
   *  Queue::Sort comparator over pointers to pairs; both pointers must be non-null. */
  static int Compare(const ControlPointAddressAndValuePointer* const& a,
                     const ControlPointAddressAndValuePointer* const& b, void* cookie);

 private:
  ControlPointAddress mAddress;
  const ControlPointValue* mValue;
};

}  // namespace orvacommon

#endif
