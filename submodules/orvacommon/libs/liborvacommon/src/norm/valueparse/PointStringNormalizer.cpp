/*
 * Converts a point to text of the form "x, y" and back, with boolean false shown as
 * "indeterminate". Neither direction uses the flags.
 */
#include "norm/valueparse/PointStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kIndeterminateText = "indeterminate";

}  // namespace

ControlPointValue PointStringNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() == CPV_TYPE_POINT) {
    const zorbel::Point& p = raw.GetPoint();
    // %g keeps six significant digits, so a coordinate of 1234.5678 shows as 1234.57 and does not
    // come back exactly.
    return FormattedText("%g, %g", static_cast<double>(p.x), static_cast<double>(p.y));
  }
  if ((raw.GetType() == CPV_TYPE_BOOL) && !raw.GetBool()) return ControlPointValue(kIndeterminateText);
  return ControlPointValue();
}

ControlPointValue PointStringNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  if (text.StartsWith('i') || text.StartsWith('I')) return ControlPointValue(false);

  zorbel::StringTokenizer tokenizer(text.GetChars(), ",", " \t\r\n");
  const char* x = tokenizer.NextToken();
  if (x == nullptr) return ControlPointValue();
  const char* y = tokenizer.NextToken();
  // A missing second number counts as 0, so "5" gives the point (5, 0).
  return ControlPointValue(
      zorbel::Point(static_cast<float>(ReadDecimalNumber(x)), y ? static_cast<float>(ReadDecimalNumber(y)) : 0.0f));
}

}  // namespace orvacommon
