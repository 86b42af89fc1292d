// orvacommon::MTCDisplayNormalizer: shows a packed time code carried in an int32 (the MIDI time
// code of the system's clock inputs) as "01:02:03.04 (30fps)", with or without the time and the
// format name, and reads typed time codes back into the packed form (type code 'norm' + 16).
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread.
//
//   MTCDisplayNormalizer mtc(true, true);
//   mtc.Denormalize(ControlPointValue("01:02:03:04 24fps"), flags);   // PackTimeCode(3, 1, 2, 3, 4, 0)
#ifndef ORVACOMMON_NORM_DISPLAY_MTCDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_MTCDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class MTCDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Hours, minutes, seconds and frames of a typed clock text, each within its range. */
  struct ClockFields {
    zorbel::uint8 hours = 0;    // 0 to 23
    zorbel::uint8 minutes = 0;  // 0 to 59
    zorbel::uint8 seconds = 0;  // 0 to 59
    zorbel::uint8 frames = 0;   // 0 to 29
  };

  /** Reads "h:m:s.f" (also "h:m:s:f", "m:s", "s"; ":", ";" or "," between the fields) from text,
   *  which is cut to what precedes a "." and trimmed. Fields beyond their range are clamped; a
   *  number that cannot be read counts as 0. The frame-count display normalizer reads the same way. */
  static ClockFields ParseClockFields(zorbel::String& text);

  /** Key -1. */
  MTCDisplayNormalizer(bool showTime, bool showFormat) : mShowTime(showTime), mShowFormat(showFormat) {}
  MTCDisplayNormalizer(const MTCDisplayNormalizer&) = default;

  /** The base archive, then "sdn_b" with two items: show time, show format (always written). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Each flag from its item of "sdn_b", true when it is missing. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_MTC_DISPLAY; }

  /** "hh:mm:ss.ff (name)" with the short format name, the time alone, the name alone, or the
   *  empty text, as the flags say; ";" separators when the code's flag bit 2 is set. "N/A" for a
   *  value that is not an int32 and for a code without format. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The packed int32 of a typed code: "24fps", "25fps", "29..fps" or "30fps" (with "drop frame"
   *  for the drop-frame formats) select the format (30 fps otherwise), ParseClockFields the time,
   *  and "drop" in the rest sets flag bit 2. Unset for a value that is not a string. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Type code + key + 1 for each flag that is set. */
  zorbel::uint32 CalculateChecksum() const override;

  MTCDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  bool ShowsTime() const { return mShowTime; }
  bool ShowsFormat() const { return mShowFormat; }

 private:
  bool mShowTime;
  bool mShowFormat;
};

}  // namespace orvacommon

#endif
