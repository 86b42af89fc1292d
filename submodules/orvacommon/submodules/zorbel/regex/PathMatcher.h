// zorbel::PathMatcher: a set of path patterns, each with an optional query filter, that answers
// whether a node path (and optionally the Message stored at that node) matches any of them.
//
// A path is a text of segments separated by "/"; each segment of a pattern is a simple-syntax
// StringMatcher pattern ("*" matches any one segment). A pattern only matches paths of exactly
// its own number of segments. One leading "/" of a tested path is ignored; one on a pattern is
// not (it makes an empty first segment).
//
//   PathMatcher pm;
//   pm.AddPathPattern("default/maps/*", ConstQueryFilterRef());
//   pm.MatchesPath("default/maps/3");   // true
//
// No lock: a path matcher is used on one thread. Its segment lists and matchers are pooled, so
// adding and removing patterns does not allocate once the pools are warm.
#ifndef ZORBEL_REGEX_PATHMATCHER_H
#define ZORBEL_REGEX_PATHMATCHER_H

#include "regex/MessageTreeNode.h"
#include "regex/QueryFilter.h"
#include "regex/StringMatcherQueue.h"
#include "util/Hashtable.h"
#include "util/String.h"

namespace zorbel {

/** One pattern's segment matchers and its filter (null: the pattern has no filter). */
struct PathMatcherEntry {
  PathMatcherEntry() {}
  PathMatcherEntry(const ConstStringMatcherQueueRef& parser, const ConstQueryFilterRef& filter)
      : mParser(parser), mFilter(filter) {}
  bool operator==(const PathMatcherEntry& o) const { return mParser == o.mParser && mFilter == o.mFilter; }
  bool operator!=(const PathMatcherEntry& o) const { return !(*this == o); }

  ConstStringMatcherQueueRef mParser;
  ConstQueryFilterRef mFilter;
};

class PathMatcher : public RefCountable {
 public:
  PathMatcher() {}
  ~PathMatcher() override {}

  /** Adds the pattern with its filter (null for none); a pattern already held gets the new
   *  matchers and filter in its place of the order. An empty pattern adds nothing. A segment
   *  that does not compile gives its SetPattern error; kOutOfMemory when memory runs out. On
   *  failure the set is unchanged. */
  status_t AddPathPattern(const String& pattern, const ConstQueryFilterRef& filter);

  /** kDataNotFound when no pattern of exactly that text is held. */
  status_t RemovePathPattern(const String& pattern);

  /** True when a pattern of the path's depth accepts every segment and, when a Message is given
   *  and the pattern has a filter, the filter passes the Message. Patterns are tried in the order
   *  they were first added. Allocates nothing for segments shorter than 256 bytes. */
  bool MatchesPath(const char* path, const Message* optMessage = nullptr,
                   const MessageTreeNode* optNode = nullptr) const;

  /** The patterns in the order they are tried, with their matchers and filters. */
  const Hashtable<String, PathMatcherEntry>& GetEntries() const { return mEntries; }
  uint32 GetNumPatterns() const { return mEntries.GetCount(); }
  void Clear() { mEntries.Clear(); }

 private:
  Hashtable<String, PathMatcherEntry> mEntries;
};

typedef Ref<PathMatcher> PathMatcherRef;
typedef ConstRef<PathMatcher> ConstPathMatcherRef;

/** The number of segments of the path: one leading "/" is skipped, an empty remainder is 0, a
 *  trailing "/" adds nothing, an empty middle segment counts. */
uint32 GetPathDepth(const char* path);

/** The text after the depth-th "/" of the path (a leading "/" counts like any other); the path
 *  itself for a depth of 0 or less; null when fewer "/" remain. */
const char* GetPathClause(int32 depth, const char* path);

}  // namespace zorbel

#endif
