/*
 * Ties a record to its archive by what code: saving stamps TypeCode(), and loading accepts only a
 * match.
 */
#include "db/SubcueData.h"

namespace orvacommon {

zorbel::status_t SubcueData::SetFromArchive(const zorbel::Message& archive) {
  // No field is read here, so kOK vouches for the type alone.
  return (archive.What() == TypeCode()) ? zorbel::kOK : zorbel::kTypeMismatch;
}

zorbel::status_t SubcueData::SaveToArchive(zorbel::Message& archive) const {
  archive.SetWhat(TypeCode());
  return zorbel::kOK;
}

zorbel::String SubcueData::ToString() const { return GetDescription(); }

}  // namespace orvacommon
