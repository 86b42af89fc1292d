// Both ends of an object's life in a pool: it generates objects and takes them back. A
// RefCountable that came from a pool points at its manager, and its last counting reference hands
// it back through RecycleObject instead of deleting it.
#ifndef ZORBEL_UTIL_ABSTRACTOBJECTMANAGER_H
#define ZORBEL_UTIL_ABSTRACTOBJECTMANAGER_H

#include "util/AbstractObjectGenerator.h"
#include "util/AbstractObjectRecycler.h"

namespace zorbel {

class AbstractObjectManager : public AbstractObjectGenerator, public AbstractObjectRecycler {
 public:
  ~AbstractObjectManager() override {}
};

}  // namespace zorbel

#endif
