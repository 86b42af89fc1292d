/*
 * Packs a track and an optional sub-track into one int32: the zero-based track in the low byte,
 * the sub-track above it. The text is one-based, as in "3.1", and "0" stands for no track, stored
 * as -1.
 */
#include "norm/valueparse/FRLXTrackStringNormalizer.h"

#include <algorithm>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

constexpr int64 kLastTrack = 63;
constexpr int64 kLastSubTrack = 63;

}  // namespace

ControlPointValue FRLXTrackStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  const int32 v = raw.GetInt32(-1);
  if (v < 0) return ControlPointValue("0");
  // For 258 the track is 2 + 1 and the sub-track 1, shown as "3.1".
  const int32 track = (v % 256) + 1;
  const int32 sub = v / 256;
  return (sub > 0) ? FormattedText("%i.%i", track, sub) : FormattedText("%i", track);
}

ControlPointValue FRLXTrackStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  const int64 track = int64(ReadDecimalInt32(text.GetChars())) - 1;
  const int32 dot = text.IndexOf('.');
  // Without a track the sub-track is dropped, so "0.5" stays -1 instead of becoming 1279.
  const int64 sub = ((track >= 0) && (dot >= 0)) ? ReadDecimalInt32(text.GetChars() + dot + 1) : 0;
  return ControlPointValue(
      static_cast<int32>(std::clamp<int64>(track, -1, kLastTrack) + (std::clamp<int64>(sub, 0, kLastSubTrack) << 8)));
}

}  // namespace orvacommon
