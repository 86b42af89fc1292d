/*
 * Runs StringMatcher through tables of pattern, mode, text and expected result, then checks how
 * one object behaves when its pattern is changed, copied, swapped or recycled. A simple pattern
 * takes one of two routes: a range form such as "<5-10>" becomes a list of number ranges with no
 * regular expression, and other text is compiled. Negation flips whichever result comes out. The
 * later tests therefore look at pattern text, negation, ranges and compiled state together, since
 * a leftover of one would spoil the next match. The last test ties the escaping helpers to the
 * matcher by using an escaped name as a pattern.
 */
#include <gtest/gtest.h>

#include "regex/StringMatcher.h"

using namespace zorbel;

namespace {

struct MatchCase {
  // Written as a C++ literal, so a pattern with one backslash shows two here: "a\\*" reaches the
  // matcher as a, backslash, asterisk.
  const char* pattern;
  bool simple;
  const char* text;
  bool expected;
};

TEST(StringMatcherTest, MatchesByTheSimpleAndRegexRules) {
  static const MatchCase kCases[] = {
      // One asterisk: everything, the empty text too.
      {"*", true, "", true},
      {"*", true, "anything/at all", true},
      // A plain name: exactly that text, case counts.
      {"mix", true, "mix", true},
      {"mix", true, "mix1", false},
      {"mix", true, "mi", false},
      {"mix", true, "MIX", false},
      // Comma list: whole alternatives, anchored together.
      {"maps,traj,decks", true, "maps", true},
      {"maps,traj,decks", true, "traj", true},
      {"maps,traj,decks", true, "decks", true},
      {"maps,traj,decks", true, "mapstraj", false},
      {"maps,traj,decks", true, "trajx", false},
      {"a*,b", true, "axyz", true},
      {"a*,b", true, "xb", false},
      // Full stop and plus are literal; question mark is any one character.
      {"a.b", true, "a.b", true},
      {"a.b", true, "axb", false},
      {"a+", true, "a+", true},
      {"a+", true, "aa", false},
      {"a?c", true, "abc", true},
      {"a?c", true, "ac", false},
      // Backslash escapes.
      {"a\\*", true, "a*", true},
      {"a\\*", true, "ab", false},
      {"ab\\", true, "ab\\", true},
      {"ab\\", true, "ab", false},
      {"a\\,b", true, "a,b", true},
      {"\\w", true, "w", true},  // an escaped letter stays a letter, not a word class
      // Regular-expression characters keep their meaning inside a simple pattern.
      {"[ab]x", true, "bx", true},
      {"[ab]x", true, "cx", false},
      {"x(1|2)", true, "x2", true},
      // Negation.
      {"~", true, "", false},
      {"~", true, "a", true},
      {"~mix", true, "mix", false},
      {"~mix", true, "mixer", true},
      {"~mix", true, "", true},
      // Grave accent: raw, unanchored.
      {"`b.d", true, "abcde", true},
      {"`b.d", true, "bd", false},
      {"~`^a", true, "ba", true},
      {"~`^a", true, "ab", false},
      // The empty simple pattern matches only the empty text.
      {"", true, "", true},
      {"", true, "a", false},
      // Regular-expression mode: as given, never negated, never a range.
      {"^a.c$", false, "abc", true},
      {"^a.c$", false, "abcd", false},
      {"b", false, "abc", true},
      {"~a", false, "~a", true},
      {"~a", false, "b", false},
      {"<1-5>", false, "<1-5>", true},
      {"<1-5>", false, "3", false},
      // A leading literal "<" and range forms that are no range form.
      {"\\<1-5>", true, "<1-5>", true},
      {"\\<1-5>", true, "3", false},
      {"<1>>", true, "<1>>", true},
      {"<1>>", true, "1", false},
      {"<1>x", true, "<1>x", true},
  };
  for (const MatchCase& c : kCases) {
    // The constructor hands back no status, so a row whose pattern is refused shows up only as a
    // wrong Match result; the status itself is tested in
    // RefusesEmptyAlternativesAndBadExpressions.
    StringMatcher m(c.pattern, c.simple);
    EXPECT_EQ(m.Match(c.text), c.expected)
        << "pattern [" << c.pattern << "] simple=" << c.simple << " text [" << c.text << "]";
  }
}

TEST(StringMatcherTest, NumericRanges) {
  struct RangeCase {
    const char* pattern;
    const char* text;
    bool expected;
  };
  // The number is read from the start of the text: "10abc" counts as 10 and passes "<5-10>", while
  // " 7" and "x7" do not begin with a digit and fail. An empty item stands for the full range, so
  // "<1,>" accepts 99 and "<1,,4>" accepts 0. In "<1x2-3y4>" the digits join to 12 and 34, which
  // lets 20 in and keeps 35 out.
  static const RangeCase kCases[] = {
      {"<5-10>", "4", false},   {"<5-10>", "5", true},      {"<5-10>", "10", true},
      {"<5-10>", "11", false},  {"<5-10>", "10abc", true},  {"<5-10>", " 7", false},
      {"<5-10>", "x7", false},  {"<5-10>", "", false},      {"<-3>", "0", true},
      {"<-3>", "3", true},      {"<-3>", "4", false},       {"<3->", "2", false},
      {"<3->", "4294967295", true},
      {"<10-5>", "7", true},    {"<10-5>", "11", false},    {"<>", "0", true},
      {"<>", "123456", true},   {"<>", "a", false},         {"<1,3,7-9>", "3", true},
      {"<1,3,7-9>", "2", false}, {"<1,3,7-9>", "8", true},  {"<1,>", "99", true},
      {"<1,,4>", "0", true},    {"< 7 >", "7", true},       {"< 7 >", "8", false},
      // Digits of a ranged item are taken wherever they stand.
      {"<1x2-3y4>", "20", true}, {"<1x2-3y4>", "35", false},
      // Negation: non-numbers and numbers outside the ranges.
      {"~<5-10>", "7", false},  {"~<5-10>", "11", true},    {"~<5-10>", "abc", true},
      // A number too long for 32 bits counts as the largest one.
      {"<4294967295>", "99999999999", true},
  };
  for (const RangeCase& c : kCases) {
    StringMatcher m(c.pattern, true);
    // A range pattern works without a compiled expression, so a false IsRegexValid() is no sign of
    // failure here.
    EXPECT_FALSE(m.IsRegexValid()) << c.pattern;
    EXPECT_EQ(m.Match(c.text), c.expected) << "pattern [" << c.pattern << "] text [" << c.text << "]";
  }

  StringMatcher m;
  ASSERT_TRUE(m.SetPattern("<10-5,7,-3,3->", true).IsOK());
  // Reversed bounds are swapped (10-5 gives 5 to 10), a missing lower bound becomes 0 and a
  // missing upper one the largest 32-bit value. The items stay in written order and are not
  // merged, although 7 already lies within 5 to 10.
  const StringMatcher::IDRange kExpected[] = {{5, 10}, {7, 7}, {0, 3}, {3, 0xFFFFFFFFu}};
  // Must be an ASSERT: with fewer than four ranges the loop below would index past the end.
  ASSERT_EQ(m.GetRanges().GetNumItems(), 4u);
  for (uint32 i = 0; i < 4; i++) EXPECT_TRUE(m.GetRanges()[i] == kExpected[i]) << i;
}

TEST(StringMatcherTest, RefusesEmptyAlternativesAndBadExpressions) {
  struct StatusCase {
    const char* pattern;
    bool simple;
    bool ok;
  };
  // An alternative with nothing in it is refused in both modes, but a bar counts as a separator
  // only outside brackets and when not escaped, so "[|]" and "\\|a" pass. "x()" passes because no
  // bar is involved, and "^|a" because the anchor fills the left side. The lone grave accent
  // leaves an empty raw expression, refused like "" in regular-expression mode, whereas "" as a
  // simple pattern is fine.
  static const StatusCase kCases[] = {
      {"a,,b", true, false},  {",a", true, false},     {"a,", true, false},
      {"", true, true},       {"", false, false},      {"a||b", false, false},
      {"|a", false, false},   {"a|", false, false},    {"(|a)", false, false},
      {"(a|)", false, false}, {"x()", false, true},    {"a|b", false, true},
      {"[|]", false, true},   {"[]|]a", false, true},  {"[[:alpha:]|]", false, true},
      {"\\|a", false, true},  {"(", false, false},     {"a[", false, false},
      {"`", true, false},     {"~,", true, false},     {"<", true, true},
      {"^|a", false, true},
  };
  for (const StatusCase& c : kCases) {
    StringMatcher m;
    const status_t ret = m.SetPattern(c.pattern, c.simple);
    EXPECT_EQ(ret.IsOK(), c.ok) << "pattern [" << c.pattern << "] simple=" << c.simple;
    if (!c.ok) {
      EXPECT_EQ(ret, kBadArgument) << c.pattern;
      EXPECT_FALSE(m.IsRegexValid());
      // The refused text is still stored, so a caller can report which pattern failed.
      EXPECT_EQ(m.GetPattern(), c.pattern);
    }
  }
}

TEST(StringMatcherTest, FailedCompileMatchesNothingOrEverythingWhenNegated) {
  StringMatcher plain("a,,b", true);
  // Negation is applied to the result of the failed match: nothing matches, and the flip turns
  // that into a match for each text, even "a,,b" itself.
  StringMatcher negated("~a,,b", true);
  for (const char* text : {"", "a", "b", "a,,b"}) {
    EXPECT_FALSE(plain.Match(text)) << text;
    EXPECT_TRUE(negated.Match(text)) << text;
  }
  // No pattern was set at all, which differs from setting "" as a simple pattern: that one matches
  // the empty text, this one does not.
  StringMatcher empty;
  EXPECT_FALSE(empty.Match(""));
  EXPECT_FALSE(empty.Match("x"));
}

TEST(StringMatcherTest, SetPatternStartsFromScratch) {
  StringMatcher m;
  ASSERT_TRUE(m.SetPattern("~<1-3>", true).IsOK());
  EXPECT_TRUE(m.IsPatternNegated());
  // Goes from a negated range to a plain wildcard on the same object. If the old ranges survived,
  // "2" would still match through 1 to 3; if the old negation survived, "xy" would be refused.
  ASSERT_TRUE(m.SetPattern("x*", true).IsOK());
  EXPECT_FALSE(m.IsPatternNegated());
  EXPECT_TRUE(m.GetRanges().IsEmpty());
  EXPECT_TRUE(m.Match("xy"));
  EXPECT_FALSE(m.Match("2"));
  // The opposite direction: the expression compiled for "x*" has to go when a range form takes its
  // place.
  ASSERT_TRUE(m.SetPattern("<1-3>", true).IsOK());
  EXPECT_FALSE(m.IsRegexValid());
  EXPECT_TRUE(m.Match("2"));
  m.Reset();
  EXPECT_TRUE(m.GetPattern().IsEmpty());
  EXPECT_FALSE(m.IsPatternSimple());
  EXPECT_FALSE(m.Match("2"));
}

TEST(StringMatcherTest, AssignRecompilesAndSwapKeepsBothWorking) {
  StringMatcher a("ab*", true);
  StringMatcher b("~x", true);
  StringMatcher c;
  c = a;
  EXPECT_EQ(c.GetPattern(), "ab*");
  EXPECT_TRUE(c.IsRegexValid());
  // Changes the source after the assignment, so a compiled expression shared between the two would
  // show up in the next two checks.
  a.SetPattern("zz", true);
  EXPECT_TRUE(c.Match("abc"));  // its own compiled copy
  EXPECT_FALSE(c.Match("zz"));

  // Pattern text, negation and compiled state have to move together. Were only some of them
  // exchanged, c would report "~x" while still matching by "ab*", or without the flip.
  c.SwapContents(b);
  EXPECT_EQ(c.GetPattern(), "~x");
  EXPECT_TRUE(c.IsPatternNegated());
  EXPECT_TRUE(c.Match("y"));
  EXPECT_FALSE(c.Match("x"));
  EXPECT_EQ(b.GetPattern(), "ab*");
  EXPECT_TRUE(b.Match("abab"));
  EXPECT_FALSE(b.Match("x"));
}

TEST(StringMatcherTest, PooledMatcherIsResetOnRelease) {
  // Kept for its address alone, to compare with the next object from the pool; it is not
  // dereferenced once the inner block has ended.
  StringMatcher* raw = nullptr;
  {
    // The inner block ends the life of this only reference, and that is what returns the matcher
    // to the pool.
    StringMatcherRef ref(GetStringMatcherPool().ObtainObject());
    ASSERT_TRUE(ref.IsValid());
    raw = ref();
    ASSERT_TRUE(ref->SetPattern("abc", true).IsOK());
    EXPECT_TRUE(ref->Match("abc"));
  }
  StringMatcherRef again(GetStringMatcherPool().ObtainObject());
  ASSERT_TRUE(again.IsValid());
  EXPECT_EQ(again(), raw);  // the released object is the first reused
  // The same object comes back without its old pattern, so a user of the pool does not inherit
  // "abc" from the previous one.
  EXPECT_TRUE(again->GetPattern().IsEmpty());
  EXPECT_FALSE(again->IsRegexValid());
  EXPECT_FALSE(again->Match("abc"));
}

TEST(StringMatcherTest, RegexTokensAndEscaping) {
  for (char c : {'$', '(', ')', '*', '+', ',', '-', '=', '?', '[', ']', '\\', '^', '{', '}', '|'}) {
    EXPECT_TRUE(IsRegexToken(c, false)) << c;
    EXPECT_TRUE(IsRegexToken(c, true)) << c;
  }
  // These two have a meaning only at the start of a simple pattern (range and negation), hence the
  // second argument that says whether the character is the first.
  for (char c : {'<', '~'}) {
    EXPECT_FALSE(IsRegexToken(c, false)) << c;
    EXPECT_TRUE(IsRegexToken(c, true)) << c;
  }
  // The full stop is no token because a simple pattern takes it literally. The bytes 0x80 and 0xFF
  // are negative where char is signed, so they cover a lookup that would use the character as an
  // index.
  for (char c : {'.', 'a', '0', '#', '>', '/', '`', char(0x80), char(0xFF), ' '})
    EXPECT_FALSE(IsRegexToken(c, true)) << int(c);

  struct EscapeCase {
    const char* text;
    const char* set;
    const char* expected;
  };
  // With a null set the tokens above are escaped, "<" and "~" just in first place: "~a~" keeps its
  // last tilde bare. A given set replaces that choice, so "." as the set escapes the full stop in
  // "a.b*" and leaves the asterisk alone.
  static const EscapeCase kCases[] = {
      {"<a<b", nullptr, "\\<a<b"},
      {"~a~", nullptr, "\\~a~"},
      {"a.b", nullptr, "a.b"},
      {"n*(1)", nullptr, "n\\*\\(1\\)"},
      {"a,b-c", nullptr, "a\\,b\\-c"},
      {"", nullptr, ""},
      {"a.b*", ".", "a\\.b*"},
  };
  for (const EscapeCase& c : kCases) EXPECT_EQ(EscapeRegexTokens(c.text, c.set), c.expected) << c.text;

  // An escaped name used as a simple pattern matches exactly that name.
  const char* kName = "<mix*(2),a";
  StringMatcher m(EscapeRegexTokens(kName), true);
  EXPECT_TRUE(m.Match(kName));
  // The asterisk is exchanged for "x"; this would slip through if the escaped asterisk still
  // worked as a wildcard.
  EXPECT_FALSE(m.Match("<mixx(2),a"));
}

}  // namespace
