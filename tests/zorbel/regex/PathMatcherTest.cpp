/*
 * Checks the matching of slash-separated paths against a set of patterns, each with an optional
 * query filter. A pattern is split into segments, each compiled to its own matcher, and a path
 * must have the same number of segments and pass every one. A path matches the set when at least
 * one pattern fits and that pattern's filter, if a message is given, accepts the message. The
 * remaining tests cover how entries are added, replaced and removed, the two path helpers, and the
 * use of pooled matchers without allocating during a match.
 */
#include <gtest/gtest.h>

#include "QueryFilterTestUtil.h"
#include "regex/NumericQueryFilter.h"
#include "regex/PathMatcher.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using namespace regextest;

namespace {

TEST(PathMatcherTest, SegmentByInsertionTable) {
  struct Case {
    const char* pattern;
    const char* path;
    bool expected;
  };
  static const Case kCases[] = {
      {"*", "maps", true},
      {"*", "/maps", true},
      {"*", "maps/1", false},
      {"*", "", false},
      {"maps/*", "maps/3", true},
      {"maps/*", "maps", false},
      {"maps/*", "maps/3/4", false},
      {"maps/*", "maps/3/", true},  // a trailing "/" adds no segment
      {"maps/*", "Maps/3", false},
      {"a.b/x", "a.b/x", true},
      {"a.b/x", "axb/x", false},
      {"default/maps,traj/1?", "default/traj/12", true},
      {"default/maps,traj/1?", "default/decks/12", false},
      {"default/<1-5>", "default/4", true},
      {"default/<1-5>", "default/6", false},
      {"/maps", "/maps", false},  // a pattern's leading "/" is an empty first segment
      {"/maps", "//maps", true},
      {"a//b", "a//b", true},
      {"a//b", "a/x/b", false},
      {"a/*/b", "a//b", true},
      {"~x/*", "y/1", true},
      {"~x/*", "x/1", false},
  };
  for (const Case& c : kCases) {
    // A new set for each row, since a pattern left from an earlier row could match the path by
    // itself.
    PathMatcher pm;
    ASSERT_TRUE(pm.AddPathPattern(c.pattern, ConstQueryFilterRef()).IsOK()) << c.pattern;
    EXPECT_EQ(pm.MatchesPath(c.path), c.expected) << "pattern [" << c.pattern << "] path [" << c.path << "]";
  }
}

TEST(PathMatcherTest, LongSegmentsMatchToo) {
  const std::string longName(600, 'n');
  PathMatcher pm;
  ASSERT_TRUE(pm.AddPathPattern(("a/" + longName + "/b").c_str(), ConstQueryFilterRef()).IsOK());
  EXPECT_TRUE(pm.MatchesPath(("a/" + longName + "/b").c_str()));
  // Differs only after 600 equal characters, so a comparison that cut the segment short would
  // wrongly accept it.
  EXPECT_FALSE(pm.MatchesPath(("a/" + longName + "x/b").c_str()));
}

TEST(PathMatcherTest, FiltersApplyOnlyWithAMessage) {
  PathMatcher pm;
  ASSERT_TRUE(pm.AddPathPattern("maps/*", ConstQueryFilterRef(new Int32QueryFilter("o_per", 0, 1))).IsOK());
  MessageRef pass = NewMessage(), fail = NewMessage();
  ASSERT_TRUE(pass()->AddInt32("o_per", 1).IsOK());
  ASSERT_TRUE(fail()->AddInt32("o_per", 2).IsOK());
  // Without a message the filter is not consulted and the path alone decides.
  EXPECT_TRUE(pm.MatchesPath("maps/1"));
  EXPECT_TRUE(pm.MatchesPath("maps/1", pass()));
  EXPECT_FALSE(pm.MatchesPath("maps/1", fail()));

  // A later pattern without a filter is tried when the first one's filter refuses.
  ASSERT_TRUE(pm.AddPathPattern("*/1", ConstQueryFilterRef()).IsOK());
  EXPECT_TRUE(pm.MatchesPath("maps/1", fail()));
  EXPECT_FALSE(pm.MatchesPath("maps/2", fail()));

  // The same pattern again keeps one entry in its place; the new filter replaces the old.
  ASSERT_TRUE(pm.AddPathPattern("maps/*", ConstQueryFilterRef(new Int32QueryFilter("o_per", 0, 2))).IsOK());
  EXPECT_EQ(pm.GetNumPatterns(), 2u);
  EXPECT_EQ(*pm.GetEntries().GetFirstKey(), "maps/*");
  EXPECT_TRUE(pm.MatchesPath("maps/2", fail()));
  EXPECT_FALSE(pm.MatchesPath("maps/2", pass()));
}

TEST(PathMatcherTest, AddAndRemove) {
  PathMatcher pm;
  // An empty pattern is accepted without error but adds no entry.
  EXPECT_TRUE(pm.AddPathPattern("", ConstQueryFilterRef()).IsOK());
  EXPECT_EQ(pm.GetNumPatterns(), 0u);
  EXPECT_EQ(pm.RemovePathPattern("x/*"), kDataNotFound);
  ASSERT_TRUE(pm.AddPathPattern("x/*", ConstQueryFilterRef()).IsOK());
  EXPECT_TRUE(pm.RemovePathPattern("x/*").IsOK());
  EXPECT_EQ(pm.RemovePathPattern("x/*"), kDataNotFound);
  EXPECT_FALSE(pm.MatchesPath("x/1"));

  // A segment that does not compile leaves the set as it was.
  ASSERT_TRUE(pm.AddPathPattern("keep", ConstQueryFilterRef()).IsOK());
  // The second segment has an empty alternative between its commas. The valid "a" before it must
  // not leave a partial entry behind.
  EXPECT_EQ(pm.AddPathPattern("a/b,,c", ConstQueryFilterRef()), kBadArgument);
  EXPECT_EQ(pm.GetNumPatterns(), 1u);
  EXPECT_TRUE(pm.MatchesPath("keep"));

  // "*" segments hold no matcher.
  ASSERT_TRUE(pm.AddPathPattern("a/*/c", ConstQueryFilterRef()).IsOK());
  const PathMatcherEntry* e = pm.GetEntries().FindValue("a/*/c");
  ASSERT_NE(e, nullptr);
  const Queue<StringMatcherRef>& segs = e->mParser()->GetStringMatchers();
  ASSERT_EQ(segs.GetNumItems(), 3u);
  EXPECT_TRUE(segs[0].IsValid());
  // The null ref keeps its place in the queue so that positions still line up with the path's
  // segments. Code that walks the queue has to test for null before using a matcher.
  EXPECT_FALSE(segs[1].IsValid());
  EXPECT_TRUE(segs[2].IsValid());
}

TEST(PathMatcherTest, DepthAndClause) {
  struct DepthCase {
    const char* path;
    uint32 depth;
  };
  // One leading and one trailing "/" add no depth, while an empty segment between slashes does.
  // "//" loses its leading slash, and what remains is one empty segment closed by a slash, hence
  // 1.
  static const DepthCase kDepths[] = {
      {"", 0}, {"/", 0}, {"a", 1}, {"/a", 1}, {"a/", 1}, {"a/b", 2}, {"/a/b/", 2}, {"a//b", 3}, {"//", 1},
  };
  for (const DepthCase& c : kDepths) EXPECT_EQ(GetPathDepth(c.path), c.depth) << c.path;

  struct ClauseCase {
    int32 depth;
    const char* path;
    const char* expected;  // null = none
  };
  // The clause is what follows the given number of slashes, and a leading "/" counts here, unlike
  // in GetPathDepth: "/a/b" at 1 gives "a/b" and needs 2 to reach "b". Zero or less returns the
  // whole path. "a/b/c" has only two slashes, so 3 gives null, whereas "a/" at 1 gives an empty
  // string.
  static const ClauseCase kClauses[] = {
      {0, "a/b/c", "a/b/c"}, {-1, "a/b", "a/b"}, {1, "a/b/c", "b/c"}, {2, "a/b/c", "c"},
      {3, "a/b/c", nullptr}, {1, "/a/b", "a/b"}, {2, "/a/b", "b"},    {1, "a/", ""},
  };
  for (const ClauseCase& c : kClauses) {
    const char* got = GetPathClause(c.depth, c.path);
    if (c.expected == nullptr)
      EXPECT_EQ(got, nullptr) << c.depth << " " << c.path;
    else
      EXPECT_STREQ(got, c.expected) << c.depth << " " << c.path;
  }
}

TEST(PathMatcherTest, MatchingAllocatesNothingAndPoolsAreReused) {
  PathMatcher pm;
  ASSERT_TRUE(pm.AddPathPattern("default/maps/*/nodes/<0-99>", ConstQueryFilterRef()).IsOK());
  ASSERT_TRUE(pm.AddPathPattern("default/traj/*", ConstQueryFilterRef(new Int32QueryFilter("o_per", 0, 1))).IsOK());
  MessageRef m = NewMessage();
  ASSERT_TRUE(m()->AddInt32("o_per", 1).IsOK());
  {
    // Patterns and message exist before the counter starts, so only the matching is measured.
    testsupport::AllocationCounter counter;
    bool all = true;
    for (int i = 0; i < 100; i++)
      all = all && pm.MatchesPath("/default/maps/3/nodes/42") && pm.MatchesPath("default/traj/x", m()) &&
            !pm.MatchesPath("default/maps/3/nodes/420");
    EXPECT_TRUE(all);
    EXPECT_EQ(counter.Allocations(), 0u);
  }
  // Subscribing and unsubscribing takes lists and matchers from their pools.
  const uint32 sparesBefore = GetStringMatcherPool().GetNumSpareObjects();
  ASSERT_TRUE(pm.AddPathPattern("x/y", ConstQueryFilterRef()).IsOK());
  // "x/y" has two segments that are not "*" and takes one matcher for each. Adding 2 on this side
  // avoids an unsigned wrap; the check needs at least two spares in the pool beforehand.
  EXPECT_EQ(GetStringMatcherPool().GetNumSpareObjects() + 2, sparesBefore);
  ASSERT_TRUE(pm.RemovePathPattern("x/y").IsOK());
  EXPECT_EQ(GetStringMatcherPool().GetNumSpareObjects(), sparesBefore);
}

}  // namespace
