/*
 * Keeps path patterns as lists of per-segment matchers and tests node paths against them. Adding a
 * pattern splits it at each slash and stores the finished list under the pattern text; matching
 * walks the stored entries, skips those whose segment count differs from the path's depth, and
 * compares the rest segment by segment. The first entry whose segments and filter both accept ends
 * the search.
 */
#include "regex/PathMatcher.h"

#include <cstring>

namespace zorbel {

namespace {

constexpr char kSeparator = '/';
const char kAnySegment[] = "*";
constexpr uint32 kSegmentBufferSize = 256;  // segments shorter than this are matched in place

/** Whether the matcher accepts the segment [start, start + length), copied into a terminated
 *  buffer: on the stack when short, else into a String. */
bool SegmentMatches(const StringMatcher& matcher, const char* start, uint32 length) {
  // Here the path's own terminator ends the segment, so no copy is needed.
  if (start[length] == '\0') return matcher.Match(start);  // the last segment is terminated
  // The longest segment copied here has 255 characters, which leaves the last byte of the buffer
  // for the terminator.
  if (length < kSegmentBufferSize) {
    char buffer[kSegmentBufferSize];
    std::memcpy(buffer, start, length);
    buffer[length] = '\0';
    return matcher.Match(buffer);
  }
  const String copy(start, length);
  // A length mismatch means the copy could not be made, and the segment then counts as not
  // matching.
  return copy.Length() == length && matcher.Match(copy.GetChars());
}

}  // namespace

status_t PathMatcher::AddPathPattern(const String& pattern, const ConstQueryFilterRef& filter) {
  if (pattern.IsEmpty()) return kOK;

  StringMatcherQueueRef parser(GetStringMatcherQueuePool().ObtainObject());
  if (parser() == nullptr) return kOutOfMemory;  // the pool has reported the failure
  Queue<StringMatcherRef>& matchers = parser()->GetStringMatchers();

  const char* chars = pattern.GetChars();
  uint32 start = 0;
  while (true) {
    const char* slash = std::strchr(chars + start, kSeparator);
    const uint32 end = slash ? uint32(slash - chars) : pattern.Length();
    const String segment(chars + start, end - start);
    if (segment.Length() != end - start) return kOutOfMemory;

    StringMatcherRef matcher;
    // A "*" segment queues a null matcher, which keeps queue positions equal to segment positions
    // and lets MatchesPath skip the test.
    if (segment != kAnySegment) {
      matcher.SetRef(GetStringMatcherPool().ObtainObject());
      if (matcher() == nullptr) return kOutOfMemory;  // reported by the pool
      ZRETURN_ON_ERROR(matcher()->SetPattern(segment, true));
    }
    ZRETURN_ON_ERROR(matchers.AddTail(matcher));

    if (slash == nullptr) break;
    start = end + 1;
  }
  // Stored only once every segment has compiled, so an early return above leaves the held patterns
  // untouched.
  return mEntries.Put(pattern, PathMatcherEntry(parser, filter));
}

status_t PathMatcher::RemovePathPattern(const String& pattern) { return mEntries.Remove(pattern); }

bool PathMatcher::MatchesPath(const char* path, const Message* optMessage,
                              const MessageTreeNode* optNode) const {
  if (path == nullptr) return false;
  const uint32 depth = GetPathDepth(path);
  const char* segments = (path[0] == kSeparator) ? path + 1 : path;

  for (HashtableIterator<String, PathMatcherEntry> it(mEntries, ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const PathMatcherEntry& entry = it.GetValue();
    const StringMatcherQueue* parser = entry.mParser();
    if (parser == nullptr) continue;
    const Queue<StringMatcherRef>& matchers = parser->GetStringMatchers();
    // Every stored list has at least one entry, so a path of depth 0 matches nothing.
    if (matchers.GetNumItems() != depth) continue;

    bool accepted = true;
    const char* segment = segments;
    for (uint32 i = 0; i < depth; i++) {
      if (segment == nullptr) {
        accepted = false;
        break;
      }
      const char* slash = std::strchr(segment, kSeparator);
      const uint32 length = slash ? uint32(slash - segment) : uint32(std::strlen(segment));
      const StringMatcher* matcher = matchers[i]();
      if (matcher && !SegmentMatches(*matcher, segment, length)) {
        accepted = false;
        break;
      }
      segment = slash ? slash + 1 : nullptr;
    }
    if (!accepted) continue;

    // Without a Message the filter cannot be asked, and the path alone decides.
    if (entry.mFilter() == nullptr || optMessage == nullptr) return true;
    // A filter that refuses does not end the search; a later pattern may still accept the same
    // path.
    if (entry.mFilter()->Matches(ConstMessageRef(optMessage, false), optNode)) return true;
  }
  return false;
}

uint32 GetPathDepth(const char* path) {
  if (path == nullptr) return 0;
  if (*path == kSeparator) path++;
  // "/a//b/" gives 3: "a", the empty segment and "b".
  uint32 depth = 0;
  while (*path != '\0') {
    depth++;
    const char* slash = std::strchr(path, kSeparator);
    if (slash == nullptr) break;
    path = slash + 1;
  }
  return depth;
}

const char* GetPathClause(int32 depth, const char* path) {
  if (path == nullptr || depth <= 0) return path;
  // For depth 2, "/a/b" becomes "a/b" and then "b".
  for (int32 i = 0; i < depth; i++) {
    const char* slash = std::strchr(path, kSeparator);
    if (slash == nullptr) return nullptr;
    path = slash + 1;
  }
  return path;
}

}  // namespace zorbel
