// Stand-ins for the payload classes of value types 7 (geometry) and 12 (time base) until their
// own sources exist: each operation answers "Unimplemented" or the empty
// result, so values of those types read back as failures ("Error") and write only their headers.
// The source of each class replaces its part of this file.
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"

namespace orvacommon {

CoreGeometry::CoreGeometry() = default;
CoreGeometry::~CoreGeometry() = default;
zorbel::status_t CoreGeometry::SaveToArchive(zorbel::Message&) const { return zorbel::kUnimplemented; }
zorbel::status_t CoreGeometry::SetFromArchive(const zorbel::Message&) { return zorbel::kUnimplemented; }
zorbel::uint32 CoreGeometry::CalculateChecksum() const { return 0; }
zorbel::String CoreGeometry::Print(bool) const { return zorbel::String(); }

TrajectoryPlaybackTimeBase::TrajectoryPlaybackTimeBase() = default;
TrajectoryPlaybackTimeBase::~TrajectoryPlaybackTimeBase() = default;
void TrajectoryPlaybackTimeBase::Reset() {}
bool TrajectoryPlaybackTimeBase::IsFixedSize() const { return true; }
zorbel::uint32 TrajectoryPlaybackTimeBase::TypeCode() const { return kTypeCode; }
zorbel::uint32 TrajectoryPlaybackTimeBase::FlattenedSize() const { return 0; }
void TrajectoryPlaybackTimeBase::Flatten(zorbel::uint8*) const {}
zorbel::status_t TrajectoryPlaybackTimeBase::Unflatten(const zorbel::uint8*, zorbel::uint32) {
  return zorbel::kUnimplemented;
}
zorbel::uint32 TrajectoryPlaybackTimeBase::HashCode() const { return 0; }
zorbel::String TrajectoryPlaybackTimeBase::ToString() const { return zorbel::String(); }
void TrajectoryPlaybackTimeBase::PrintToStream() const {}
ConstTrajectoryPlaybackTimeBaseRef GetTrajectoryPlaybackTimeBaseFromPool(const TrajectoryPlaybackTimeBase&) {
  return ConstTrajectoryPlaybackTimeBaseRef();
}

}  // namespace orvacommon
