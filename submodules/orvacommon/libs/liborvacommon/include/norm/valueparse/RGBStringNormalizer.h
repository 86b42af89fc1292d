// orvacommon::RGBStringNormalizer: shows an int32 colour 0xAARRGGBB by its name when it is one of
// the twenty named colours ("Red", "Light Gray", "None" for 0), otherwise as "r,g,b", and reads
// names, shaded names ("light red", "very dark blue") and "r, g, b" texts back (type code
// 'norm' + 32).
//
// Stateless beyond its key; a shared instance may be used from any thread.
//
//   RGBStringNormalizer rgb;
//   rgb.Denormalize(ControlPointValue(" RED "), flags);     // int32 0xFFFF0000
//   rgb.Denormalize(ControlPointValue("light red"), flags); // int32 0x00FF4040, shown "255,64,64"
#ifndef ORVACOMMON_NORM_VALUEPARSE_RGBSTRINGNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_RGBSTRINGNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class RGBStringNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  RGBStringNormalizer() = default;
  RGBStringNormalizer(const RGBStringNormalizer&) = default;

  /** A colour name after prefix ("light ", any case): result becomes the named colour with each of
   *  red, green and blue moved by shade * 256 (rounded half away from zero, kept in 0..255) and 0
   *  in the alpha byte. "Bad Argument" (result unchanged) when the text does not start with the
   *  prefix or the rest is no colour name. */
  static zorbel::status_t ParseShadedColor(const zorbel::String& text, const char* prefix, float shade,
                                           ControlPointValue& result);

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_RGB_STRING; }

  /** The table name of an int32 equal to a named colour (all 32 bits), else "%u,%u,%u" of red,
   *  green and blue; unset for another value. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The trimmed text as a name (any case), a shaded name, or else the numbers from its first
   *  digit on, "r, g, b" each masked to 8 bits, with alpha 255 (no digit: black). */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The named colours in table order, stopping after an append that brings the list to maxCount
   *  values (so at least "None" is appended). */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  RGBStringNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
