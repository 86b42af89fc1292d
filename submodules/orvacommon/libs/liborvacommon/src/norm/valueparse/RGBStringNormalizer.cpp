/*
 * Converts a packed 32-bit colour to a name or an "r,g,b" text and back. Denormalize tries the
 * table of names first, then a shade word in front of a name, and last reads up to three decimal
 * channels. Normalize gives a name only for an exact table value and numbers for the rest.
 */
#include "norm/valueparse/RGBStringNormalizer.h"

#include <strings.h>

#include <cstring>

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

struct NamedColor {
  const char* name;
  uint32 value;  // 0xAARRGGBB
};

const NamedColor kColors[] = {
    {"None", 0x00000000},       {"Light Gray", 0xFFC0C0C0}, {"White", 0xFFFFFFFF},  {"Red", 0xFFFF0000},
    {"Green", 0xFF00FF00},      {"Blue", 0xFF7F7FFF},       {"Cyan", 0xFF00FFFF},   {"Yellow", 0xFFFFFF00},
    {"Magenta", 0xFFFF00FF},    {"Orange", 0xFFFFC060},     {"Pink", 0xFFFFC8C8},   {"Tan", 0xFFD2B48C},
    {"Aquamarine", 0xFF7FFFD4}, {"Goldenrod", 0xFFDAA520},  {"Teal", 0xFF008080},   {"Chocolate", 0xFF7F3F00},
    {"Indigo", 0xFF4B0082},     {"Navy", 0xFF000080},       {"Maroon", 0xFF800000}, {"Black", 0xFF000000},
};
constexpr uint32 kNumColors = sizeof(kColors) / sizeof(kColors[0]);

struct Shade {
  const char* prefix;
  // Fraction of 256 that is added to each channel; a negative one darkens.
  float amount;
};

// Tried in this order, so that "very light" is not read as "light" of "very ...".
const Shade kShades[] = {
    {"very light ", 1.0f / 3.0f},
    {"light ", 0.25f},
    {"dark ", -0.25f},
    {"very dark ", -1.0f / 3.0f},
};

constexpr uint32 kOpaque = 0xFF000000;

const NamedColor* FindColor(const zorbel::String& name) {
  for (const NamedColor& c : kColors) {
    if (strcasecmp(c.name, name.GetChars()) == 0) return &c;
  }
  return nullptr;
}

uint32 ShadedChannel(uint32 color, uint32 shift, int64 delta) {
  // Signed, so that a negative delta can take the channel below 0 and be clamped; unsigned
  // arithmetic would wrap to a huge value.
  int64 v = int64((color >> shift) & 0xFF) + delta;
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return uint32(v) << shift;
}

// Opaque colours become negative int32 values, because alpha fills the top bits. Normalize casts
// back to uint32 before it compares.
ControlPointValue ColorValue(uint32 color) { return ControlPointValue(static_cast<int32>(color)); }

}  // namespace

status_t RGBStringNormalizer::ParseShadedColor(const zorbel::String& text, const char* prefix, float shade,
                                               ControlPointValue& result) {
  const uint32 prefixLength = uint32(strlen(prefix));
  if ((text.Length() < prefixLength) || (strncasecmp(text.GetChars(), prefix, prefixLength) != 0))
    return zorbel::kBadArgument;
  const NamedColor* color = FindColor(text.Substring(prefixLength).Trimmed());
  if (color == nullptr) return zorbel::kBadArgument;
  // For "dark red" delta is -64: red goes from 255 to 191, green and blue are held at 0, and the
  // result is 0x00BF0000.
  const int64 delta = RoundToInt64(double(shade) * 256.0);
  // No alpha: a shaded colour is a colour of its own, not a table entry.
  result = ColorValue(ShadedChannel(color->value, 16, delta) | ShadedChannel(color->value, 8, delta) |
                      ShadedChannel(color->value, 0, delta));
  return zorbel::kOK;
}

ControlPointValue RGBStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  const uint32 color = static_cast<uint32>(raw.GetInt32());
  // Alpha takes part in the comparison: 0xFFFF0000 is "Red", but 0x00FF0000 is written as
  // "255,0,0".
  for (const NamedColor& c : kColors) {
    if (c.value == color) return ControlPointValue(c.name);
  }
  return FormattedText("%u,%u,%u", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

ControlPointValue RGBStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String text = TextOf(value).Trimmed();
  // The whole text is tried as a name first, so "Light Gray" finds its own entry and is not taken
  // for a shade of "Gray", which the table does not have.
  if (const NamedColor* c = FindColor(text)) return ColorValue(c->value);
  ControlPointValue shaded;
  for (const Shade& s : kShades) {
    if (ParseShadedColor(text, s.prefix, s.amount, shaded).IsOK()) return shaded;
  }

  // Channels that are not given stay 0, so "10,20" gives 0xFF0A1400.
  uint32 channels[3] = {0, 0, 0};
  zorbel::StringTokenizer tokenizer(SkipToFirstDigit(text.GetChars()), ",", " \t\r\n");
  for (uint32& channel : channels) {
    const char* token = tokenizer.NextToken();
    if (token == nullptr) break;
    channel = static_cast<uint32>(ReadDecimalInt32(token)) & 0xFF;
  }
  return ColorValue(kOpaque | (channels[0] << 16) | (channels[1] << 8) | channels[2]);
}

status_t RGBStringNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  for (uint32 i = 0; i < kNumColors; i++) {
    ZRETURN_ON_ERROR(values.AddTail(ColorValue(kColors[i].value)));
    if (values.GetNumItems() >= maxCount) break;
  }
  return zorbel::kOK;
}

}  // namespace orvacommon
