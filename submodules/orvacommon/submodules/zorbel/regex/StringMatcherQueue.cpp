#include "regex/StringMatcherQueue.h"

namespace zorbel {

ObjectPool<StringMatcherQueue, 4096>& GetStringMatcherQueuePool() {
  // Built after the matcher pool, so destroyed before it: the lists' matchers go home first.
  (void)GetStringMatcherPool();
  static ObjectPool<StringMatcherQueue, 4096> sPool(kDefaultPoolSpareLimit);
  return sPool;
}

namespace {
ObjectPool<StringMatcherQueue, 4096>& sStringMatcherQueuePoolAtLoad = GetStringMatcherQueuePool();
}  // namespace

}  // namespace zorbel
