/*
 * Hands the shared level normalizer to the base record's GetFadedValueAt, the one override that
 * sets decibel fades apart from raw-value ones.
 */
#include "controlpoints/records/fading/FadingDecibelValueCallbackRecord.h"

#include "norm/CoreNormalizers.h"

namespace orvacommon {

FadingDecibelValueCallbackRecord::FadingDecibelValueCallbackRecord() = default;
FadingDecibelValueCallbackRecord::~FadingDecibelValueCallbackRecord() = default;

ConstControlPointValueNormalizerRef FadingDecibelValueCallbackRecord::GetInterpolationNormalizer() const {
  return GetLevelNormalizer(false);
}

}  // namespace orvacommon
