// orvacommon::CoreStub: a database object whose own kind does not matter.
//
// Reads an archive of any type code and keeps only the base fields (the channel subscriber keeps
// one per zone-map number, to show map names). Keeps modification info.
#ifndef ORVACOMMON_CONTROLPOINTS_CORESTUB_H
#define ORVACOMMON_CONTROLPOINTS_CORESTUB_H

#include "controlpoints/CoreDBObject.h"

namespace orvacommon {

class CoreStub : public CoreDBObject {
 public:
  /** 'dbop'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("dbop");

  CoreStub() = default;
  CoreStub(const CoreStub&) = default;
  CoreStub& operator=(const CoreStub&) = default;

  zorbel::uint32 GetTypeCode() const override { return kTypeCode; }
  /** Every code. */
  bool IsTypeCode(zorbel::uint32) const override { return true; }
  bool HasModificationInfo() const override { return true; }
  /** The other must be a CoreStub too; then the base rules. */
  bool IsEqualTo(const CoreDBObject& other) const override;
  const char* GetClassName() const override { return "CoreStub"; }
};

}  // namespace orvacommon

#endif
