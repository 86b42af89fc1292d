/*
 * Picks the display normalizer for the value category, passing the same 30 frames per second
 * format for each category.
 */
#include "controlpoints/records/StringWrapperCallbackRecord.h"

#include "norm/CoreDisplayNormalizers.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

ConstControlPointValueNormalizerRef StringWrapperCallbackRecord::ChooseNormalizer(zorbel::uint32 valueCategory) const {
  return GetDisplayNormalizerForValueCategory(valueCategory, TIME_CODE_FORMAT_30FPS);
}

}  // namespace orvacommon
