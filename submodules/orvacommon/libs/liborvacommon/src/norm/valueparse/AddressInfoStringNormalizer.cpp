/*
 * Shows an address-info archive as text; the reverse direction yields a default-constructed value
 * for every text.
 */
#include "norm/valueparse/AddressInfoStringNormalizer.h"

#include "core/ControlPointAddressInfo.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::uint32;

ControlPointValue AddressInfoStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  const zorbel::MessageRef& archive = raw.GetMessage();
  // The archive is dereferenced below, so a null reference must leave here, along with values of
  // other types.
  if ((raw.GetType() != CPV_TYPE_MESSAGE) || (archive() == nullptr)) return ControlPointValue();
  ControlPointAddressInfo info;
  (void)info.SetFromArchive(*archive());
  return ControlPointValue(info.ToString());
}

ControlPointValue AddressInfoStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  ControlPointAddressInfo info;
  (void)info.SetFromString(TextOf(value));
  return ControlPointValue();
}

}  // namespace orvacommon
