// orvacommon::DelayDisplayNormalizer: shows an int64 delay in nanoseconds in one of seven units
// (0 seconds "0.001S", 1 milliseconds "1.235mS", 2 microseconds "1235uS", 3 nanoseconds
// "1234567nS", 4 metres and 5 feet of sound travel at 343.4 m/s, 6 milliseconds to a tenth
// "1.2mS"), with or without the unit, and reads typed delays back within its range (type code
// 'norm' + 31).
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_DELAYDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_DELAYDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class DelayDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  enum : zorbel::uint32 {
    kUnitsSeconds = 0,
    kUnitsMilliseconds,
    kUnitsMicroseconds,
    kUnitsNanoseconds,
    kUnitsMetres,
    kUnitsFeet,
    kUnitsTenthMilliseconds,
    kNumUnits
  };

  /** The archive defaults: units of milliseconds with their unit, no negative delays, 0 to 2 s
   *  (192000 samples at 96 kHz). */
  static constexpr zorbel::int64 kDefaultMinimum = 0;
  static constexpr zorbel::int64 kDefaultMaximum = 2000000000;

  /** Key -1; the archive defaults. */
  DelayDisplayNormalizer();
  /** Key -1. minimum and maximum in nanoseconds bound what Denormalize returns. */
  DelayDisplayNormalizer(zorbel::uint32 units, bool showUnits, bool allowNegative, zorbel::int64 minimum,
                         zorbel::int64 maximum);
  DelayDisplayNormalizer(const DelayDisplayNormalizer&) = default;

  /** "dd_max", "dd_min", "dd_trm", "dd_u", "dd_s", each only when it differs from its default, then
   *  the base archive; the first failure counting the base first, or success. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Missing fields take their defaults. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_DELAY_DISPLAY; }

  /** An int64 delay in the units (a negative one only when negatives are allowed, with "-" and its
   *  magnitude); the empty text otherwise, and for units of 7 or more. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The number at the start of the text in the units (units 3: a whole number of nanoseconds),
   *  as int64 nanoseconds truncated toward zero, clamped to the range (relative: plus and minus
   *  its span). Units of 7 or more read every text as 0. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Appends a first "." (not in nanoseconds); "Error" for any other key. */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** Type code + key + units + 1 with the unit shown + 2 with negatives + the hashes of minimum
   *  and maximum. */
  zorbel::uint32 CalculateChecksum() const override;

  DelayDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  zorbel::uint32 GetUnits() const { return mUnits; }
  bool ShowsUnits() const { return mShowUnits; }
  bool AllowsNegative() const { return mAllowNegative; }
  zorbel::int64 GetMinimum() const { return mMinimum; }
  zorbel::int64 GetMaximum() const { return mMaximum; }

 private:
  zorbel::uint32 mUnits;
  bool mShowUnits;
  bool mAllowNegative;
  zorbel::int64 mMinimum;
  zorbel::int64 mMaximum;
};

}  // namespace orvacommon

#endif
