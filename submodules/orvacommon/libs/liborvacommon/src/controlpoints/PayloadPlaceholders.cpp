// Stand-in for the value-set factory that values of type 10 (list value sets) read through, until
// its own source exists: it gives no set, so such values read back as failures ("Error").
#include "controlpoints/ControlPointValueSetFactory.h"
#include "controlpoints/IControlPointValueSet.h"

namespace orvacommon {

ControlPointValueSetFactory& ControlPointValueSetFactory::GetInstance() {
  static ControlPointValueSetFactory sFactory;
  return sFactory;
}
ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(const zorbel::Message&) {
  return ControlPointValueSetRef();
}
ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(zorbel::uint32) {
  return ControlPointValueSetRef();
}

}  // namespace orvacommon
