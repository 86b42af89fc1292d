// zorbel::MessageTreeNode: what a query filter may learn about the tree node that holds the
// Message it tests. Callers that keep Messages in a tree pass one to QueryFilter::Matches; the
// filters read only its number of children (ChildCountQueryFilter). Owned by the caller.
#ifndef ZORBEL_REGEX_MESSAGETREENODE_H
#define ZORBEL_REGEX_MESSAGETREENODE_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class MessageTreeNode {
 public:
  MessageTreeNode() : mNumChildren(0) {}
  explicit MessageTreeNode(uint32 numChildren) : mNumChildren(numChildren) {}
  virtual ~MessageTreeNode() {}

  uint32 GetNumChildren() const { return mNumChildren; }
  void SetNumChildren(uint32 numChildren) { mNumChildren = numChildren; }

 private:
  uint32 mNumChildren;
};

}  // namespace zorbel

#endif
