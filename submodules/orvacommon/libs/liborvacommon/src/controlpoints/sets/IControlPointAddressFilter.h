// orvacommon::IControlPointAddressFilter: a reference-counted predicate on addresses, which the
// filter sets apply to the addresses of the set they wrap. Implementations say on which threads
// they may be asked.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTADDRESSFILTER_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTADDRESSFILTER_H

#include "controlpoints/ControlPointAddress.h"
#include "util/RefCount.h"

namespace orvacommon {

class IControlPointAddressFilter : public zorbel::RefCountable {
 public:
  ~IControlPointAddressFilter() override = default;
  /** True when address belongs to the filtered set. */
  virtual bool PassesAddress(const ControlPointAddress& address) const = 0;
};

typedef zorbel::ConstRef<IControlPointAddressFilter> ConstControlPointAddressFilterRef;

}  // namespace orvacommon

#endif
