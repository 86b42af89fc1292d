/*
 * Equality checks the dynamic type first, then leaves the remaining comparison to CoreDBObject.
 */
#include "controlpoints/CoreStub.h"

namespace orvacommon {

bool CoreStub::IsEqualTo(const CoreDBObject& other) const {
  return (dynamic_cast<const CoreStub*>(&other) != nullptr) && CoreDBObject::IsEqualTo(other);
}

}  // namespace orvacommon
