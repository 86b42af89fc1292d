// orvacommon::HighLowPassMapControlPointValueNormalizer: the map normalizer of the filter types of
// high-pass and low-pass filters (type code 'norm' + 4, like every map normalizer). Its
// constructor fills the table and makes it case-sensitive; everything else is the map
// normalizer's. Raw 11 is "2nd Order" in the high-pass variant and "Low Pass" in the low-pass
// one; raw 12 ("Elliptical") exists only in the high-pass variant; the unset raw value shows as
// the empty text.
//
// Built once by the display normalizer factory and then only read.
#ifndef ORVACOMMON_NORM_HIGHLOWPASSMAPCONTROLPOINTVALUENORMALIZER_H
#define ORVACOMMON_NORM_HIGHLOWPASSMAPCONTROLPOINTVALUENORMALIZER_H

#include "norm/MapControlPointValueNormalizer.h"

namespace orvacommon {

class HighLowPassMapControlPointValueNormalizer : public MapControlPointValueNormalizer {
 public:
  /** Pairs that cannot be added for lack of memory are left out; nothing is reported. */
  explicit HighLowPassMapControlPointValueNormalizer(bool highPass);
};

}  // namespace orvacommon

#endif
