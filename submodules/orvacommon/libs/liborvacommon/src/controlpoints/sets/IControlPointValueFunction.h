// orvacommon::IControlPointValueFunction: a reference-counted function of an address and the value
// paired with it, which a filter value set applies to every pair it hands out. Implementations say
// on which threads they may be asked.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTVALUEFUNCTION_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTVALUEFUNCTION_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "util/RefCount.h"

namespace orvacommon {

class IControlPointValueFunction : public zorbel::RefCountable {
 public:
  ~IControlPointValueFunction() override = default;
  /** The value to hand out for address. value is the caller's copy of the paired value (the unset
   *  value when there is none) and may be changed in place and returned. The result must stay
   *  valid until the caller's next call; null ends the caller's walk. */
  virtual const ControlPointValue* GetValueForAddress(const ControlPointAddress& address,
                                                      ControlPointValue& value) const = 0;
};

typedef zorbel::ConstRef<IControlPointValueFunction> ConstControlPointValueFunctionRef;

}  // namespace orvacommon

#endif
