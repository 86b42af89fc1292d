// Stand-ins for the payload classes of value types 7 (geometry) and 10 (list value sets) until
// their own sources exist: each operation answers "Unimplemented" or the empty result, so values
// of those types read back as failures ("Error") and write only their headers.
// The source of each class replaces its part of this file.
#include "controlpoints/ControlPointValueSetFactory.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/IControlPointValueSet.h"

namespace orvacommon {

CoreGeometry::CoreGeometry() = default;
CoreGeometry::~CoreGeometry() = default;
zorbel::status_t CoreGeometry::SaveToArchive(zorbel::Message&) const { return zorbel::kUnimplemented; }
zorbel::status_t CoreGeometry::SetFromArchive(const zorbel::Message&) { return zorbel::kUnimplemented; }
zorbel::uint32 CoreGeometry::CalculateChecksum() const { return 0; }
zorbel::String CoreGeometry::Print(bool) const { return zorbel::String(); }

ControlPointValueSetFactory& ControlPointValueSetFactory::GetInstance() {
  static ControlPointValueSetFactory sFactory;
  return sFactory;
}
ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(const zorbel::Message&) {
  return ControlPointValueSetRef();
}
ControlPointValueSetRef ControlPointValueSetFactory::GetControlPointValueSet(zorbel::uint32) {
  return ControlPointValueSetRef();
}

}  // namespace orvacommon
