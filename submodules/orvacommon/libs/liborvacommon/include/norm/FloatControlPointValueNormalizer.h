// orvacommon::FloatControlPointValueNormalizer: base of the normalizers that map a numeric raw
// value (bool, float, int32 or int64) onto a float position between a low end and a high end
// (0.0 and 1.0 unless given) and back.
//
// It holds the raw range, the position range, an optional quantum to which raw values are rounded
// before they are converted, an optional increment for stepping a value up and down, an optional
// default and the number of decimal places to which converted-back values are rounded. The curve
// between the fraction of the raw range and the position is left to FractionToPosition and
// PositionToFraction, the identity here; the exponential and logarithmic subclasses bend it.
//
// Built and set up once (by a factory, or restored from an archive), then only read: shared
// instances may be used from any thread. The setters are for whoever sets up an instance that
// nobody else holds yet.
//
//   LinearFloatControlPointValueNormalizer n(ControlPointValue(int32(0)), ControlPointValue(int32(10)));
//   n.Normalize(ControlPointValue(int32(5)), flags);     // float 0.5
//   n.Denormalize(ControlPointValue(0.25f), flags);      // int32 3 (2.5 rounds away from zero)
#ifndef ORVACOMMON_NORM_FLOATCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_FLOATCONTROLPOINTVALUENORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"

namespace orvacommon {

class FloatControlPointValueNormalizer : public IControlPointValueNormalizer {
 public:
  /** Decimal places that mean "no rounding"; also the most that are kept. */
  static constexpr zorbel::uint32 kNoRounding = 20;

  /** Key -1; increment, default and quantum unset; no rounding. The type of minimum is the type
   *  that Denormalize produces; a minimum or maximum that is not bool, float, int32 or int64
   *  counts as 0.0 or 1.0. */
  FloatControlPointValueNormalizer(const ControlPointValue& minimum, const ControlPointValue& maximum,
                                   float lowEnd = 0.0f, float highEnd = 1.0f);
  ~FloatControlPointValueNormalizer() override = default;

  /** The base archive, then "fn_v" (minimum, maximum, increment, default and quantum as one value
   *  list, unset ones included), "fn_f" (low end, high end) and "fn_msd" (decimal places, only
   *  when not kNoRounding). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Missing fields read as their defaults (unset values, 0.0 and 1.0, no rounding); only a
   *  what code of another class fails. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  /** A float position: the raw value rounded to the quantum (when set), as a fraction of the raw
   *  range limited to 0..1, through FractionToPosition, scaled into the position range. A raw
   *  value that is not numeric gives the unset value (or, with a quantum, the value itself).
   *  flags is not used. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** A raw value of the minimum's type: positions at or below 0 give the minimum, at or above 1 the
   *  maximum; rounded to the decimal places; integers rounded half away from zero and kept within
   *  an integer range. Anything but a float gives the unset value. flags is not used. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** Type code + key + the position range, the five values and the decimal places. */
  zorbel::uint32 CalculateChecksum() const override;

  FloatControlPointValueNormalizer* Clone() const override = 0;

  /** The position (0..1 along the position range) of a fraction (0..1) of the raw range. */
  virtual float FractionToPosition(float fraction) const { return fraction; }
  /** The inverse of FractionToPosition. */
  virtual float PositionToFraction(float position) const { return position; }

  /** The value moved one increment up or down, kept within minimum and maximum. */
  virtual ControlPointValue StepValue(const ControlPointValue& value, bool up) const;

  /** -1: the minimum; 1: the maximum; any other: the default (when unset, the value at the middle
   *  of the position range). */
  virtual ControlPointValue GetRangeValue(zorbel::int32 which) const;

  const ControlPointValue& GetMinimum() const { return mMinimum; }
  const ControlPointValue& GetMaximum() const { return mMaximum; }
  /** As set; unset means derived (see GetEffectiveIncrement). */
  const ControlPointValue& GetIncrement() const { return mIncrement; }
  /** As set; unset means derived (see GetRangeValue). */
  const ControlPointValue& GetDefault() const { return mDefault; }
  /** Quantum of Normalize; unset means none. */
  const ControlPointValue& GetQuantum() const { return mQuantum; }
  float GetMinimumAsFloat() const { return mMinimumAsFloat; }
  float GetMaximumAsFloat() const { return mMaximumAsFloat; }
  float GetLowEnd() const { return mLowEnd; }
  float GetHighEnd() const { return mHighEnd; }
  zorbel::uint32 GetDecimalPlaces() const { return mDecimalPlaces; }

  /** The increment StepValue uses: the one set, else (maximum - minimum) / 100 for floats and
   *  1, -1 or 0 (the sign of maximum - minimum) for int32 and int64; unset for other types. */
  ControlPointValue GetEffectiveIncrement() const;

  /** Set-up, before the instance is shared. A value of another type than the range makes the
   *  arithmetic that uses it do nothing. */
  void SetIncrement(const ControlPointValue& increment) { mIncrement = increment; }
  void SetDefault(const ControlPointValue& defaultValue) { mDefault = defaultValue; }
  void SetQuantum(const ControlPointValue& quantum) { mQuantum = quantum; }
  /** More than kNoRounding counts as kNoRounding; the power of ten is computed here. */
  void SetDecimalPlaces(zorbel::uint32 decimalPlaces);

 protected:
  FloatControlPointValueNormalizer(const FloatControlPointValueNormalizer&) = default;
  FloatControlPointValueNormalizer& operator=(const FloatControlPointValueNormalizer&) = default;

  /** The raw value as a float (bool: the minimum or maximum as float), or false when it has no
   *  number. */
  bool RawAsFloat(const ControlPointValue& raw, float& x) const;

  /** Derives the float range again after the minimum, maximum or position range changed. */
  void UpdateDerivedFloats();

 private:
  ControlPointValue mMinimum;
  ControlPointValue mMaximum;
  ControlPointValue mIncrement;  // step of StepValue; unset: derived
  ControlPointValue mDefault;    // unset: the middle of the position range
  ControlPointValue mQuantum;    // unset: no rounding in Normalize
  float mMinimumAsFloat;
  float mMaximumAsFloat;
  float mLowEnd;
  float mHighEnd;
  zorbel::uint32 mDecimalPlaces;  // kNoRounding: none
  float mRoundingScale;           // 10 to the power of the decimal places
};

}  // namespace orvacommon

#endif
