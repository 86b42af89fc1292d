// orvacommon::ControlPointValueSetFactory: turns value-set archives back into live, pooled value
// sets of the class that the archive's what code names ('cvi1' is the list value set).
//
// One process-wide instance; any thread may use it (pool look-up runs under its mutex). Only the
// operations that control point values use are declared so far.
#ifndef ORVACOMMON_CONTROLPOINTS_CONTROLPOINTVALUESETFACTORY_H
#define ORVACOMMON_CONTROLPOINTS_CONTROLPOINTVALUESETFACTORY_H

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"

namespace orvacommon {

/** The type code of the list value set, the class every value-set payload is read back as. */
constexpr zorbel::uint32 kListValueSetTypeCode = zorbel::FourCC("cvi1");

class ControlPointValueSetFactory {
 public:
  static ControlPointValueSetFactory& GetInstance();

  /** A pooled set of the archive's class restored from it; null on any failure. */
  ControlPointValueSetRef GetControlPointValueSet(const zorbel::Message& archive);
  /** An empty set of the class with that type code; null on any failure. */
  ControlPointValueSetRef GetControlPointValueSet(zorbel::uint32 typeCode);
};

}  // namespace orvacommon

#endif
