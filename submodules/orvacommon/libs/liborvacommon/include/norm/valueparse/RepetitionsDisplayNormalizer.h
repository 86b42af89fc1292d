// orvacommon::RepetitionsDisplayNormalizer: shows a float repetition count, a negative count
// meaning endless ("Infinite"), and reads typed counts back; typing "i" fills in "Infinite" (type
// code 'norm' + 30). A string normalizer with the format and range it is given.
//
// Fixed at construction; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_REPETITIONSDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_REPETITIONSDISPLAYNORMALIZER_H

#include "norm/StringControlPointValueNormalizer.h"

namespace orvacommon {

class RepetitionsDisplayNormalizer : public StringControlPointValueNormalizer {
 public:
  /** Key -1; range enforcement on. */
  RepetitionsDisplayNormalizer(const zorbel::String& format, const ControlPointValue& minimum,
                               const ControlPointValue& maximum)
      : StringControlPointValueNormalizer(format, minimum, maximum) {}
  RepetitionsDisplayNormalizer(const RepetitionsDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_REPETITIONS_DISPLAY; }

  /** "Infinite" for a float below 0, else the string normalizer's text. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** -1.0 for a text holding "i" (any case), else the string normalizer's number. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** A key holding "i" (any case) replaces the text with "Infinite"; any other: "Unimplemented". */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** The floats 1, 2, 3, 4, 5, 10, 100 and -1 (endless), the first maxCount of them. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  RepetitionsDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
