// orvacommon::StringControlPointValueNormalizer: turns a numeric or text raw value into display
// text through a printf-style format, and parses display text back (type code 'norm' + 3). The
// plain numeric displays ("%lli", "%.2f%%", "%.2fHz", "%ims", "%s", ...) are instances of it, and
// the decibel, make-up gain, repetitions and normalized-float display normalizers derive from it.
//
// The format takes the raw value as its only argument, so it decides the raw value type: float
// for "f", int32 for "d", "i", "u", "x" (and "l" not followed by a second "l"), int64 for "ll"
// (and "L"), string for "s". Only a format with exactly one conversion of that type (besides
// "%%"), and without "%n" or "*", is accepted; any other has value type 0 and displays the empty
// text, so no format can make the formatter read an argument it was not given.
//
// Optional settings in display units: a scale (raw times scale is shown), an offset for absolute
// values and one for relative values (flags bit 0), and a step to which parsed text is rounded;
// with range enforcement, parsed values are clamped to minimum .. maximum (for relative values to
// minus and plus the span).
//
// Set up once (by a factory or from an archive) and then only read: shared instances may be used
// from any thread.
//
//   StringControlPointValueNormalizer hz("%.2fHz");
//   hz.Normalize(ControlPointValue(440.0f), flags);          // "440.00Hz"
//   hz.Denormalize(ControlPointValue(" 440.5Hz "), flags);   // float 440.5
#ifndef ORVACOMMON_NORM_STRINGCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_STRINGCONTROLPOINTVALUENORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class StringControlPointValueNormalizer : public IControlPointValueNormalizer {
 public:
  /** Indices of the two offsets. */
  enum : zorbel::uint32 { kAbsoluteOffset = 0, kRelativeOffset = 1, kNumOffsets = 2 };

  /** No range enforcement; scale, offsets and step unset; key -1. */
  explicit StringControlPointValueNormalizer(const zorbel::String& format);
  /** The same with the range and range enforcement on. */
  StringControlPointValueNormalizer(const zorbel::String& format, const ControlPointValue& minimum,
                                    const ControlPointValue& maximum);
  /** Copies every field and the key; the Clone of this class and of its subclasses. */
  StringControlPointValueNormalizer(const StringControlPointValueNormalizer&) = default;

  /** The raw value type the format prints and parses: CPV_TYPE_FLOAT, CPV_TYPE_INT32,
   *  CPV_TYPE_INT64, CPV_TYPE_STRING, or CPV_TYPE_UNSET for a format that is not accepted (see
   *  the class comment). */
  static zorbel::uint32 GetFormatValueType(const zorbel::String& format);

  /** The base archive, then "s_fs" (format, when not empty), "s_er" (false, only when range
   *  enforcement is off) and "s_cc" (minimum, maximum, scale, step, absolute and relative offset
   *  as one value list). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Missing fields read as their defaults: empty format, range enforcement on, unset values. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_STRING; }

  /** A string value: raw times scale plus the offset flags bit 0 selects, printed with the
   *  format (a string under "%s" unchanged); the empty text when that value is not of the
   *  format's type. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The trimmed text read as the format's type (a number at its start; no number reads as 0),
   *  rounded to the step, minus the offset, divided by the scale, clamped when range enforcement
   *  is on. Unset for a format that is not accepted. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Type code + key + the format's hash + every value setting + 1 when range enforcement is on. */
  zorbel::uint32 CalculateChecksum() const override;

  StringControlPointValueNormalizer* Clone() const override { return CloneOf(*this); }

  const zorbel::String& GetFormat() const { return mFormat; }
  zorbel::uint32 GetValueType() const { return mValueType; }
  const ControlPointValue& GetMinimum() const { return mMinimum; }
  const ControlPointValue& GetMaximum() const { return mMaximum; }
  bool IsRangeEnforced() const { return mEnforceRange; }
  const ControlPointValue& GetScale() const { return mScale; }
  const ControlPointValue& GetOffset(zorbel::uint32 which) const { return mOffsets[which % kNumOffsets]; }
  const ControlPointValue& GetStep() const { return mStep; }

  /** Set-up, before the instance is shared. An unset value means none. */
  void SetScale(const ControlPointValue& scale) { mScale = scale; }
  void SetOffset(zorbel::uint32 which, const ControlPointValue& offset) { mOffsets[which % kNumOffsets] = offset; }
  void SetStep(const ControlPointValue& step) { mStep = step; }

 private:
  /** Sets the format and what is derived from it. */
  void SetFormat(const zorbel::String& format);

  zorbel::String mFormat;
  zorbel::uint32 mValueType;  // derived from mFormat
  bool mLongArgument;         // derived: the int32 conversion reads a long ("%li")
  ControlPointValue mMinimum;
  ControlPointValue mMaximum;
  bool mEnforceRange;
  ControlPointValue mScale;                 // raw to display units; unset: none
  ControlPointValue mOffsets[kNumOffsets];  // added in display units; unset: none
  ControlPointValue mStep;                  // quantum of parsed text, display units; unset: none
};

}  // namespace orvacommon

#endif
