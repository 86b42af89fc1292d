// orvacommon::IWildcardLookup: the mapping lookups of a core geometry by control point address.
//
// Both lookups are exact: the answer is the mapping stored for that very address (all eight tokens
// equal), never a pattern match and never a shorter address. CoreGeometry is the implementation.
#ifndef ORVACOMMON_CONTROLPOINTS_IWILDCARDLOOKUP_H
#define ORVACOMMON_CONTROLPOINTS_IWILDCARDLOOKUP_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/IndexRangeSet.h"
#include "util/RefCount.h"

namespace orvacommon {

class DoubleMapping;
typedef zorbel::ConstRef<DoubleMapping> ConstDoubleMappingRef;

class IWildcardLookup {
 public:
  IWildcardLookup() = default;
  virtual ~IWildcardLookup();

  /** The single mapping of exactly this address, or null. The reference does not count: it is
   *  good only while the geometry lives and the mapping is not replaced. */
  virtual ConstIndexRangeSetRef GetSingleMapping(const ControlPointAddress& address) const = 0;

  /** The double mapping of exactly this address (a counted reference), or null. */
  virtual ConstDoubleMappingRef GetDoubleMapping(const ControlPointAddress& address) const = 0;

 protected:
  IWildcardLookup(const IWildcardLookup&) = default;
  IWildcardLookup& operator=(const IWildcardLookup&) = default;
};

}  // namespace orvacommon

#endif
