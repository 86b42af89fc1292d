/*
 * Base archiving for filters: saving stamps the type code, and restoring checks it through
 * AcceptsTypeCode.
 */
#include "regex/QueryFilter.h"

namespace zorbel {

status_t QueryFilter::SaveToArchive(Message& archive) const {
  archive.SetWhat(TypeCode());
  return kOK;
}

status_t QueryFilter::SetFromArchive(const Message& archive) {
  return AcceptsTypeCode(archive.What()) ? kOK : kTypeMismatch;
}

}  // namespace zorbel
