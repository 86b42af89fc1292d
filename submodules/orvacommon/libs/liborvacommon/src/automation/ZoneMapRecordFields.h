// Helpers shared by the zone map records (CoreSpaceNode, CoreSpaceLink, CoreTriset): reading one
// archive field with its default, and the hash of a float field.
//
// A record's own fields restore to their defaults when the field is missing, too short or of
// another type, so that a later update lacking a field resets it; these readers give exactly
// that. Pure functions; any thread.
#ifndef ORVACOMMON_AUTOMATION_ZONEMAPRECORDFIELDS_H
#define ORVACOMMON_AUTOMATION_ZONEMAPRECORDFIELDS_H

#include "message/Message.h"
#include "support/HashFunctions.h"

namespace orvacommon {
namespace zonemapfields {

inline zorbel::int16 FindInt16Or(const zorbel::Message& archive, const char* name, zorbel::int16 dflt) {
  zorbel::int16 v = dflt;
  return archive.FindInt16(name, 0, v).IsOK() ? v : dflt;
}

inline zorbel::int32 FindInt32Or(const zorbel::Message& archive, const char* name, zorbel::uint32 index,
                                 zorbel::int32 dflt) {
  zorbel::int32 v = dflt;
  return archive.FindInt32(name, index, v).IsOK() ? v : dflt;
}

inline float FindFloatOr(const zorbel::Message& archive, const char* name, float dflt) {
  float v = dflt;
  return archive.FindFloat(name, 0, v).IsOK() ? v : dflt;
}

inline zorbel::Point FindPointOr(const zorbel::Message& archive, const char* name, const zorbel::Point& dflt) {
  zorbel::Point v = dflt;
  return archive.FindPoint(name, 0, v).IsOK() ? v : dflt;
}

/** A save attempts every field and reports the error of the last step that failed. */
inline void KeepLastError(zorbel::status_t& result, const zorbel::status_t& step) {
  if (step.IsError()) result = step;
}

}  // namespace zonemapfields
}  // namespace orvacommon

#endif
