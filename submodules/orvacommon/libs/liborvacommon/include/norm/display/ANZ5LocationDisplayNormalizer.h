// orvacommon::ANZ5LocationDisplayNormalizer: shows the int32 tap location of the ANZ5 measurement
// system (0 to 5, "Input Post Source Select" to "Output Post Processing") and finds the location
// whose name holds a typed text (type code 'norm' + 56).
//
// Stateless; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_DISPLAY_ANZ5LOCATIONDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_DISPLAY_ANZ5LOCATIONDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class ANZ5LocationDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  ANZ5LocationDisplayNormalizer() = default;
  ANZ5LocationDisplayNormalizer(const ANZ5LocationDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_ANZ5_LOCATION_DISPLAY; }

  /** The name of an int32 0 to 5, "???" for another int32, unset for another type. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The first location whose name, lower-cased and without spaces, contains the text treated the
   *  same way ("post eq" gives 4); int32 -1 when none does; unset for a text that is empty so. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 locations 0, 1, 2, 4, 5 (not 3, "Output Pre Delay"), until the list holds maxCount
   *  values. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  ANZ5LocationDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
