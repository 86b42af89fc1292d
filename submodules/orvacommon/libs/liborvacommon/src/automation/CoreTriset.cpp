/*
 * Archives, restores, compares, hashes and prints a triangle as its CoreDBObject part plus three
 * corner node ids. The index of a corner is its place in the archive field, so order is kept
 * throughout, though the hash ignores it.
 */
#include "automation/CoreTriset.h"

#include <cstdio>

#include "automation/ZoneMapRecordFields.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using namespace zonemapfields;

namespace {

const char* const kOwnTextFormat = " nodes=%i,%i,%i";

}  // namespace

CoreTriset::CoreTriset() : mNodes{kUnsetNode, kUnsetNode, kUnsetNode} {}

CoreTriset::~CoreTriset() = default;

status_t CoreTriset::SaveToArchive(zorbel::Message& archive) const {
  // The base part comes first, and a failure here leaves the corners unwritten.
  ZRETURN_ON_ERROR(CoreDBObject::SaveToArchive(archive));
  // Unset corners too: the readers take the corners by index.
  for (uint32 i = 0; i < kNumCorners; i++) ZRETURN_ON_ERROR(archive.AddInt32(kNodesField, mNodes[i]));
  return zorbel::kOK;
}

status_t CoreTriset::SetFromArchive(const zorbel::Message& archive) {
  (void)CoreDBObject::SetFromArchive(archive);
  // A field with only the items 5 and 9 gives the corners 5, 9 and -1.
  for (uint32 i = 0; i < kNumCorners; i++) mNodes[i] = FindInt32Or(archive, kNodesField, i, kUnsetNode);
  return zorbel::kOK;
}

uint32 CoreTriset::HashCode() const {
  uint32 ret = CoreDBObject::HashCode();
  // Corners 1,2,3 and 3,2,1 hash alike but are not equal.
  for (int32 node : mNodes) ret += static_cast<uint32>(node);
  return ret;
}

bool CoreTriset::IsEqualTo(const CoreDBObject& other) const {
  const CoreTriset* triset = dynamic_cast<const CoreTriset*>(&other);
  if ((triset == nullptr) || !CoreDBObject::IsEqualTo(other)) return false;
  for (uint32 i = 0; i < kNumCorners; i++)
    if (mNodes[i] != triset->mNodes[i]) return false;
  return true;
}

String CoreTriset::ToString() const {
  // The longest text takes 43 bytes: 7 for the label, three numbers of up to 11 characters, two
  // commas and the terminator.
  char own[64];
  snprintf(own, sizeof(own), kOwnTextFormat, mNodes[0], mNodes[1], mNodes[2]);
  return CoreDBObject::ToString() + own;
}

}  // namespace orvacommon
