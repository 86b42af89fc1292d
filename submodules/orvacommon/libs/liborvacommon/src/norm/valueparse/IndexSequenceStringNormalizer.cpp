#include "norm/valueparse/IndexSequenceStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

// The numbers are one-based.
constexpr zorbel::uint16 kOneBased = 1;

// A text naming more indices than any list holds has no compact form: nothing to show, and
// nothing that could be sent back.
ControlPointValue CompactForm(const ControlPointValue& value) {
  zorbel::Queue<zorbel::int16> list;
  if (ParseIndexList(TextOf(value), kOneBased, list).IsError()) return ControlPointValue();
  return ControlPointValue(IndexListToString(list, kOneBased));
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
