// orvacommon::NanosecondSMPTEDisplayNormalizer: shows an int64 time in nanoseconds as an SMPTE
// time code of one format ("00:00:01:15.00" at 30 fps, "00;00;01;14.95" in 29.97 drop frame,
// "00:00:01.500000000" in nanoseconds) and reads such text back (type code 'norm' + 17). A typed
// text may name its own format in front, "(24fps) 00:00:01:12", whatever the instance's format.
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread. GetNanosecondSMPTEDisplayNormalizer (CoreDisplayNormalizers.h) hands out one
// shared instance per format.
#ifndef ORVACOMMON_NORM_DISPLAY_NANOSECONDSMPTEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_NANOSECONDSMPTEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

class NanosecondSMPTEDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** The value category of the time-code values, the key of the shared instances. */
  static constexpr zorbel::int32 kTimeCodeKey = 30;

  /** Key 30, format 30 fps. */
  NanosecondSMPTEDisplayNormalizer() : NanosecondSMPTEDisplayNormalizer(TIME_CODE_FORMAT_30FPS) {}
  /** Key 30. A format of 9 or more shows and reads times as format 0 (Invalid) does. */
  explicit NanosecondSMPTEDisplayNormalizer(zorbel::uint32 format) : mFormat(format) { SetKey(kTimeCodeKey); }
  NanosecondSMPTEDisplayNormalizer(const NanosecondSMPTEDisplayNormalizer&) = default;

  /** The base archive, then "ssm_f" = format when it is not 7. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The format from "ssm_f", 7 when it is missing. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_NANOSECOND_SMPTE_DISPLAY; }

  /** An int64 time as the format's time code, "-" in front of a negative one; the empty text for
   *  another value and for INT64_MAX (no time). */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The int64 time of a typed time code: fields separated by ":", ";" or blanks, the last one
   *  with "." before its hundredths (or nanoseconds, samples); a "-" anywhere makes it negative;
   *  missing leading fields are 0. Another value reads as the empty text (time 0). */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Appends a typed digit, blank, ":", ";" or a first "."; "Error" for anything else (and for
   *  an empty key). */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** Type code + key + format. */
  zorbel::uint32 CalculateChecksum() const override;

  NanosecondSMPTEDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  zorbel::uint32 GetFormat() const { return mFormat; }
  /** Set-up, before the instance is shared. */
  void SetFormat(zorbel::uint32 format) { mFormat = format; }

 private:
  /** The format the conversions use: the instance's, or Invalid for one beyond the table. */
  zorbel::uint32 ConversionFormat() const;
  /** The time of a time-code text without a format name, in the conversion format. */
  zorbel::int64 ParseTimeCode(const zorbel::String& text) const;

  zorbel::uint32 mFormat;
};

}  // namespace orvacommon

#endif
