// orvacommon::EQTypeDisplayNormalizer: shows the int32 type of an EQ band (0 to 13) as its name in
// one of four name styles, from the six-letter console style ("PARAMT") to full words
// ("Parametric"), and reads a typed beginning of a name back (type code 'norm' + 21).
//
// Fixed at construction (or from an archive); a shared instance may be used from any thread.
//
//   EQTypeDisplayNormalizer types(2);
//   types.Normalize(ControlPointValue(zorbel::int32(8)), flags);   // "Parametric"
//   types.Denormalize(ControlPointValue("low"), flags);           // int32 3 ("LowPass")
#ifndef ORVACOMMON_NORM_DISPLAY_EQTYPEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_EQTYPEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class EQTypeDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The number of name styles and of band types. */
  static constexpr zorbel::int32 kNumStyles = 4;
  static constexpr zorbel::uint32 kNumTypes = 14;

  /** style: 0 to 3 (another style names nothing). Key -1. */
  explicit EQTypeDisplayNormalizer(zorbel::int32 style) : mStyle(style) {}
  EQTypeDisplayNormalizer(const EQTypeDisplayNormalizer&) = default;

  /** The base archive, then "eqt_v" = style when it is not 0. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The style from "eqt_v", 0 when it is missing. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_EQ_TYPE_DISPLAY; }

  /** The style's name of an int32 type 0 to 13; unset for anything else. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The first type (0 to 13) whose name begins with the trimmed text, ignoring case; int32 -1 when
   *  none does; unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Type code + key + style. */
  zorbel::uint32 CalculateChecksum() const override;

  /** The int32 types 8, 9, 10, 7, 3, 4, 6 (parametric, shelves, notch, passes, band pass), until the
   *  list holds maxCount values. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  EQTypeDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  zorbel::int32 GetStyle() const { return mStyle; }

 private:
  /** The style's name of the type, or null. */
  const char* NameOf(zorbel::uint32 type) const;

  zorbel::int32 mStyle;
};

}  // namespace orvacommon

#endif
