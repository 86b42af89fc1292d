/*
 * Looks up a nested Message and lets an optional child filter decide on it, archiving that child
 * along with the field name and index.
 */
#include "regex/MessageQueryFilter.h"

#include "regex/QueryFilterFactory.h"

namespace zorbel {

status_t MessageQueryFilter::SaveToArchive(Message& archive) const {
  ZRETURN_ON_ERROR(ValueQueryFilter::SaveToArchive(archive));
  if (mChild()) return SaveChildQueryFilter(archive, *mChild());
  return kOK;
}

status_t MessageQueryFilter::SetFromArchive(const Message& archive) {
  ZRETURN_ON_ERROR(ValueQueryFilter::SetFromArchive(archive));
  MessageRef childArchive;
  // Resetting here keeps a reused filter from holding on to its earlier child.
  if (archive.FindMessage(kQueryFilterChildField, 0, childArchive).IsError() || childArchive() == nullptr) {
    mChild.Reset();
    return kOK;
  }
  return RestoreChildQueryFilter(*childArchive(), mChild);
}

bool MessageQueryFilter::Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const {
  const Message* m = msg();
  MessageRef nested;
  if (m == nullptr || m->FindMessage(GetFieldName(), GetIndex(), nested).IsError() || nested() == nullptr)
    return false;
  // The child gets the outer Message's tree node, so a child count filter inside it counts that
  // node's children.
  return mChild() == nullptr || mChild()->Matches(nested, optNode);
}

}  // namespace zorbel
