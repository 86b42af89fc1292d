// orvacommon::CoreTriset: one triangle of three nodes of a zone map, as the system's automation
// database stores it under "default/maps/<map>/sets/<id>". Its name (the CoreDBObject name) is
// what the map calls the area; the corners are node ids of the same map.
//
// The three corners are always archived, unset ones (-1) included; a restore sets a missing
// corner to -1. Reference-counted, not pooled; changed in place by SetFromArchive only. Message
// thread only.
#ifndef ORVACOMMON_AUTOMATION_CORETRISET_H
#define ORVACOMMON_AUTOMATION_CORETRISET_H

#include "controlpoints/CoreDBObject.h"

namespace orvacommon {

class CoreTriset : public CoreDBObject {
 public:
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("dboi");
  /** Archive field: three int32 items, the corners in order. */
  static constexpr char kNodesField[] = "ts_n";

  static constexpr zorbel::uint32 kNumCorners = 3;
  static constexpr zorbel::int32 kUnsetNode = -1;

  CoreTriset();
  ~CoreTriset() override;

  /** The base part first (its failure is returned at once), then the three corners. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const override;
  /** Always succeeds; a Message of another what code still sets the corners (the base part keeps
   *  its values then). */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;
  zorbel::uint32 GetTypeCode() const override { return kTypeCode; }
  zorbel::uint32 HashCode() const override;
  bool HasModificationInfo() const override { return false; }
  /** Another CoreTriset with equal base fields and the same corners in the same order. */
  bool IsEqualTo(const CoreDBObject& other) const override;
  /** The base text, then " nodes=a,b,c". */
  zorbel::String ToString() const override;
  const char* GetClassName() const override { return "CoreTriset"; }

  /** Corner which (0 to 2): a node id, kUnsetNode when unset. */
  zorbel::int32 GetNode(zorbel::uint32 which) const { return mNodes[which]; }
  void SetNode(zorbel::uint32 which, zorbel::int32 node) { mNodes[which] = node; }

 private:
  zorbel::int32 mNodes[kNumCorners];
};

/** Records are changed in place by their table's owner, so the tables hold mutable references. */
typedef zorbel::Ref<CoreTriset> CoreTrisetRef;

}  // namespace orvacommon

#endif
