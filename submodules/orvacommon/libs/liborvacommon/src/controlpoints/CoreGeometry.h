// orvacommon::CoreGeometry: a geometry mapping, the payload of control point values of type 7.
//
// Reference-counted; copies of a value share one geometry. It archives itself into a Message (the
// addresses in the numeric text of the null translator, zero-based) and restores itself from one.
// Only the operations that control point values use are declared so far.
#ifndef ORVACOMMON_CONTROLPOINTS_COREGEOMETRY_H
#define ORVACOMMON_CONTROLPOINTS_COREGEOMETRY_H

#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class CoreGeometry : public zorbel::RefCountable {
 public:
  CoreGeometry();
  ~CoreGeometry() override;

  /** Adds the geometry's fields to archive (whose what code it leaves alone). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  /** Restores the geometry from an archive. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  zorbel::uint32 CalculateChecksum() const;
  /** The text form; brief leaves out the details. */
  zorbel::String Print(bool brief) const;
};

}  // namespace orvacommon

#endif
