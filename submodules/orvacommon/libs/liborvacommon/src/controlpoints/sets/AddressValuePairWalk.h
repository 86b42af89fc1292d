// orvacommon::AddressValuePairWalk: walks an address set and a value set side by side, the n-th
// address with the n-th value, and stops as soon as either runs out. This is how every writer and
// receiver of control point values pairs the two sets of one write or report; the surplus of the
// longer set is never visited.
//
// Holds the two iterators (pooled or heap objects of the sets) for its own lifetime; the sets must
// outlive it. Used by one thread at a time.
//
//   AddressValuePairWalk walk;
//   if (walk.Start(addresses, values).IsOK()) {
//     const ControlPointAddress* a;
//     const ControlPointValue* v;
//     while (walk.Next(a, v)) ...
//   }
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSVALUEPAIRWALK_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ADDRESSVALUEPAIRWALK_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"

namespace orvacommon {

class AddressValuePairWalk {
 public:
  AddressValuePairWalk() = default;

  /** Obtains both iterators: the first refusal of the two sets (then Next yields nothing). */
  zorbel::status_t Start(const IControlPointAddressSet& addresses, const IControlPointValueSet& values);

  /** The next pair; false when either set has no further item (or Start failed). The pointers
   *  point into the sets or their iterators and hold until the next call. */
  bool Next(const ControlPointAddress*& address, const ControlPointValue*& value);

  /** The two walks, for a consumer that takes values by place instead of in step (it skips the
   *  value walk to each place it wants and may then go on in step from there). Null before a
   *  successful Start. */
  IControlPointAddressSetIteratorImplementation* GetAddressWalk() const { return mAddresses(); }
  IControlPointValueSetIteratorImplementation* GetValueWalk() const { return mValues(); }

 private:
  ControlPointAddressSetIteratorRef mAddresses;
  ControlPointValueSetIteratorRef mValues;
};

}  // namespace orvacommon

#endif
