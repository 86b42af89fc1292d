#include "norm/valueparse/IndexSequenceStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

// The numbers are one-based.
constexpr zorbel::uint16 kOneBased = 1;

ControlPointValue CompactForm(const ControlPointValue& value) {
  return ControlPointValue(IndexListToString(ParseIndexList(TextOf(value), kOneBased), kOneBased));
}

}  // namespace

ControlPointValue IndexSequenceStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  return CompactForm(raw);
}

ControlPointValue IndexSequenceStringNormalizer::Denormalize(const ControlPointValue& value,
                                                             const uint32& flags) const {
  (void)flags;
  return CompactForm(value);
}

}  // namespace orvacommon
