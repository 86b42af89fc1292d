/*
 * Shows a meter geometry archive as readable text. It works in one direction only: Denormalize
 * ignores its input and returns a default-constructed value.
 */
#include "norm/valueparse/MeterGeometryDisplayNormalizer.h"

#include "controlpoints/MeterGeometry.h"

namespace orvacommon {

using zorbel::uint32;

namespace {

const char* const kNoGeometryText = "(no meter Geometry present)";
const char* const kUnreadableGeometryText = "(unable to parse meter geometry)";

}  // namespace

ControlPointValue MeterGeometryDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  const zorbel::MessageRef& archive = raw.GetMessage();
  // Tested before the archive is dereferenced; a value of another type and a null reference share
  // one text.
  if ((raw.GetType() != CPV_TYPE_MESSAGE) || (archive() == nullptr)) return ControlPointValue(kNoGeometryText);
  MeterGeometry geometry;
  // A failed restore gets its own text, which tells a bad archive from an absent one.
  if (geometry.SetFromArchive(*archive()).IsError()) return ControlPointValue(kUnreadableGeometryText);
  return ControlPointValue(geometry.ToString());
}

ControlPointValue MeterGeometryDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                              const uint32& flags) const {
  (void)value;
  (void)flags;
  return ControlPointValue();
}

}  // namespace orvacommon
