// orvacommon::MeterGeometryDisplayNormalizer: shows a Message value that holds a meter geometry
// archive as the geometry's text form (its multicast target, system key and streams), for
// diagnostics; geometries are never typed in (type code 'norm' + 57).
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_METERGEOMETRYDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_METERGEOMETRYDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

class MeterGeometryDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  MeterGeometryDisplayNormalizer() = default;
  MeterGeometryDisplayNormalizer(const MeterGeometryDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_METER_GEOMETRY_DISPLAY; }

  /** The text of the geometry restored from the Message; "(no meter Geometry present)" without a
   *  Message, "(unable to parse meter geometry)" when the archive cannot be read. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** Always unset. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  MeterGeometryDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
