#include "controlpoints/sets/ControlPointAddressAndValuePointer.h"

namespace orvacommon {

int ControlPointAddressAndValuePointer::Compare(const ControlPointAddressAndValuePointer* const& a,
                                                const ControlPointAddressAndValuePointer* const& b, void*) {
  const ControlPointValue* va = a->mValue;
  const ControlPointValue* vb = b->mValue;
  // Interned values are shared, so the same pointer spares the value comparison.
  if (va != vb) {
    if (va == nullptr) return -1;
    if (vb == nullptr) return 1;
    if (*va < *vb) return -1;
    if (*vb < *va) return 1;
  }
  return CompareControlPointAddresses(a->mAddress, b->mAddress);
}

}  // namespace orvacommon
