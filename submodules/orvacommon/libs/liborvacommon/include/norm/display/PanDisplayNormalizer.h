// orvacommon::PanDisplayNormalizer: shows a float position from -1.0 to 1.0 as a side label and a
// percentage ("L25", "C", "R100"; or "A25", "C", "B100" for a crossfade) and reads such text back
// (type code 'norm' + 14). Its typing filter turns a sign typed into a pan field into a side
// ("+" on "L30" gives "R30").
//
// Set up at construction (or from an archive) and then only read: a shared instance may be used
// from any thread.
//
//   PanDisplayNormalizer pan(true);
//   pan.Normalize(ControlPointValue(-0.25f), flags);   // "L25"
//   pan.Denormalize(ControlPointValue("r50"), flags);  // 0.5f
#ifndef ORVACOMMON_NORM_DISPLAY_PANDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_PANDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class PanDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** leftRight: the labels "L", "R" and "C"; otherwise "A", "B" and "C". Key -1. */
  explicit PanDisplayNormalizer(bool leftRight);
  PanDisplayNormalizer(const PanDisplayNormalizer&) = default;

  /** The base archive, then "pd_p" = true only for the left/right labels. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** The labels follow "pd_p" (A/B when it is missing). */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_PAN_DISPLAY; }

  /** A float times 100 rounded half away from zero: the left label and the magnitude below 0, the
   *  centre label at 0, the right label and the number above. Not a float (or NaN): unset. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The trimmed text: the right side when it holds the right label (any case) or "+"; the number
   *  from its first digit divided by 100, clamped to -1..1 (relative: -2..2). Empty: unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** "." is accepted unchanged; "-", "+" or a side label switch the side and keep the number; the
   *  centre label replaces the text; a digit typed into an empty text starts a left position; a
   *  leading centre label is dropped before the key is tried again. Anything else: "Error". */
  zorbel::status_t HandleKeyPress(zorbel::String& editText, const zorbel::String& typedKey) const override;

  /** Type code + key + 1 for the left/right labels. */
  zorbel::uint32 CalculateChecksum() const override;

  /** The nine floats -1.0 to 1.0 in steps of 0.25, whatever maxCount. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  PanDisplayNormalizer* Clone() const override { return CloneOf(*this); }

  bool IsLeftRight() const { return mLeftRight; }

 private:
  void SetLabels(bool leftRight);

  bool mLeftRight;
  zorbel::String mLeftLabel;
  zorbel::String mRightLabel;
  zorbel::String mCentreLabel;
};

}  // namespace orvacommon

#endif
