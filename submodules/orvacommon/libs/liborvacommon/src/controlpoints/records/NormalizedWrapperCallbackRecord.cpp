/*
 * Picks the normalizer that GetNormalizerForValueCategory holds for the value category; floats are
 * the accepted write type.
 */
#include "controlpoints/records/NormalizedWrapperCallbackRecord.h"

#include "norm/CoreNormalizers.h"

namespace orvacommon {

ConstControlPointValueNormalizerRef NormalizedWrapperCallbackRecord::ChooseNormalizer(
    zorbel::uint32 valueCategory) const {
  return GetNormalizerForValueCategory(valueCategory);
}

}  // namespace orvacommon
