/*
 * Translates between a keyword token held in an int32 and its name, using the default address
 * protocol translator for both directions. A failed lookup gives a default-constructed value.
 */
#include "norm/valueparse/CategoryControlPointValueNormalizer.h"

#include "controlpoints/CoreAddressProtocolTranslator.h"
#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::uint16;
using zorbel::uint32;

ControlPointValue CategoryControlPointValueNormalizer::Normalize(const ControlPointValue& raw,
                                                                 const uint32& flags) const {
  (void)flags;
  // Only the low 16 bits reach the lookup, so the sign-extended form made by Denormalize finds the
  // same token.
  const int32 token = raw.GetInt32(0);
  zorbel::String name;
  if (GetDefaultAddressProtocolTranslator().TokenToName(static_cast<uint16>(token), name).IsError())
    return ControlPointValue();
  return ControlPointValue(name);
}

ControlPointValue CategoryControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                                   const uint32& flags) const {
  (void)flags;
  uint16 token = 0;
  if (GetDefaultAddressProtocolTranslator().NameToToken(TextOf(value).Trimmed(), token).IsError())
    return ControlPointValue();
  // Sign-extended: token 0x8001 is stored as -32767, not 32769.
  return ControlPointValue(int32(static_cast<int16>(token)));
}

}  // namespace orvacommon
