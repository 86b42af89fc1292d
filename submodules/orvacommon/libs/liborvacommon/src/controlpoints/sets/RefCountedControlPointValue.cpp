#include "controlpoints/sets/RefCountedControlPointValue.h"

namespace orvacommon {

// The value's own destructor releases a string buffer or a referenced object; defined here so
// that the class has one home for its virtual table.
RefCountedControlPointValue::~RefCountedControlPointValue() = default;

}  // namespace orvacommon
