// AAX_CLinearTaper: maps a parameter's real values in [minimum, maximum] linearly onto the host's
// normalised 0..1, and keeps values inside the range. A value type; any thread.
#ifndef AAX_SDK_AAX_CLINEARTAPER_H
#define AAX_SDK_AAX_CLINEARTAPER_H

#include <algorithm>
#include <cmath>

template <typename T>
class AAX_CLinearTaper {
 public:
  AAX_CLinearTaper(T minimum = T(0), T maximum = T(1)) : mMin(std::min(minimum, maximum)), mMax(std::max(minimum, maximum)) {}

  T Minimum() const { return mMin; }
  T Maximum() const { return mMax; }

  /** The value moved into the range; a value that is not a number becomes the minimum. */
  T ConstrainRealValue(T value) const {
    if (std::isnan(static_cast<double>(value))) return mMin;
    return std::min(mMax, std::max(mMin, value));
  }
  T NormalizedToReal(double normalized) const {
    if (std::isnan(normalized)) normalized = 0.0;
    normalized = std::min(1.0, std::max(0.0, normalized));
    return ConstrainRealValue(static_cast<T>(static_cast<double>(mMin) + normalized * (static_cast<double>(mMax) - mMin)));
  }
  double RealToNormalized(T value) const {
    if (mMax == mMin) return 0.0;
    return (static_cast<double>(ConstrainRealValue(value)) - mMin) / (static_cast<double>(mMax) - mMin);
  }

 private:
  T mMin;
  T mMax;
};

#endif
