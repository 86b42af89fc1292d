// zorbel::StringMatcherQueue: the per-segment matchers of one path pattern, in segment order.
// A null entry stands for a segment that is exactly "*" and accepts any one segment without a
// matcher. Lists are pooled (GetStringMatcherQueuePool); one given back is emptied, which hands
// its matchers back to their own pool.
#ifndef ZORBEL_REGEX_STRINGMATCHERQUEUE_H
#define ZORBEL_REGEX_STRINGMATCHERQUEUE_H

#include "regex/StringMatcher.h"
#include "util/ObjectPool.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace zorbel {

class StringMatcherQueue : public RefCountable {
 public:
  StringMatcherQueue() {}

  Queue<StringMatcherRef>& GetStringMatchers() { return mMatchers; }
  const Queue<StringMatcherRef>& GetStringMatchers() const { return mMatchers; }

 private:
  Queue<StringMatcherRef> mMatchers;
};

typedef Ref<StringMatcherQueue> StringMatcherQueueRef;
typedef ConstRef<StringMatcherQueue> ConstStringMatcherQueueRef;

/** The process-wide pool of segment lists (spare limit 100), built when the library loads. */
ObjectPool<StringMatcherQueue, 4096>& GetStringMatcherQueuePool();

}  // namespace zorbel

#endif
