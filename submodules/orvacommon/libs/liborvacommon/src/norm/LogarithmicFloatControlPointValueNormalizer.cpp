/*
 * Maps fractions of a float range to positions on a power-of-ten curve and back. The range comes
 * from the float base class; mLowPower and mHighPower cache 10^(limit / mLogScale) for its two
 * ends, and both conversions rely on them. UpdatePowers therefore has to run after the range or
 * the scale changes, as the constructor and SetFromArchive do.
 */
#include "norm/LogarithmicFloatControlPointValueNormalizer.h"

#include <cmath>

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kLogScaleField = "lf_ls";

}  // namespace

LogarithmicFloatControlPointValueNormalizer::LogarithmicFloatControlPointValueNormalizer(
    float logScale, const ControlPointValue& minimum, const ControlPointValue& maximum, float lowEnd, float highEnd)
    : FloatControlPointValueNormalizer(minimum, maximum, lowEnd, highEnd),
      mLn10(std::log(10.0f)),
      mLogScale(logScale),
      mLowPower(0.0f),
      mHighPower(0.0f) {
  UpdatePowers();
}

void LogarithmicFloatControlPointValueNormalizer::UpdatePowers() {
  mLowPower = std::pow(10.0f, GetMinimumAsFloat() / mLogScale);
  mHighPower = std::pow(10.0f, GetMaximumAsFloat() / mLogScale);
}

float LogarithmicFloatControlPointValueNormalizer::FractionToPosition(float fraction) const {
  // Equal powers would make the divisor below zero.
  if (mHighPower == mLowPower) return 0.0f;
  const float x = GetMinimumAsFloat() + (GetMaximumAsFloat() - GetMinimumAsFloat()) * fraction;
  // Rescales the power so that the range ends land on 0 and 1. With range -20 to 0 and scale 20
  // the powers are 0.1 and 1; fraction 0.5 gives x = -10, and (0.316 - 0.1) / 0.9 is about 0.24.
  return (std::pow(10.0f, x / mLogScale) - mLowPower) / (mHighPower - mLowPower);
}

float LogarithmicFloatControlPointValueNormalizer::PositionToFraction(float position) const {
  const float minimum = GetMinimumAsFloat();
  const float maximum = GetMaximumAsFloat();
  if (maximum == minimum) return 0.0f;
  const float y = mLowPower + (mHighPower - mLowPower) * position;
  // Dividing by ln 10 turns the natural logarithm into log10, which undoes FractionToPosition: in
  // the same example position 0.24 gives y = 0.316, v = -10 and fraction 0.5. A y of zero or less
  // has no logarithm, so v is 0 there.
  const double v = (y > 0.0f) ? std::log(static_cast<double>(y)) * mLogScale / static_cast<double>(mLn10) : 0.0;
  return (static_cast<float>(v) - minimum) / (maximum - minimum);
}

uint32 LogarithmicFloatControlPointValueNormalizer::CalculateChecksum() const {
  return FloatControlPointValueNormalizer::CalculateChecksum() + ChecksumOfFloat(mLogScale);
}

status_t LogarithmicFloatControlPointValueNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(FloatControlPointValueNormalizer::SaveToArchive(archive));
  // The default scale is not written; SetFromArchive puts it back when the field is absent.
  return (mLogScale != kDefaultLogScale) ? archive.AddFloat(kLogScaleField, mLogScale) : zorbel::kOK;
}

status_t LogarithmicFloatControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(FloatControlPointValueNormalizer::SetFromArchive(archive));
  if (archive.FindFloat(kLogScaleField, mLogScale).IsError()) mLogScale = kDefaultLogScale;
  // Needs both the restored range and the restored scale, so it comes last.
  UpdatePowers();
  return zorbel::kOK;
}

}  // namespace orvacommon
