/*
 * Pins down the observable behaviour of String: its text, and also its buffer sizes, allocations
 * and hash values. Most tests run a table of inputs and expected results through one operation.
 * The buffer tests rest on two forms of storage, eight bytes inside the object and a separate
 * block for longer text, and check that content survives each passage between them. Many cases
 * pass a String, or a pointer into its buffer, to its own methods, since a change of buffer could
 * otherwise destroy the source while it is being read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "support/CountingAllocator.h"
#include "support/HashFunctions.h"
#include "util/String.h"

using namespace zorbel;

namespace {

// True while the characters live inside the String object itself (no heap block).
bool IsInlineStorage(const String& s) {
  // Compares addresses: a character pointer within the object's own sizeof(String) bytes means
  // inline storage, while a separate block lies outside that range.
  const auto* object = reinterpret_cast<const char*>(&s);
  return s.GetChars() >= object && s.GetChars() < object + sizeof(String);
}

// Padding an empty String on the right up to count characters leaves just count copies of c.
String Repeat(char c, uint32 count) { return String().Padded(count, true, c); }

}  // namespace

// ---- Buffer growth ------------------------------------------------------------------------------

TEST(String, GrowthPolicySizes) {
  struct Case {
    const char* start;  // content before the reservation
    uint32 request;     // bytes requested, terminator included
    uint32 expected;    // resulting buffer size
  };
  // The rules, worked through for a non-empty String: 31 gives 31 + 7 = 38; 33 gives 2 * 33 - 3 =
  // 63, so 64; 34 gives 65, so 128. A request of 1026 gives 2049, for which the next power would
  // be 4096, and there the page-like sizes take over: 4096 - 12 = 4084. A request of 4084 must
  // land above itself, so it moves on to 2 * 4096 - 12 = 8180, and 100000 ends at 25 * 4096 - 12 =
  // 102388.
  const Case cases[] = {
      {"a", 5, 8},         // fits inline: nothing happens
      {"a", 9, 16},        // non-empty inline: n + 7 below 32
      {"", 9, 9},          // empty and inline: the first block is exact
      {"", 1000, 1000},    // ... however large
      {"a", 31, 38},
      {"a", 32, 64},       // smallest power of two above 2n - 3
      {"a", 33, 64},
      {"a", 34, 128},
      {"a", 1000, 2048},
      {"a", 1026, 4084},   // from 4084 on: 4096k - 12 above n
      {"a", 4083, 4084},
      {"a", 4084, 8180},
      {"a", 8180, 12276},
      {"a", 100000, 102388},
  };
  for (const Case& c : cases) {
    String s(c.start);
    ASSERT_EQ(s.ReserveBuffer(c.request), kOK);
    EXPECT_EQ(s.GetBufferSize(), c.expected) << "'" << c.start << "' reserve " << c.request;
    EXPECT_STREQ(s.GetChars(), c.start);
  }
}

TEST(String, GrowthThroughSettersAndAppenders) {
  String seven("1234567");
  EXPECT_EQ(seven.GetBufferSize(), 8u);
  // Seven characters and the terminator fill the eight inline bytes. The eighth character needs
  // nine bytes, and 9 + 7 gives 16.
  seven += '8';
  EXPECT_EQ(seven.GetBufferSize(), 16u);
  EXPECT_STREQ(seven.GetChars(), "12345678");

  String fresh;
  // The String was empty and inline, so its first block is exact: nine characters and the
  // terminator make 10.
  ASSERT_EQ(fresh.SetFromChars("123456789"), kOK);
  EXPECT_EQ(fresh.GetBufferSize(), 10u);

  // Growing a heap block keeps the content (realloc path).
  String grown("0123456789");
  // The final 210 characters need 211 bytes. The last growth happens when 129 bytes no longer fit
  // into 128: 2 * 129 - 3 = 255, rounded up to 256.
  for (int i = 0; i < 200; i++) grown += char('a' + i % 26);
  EXPECT_EQ(grown.Length(), 210u);
  EXPECT_EQ(std::strncmp(grown.GetChars(), "0123456789abc", 13), 0);
  EXPECT_EQ(grown.GetBufferSize(), 256u);

  // Emptying with SetFromChars keeps the block; an empty substring goes back inline.
  grown.SetFromChars("");
  EXPECT_EQ(grown.GetBufferSize(), 256u);
  EXPECT_STREQ(grown.GetChars(), "");
  grown.SetFromChars("0123456789");
  // The range starts at 3 and ends at 2, so it is empty. The source is the String itself, which
  // gives up its block here.
  grown.SetFromSubstring(grown, 3, 2);
  EXPECT_EQ(grown.GetBufferSize(), 8u);
  EXPECT_EQ(grown.Length(), 0u);
  EXPECT_TRUE(IsInlineStorage(grown));
}

TEST(String, SizesBeyondFourGigabytesAreRefused) {
  // Requests whose block would not fit 32 bits fail cleanly instead of wrapping around.
  String s("abc");
  // A refused reservation must leave both the text and the buffer size as they were, so a caller
  // can go on using the String after the error.
  EXPECT_EQ(s.ReserveBuffer(0xFFFFFFF8u), kOutOfMemory);
  EXPECT_STREQ(s.GetChars(), "abc");
  EXPECT_EQ(s.GetBufferSize(), 8u);
  // Three characters times 0x7FFFFFFF is about 6.4 billion, beyond 32 bits. Padding to 0xFFFFFFFF
  // characters needs one more byte for the terminator, which would wrap to 0. Both give an empty
  // String, not the unchanged "ab".
  EXPECT_TRUE(String("ab").WithAppended("xyz", 0x7FFFFFFFu).IsEmpty());
  EXPECT_TRUE(String("ab").Padded(0xFFFFFFFFu).IsEmpty());
}

TEST(String, ShortStringsAllocateNothing) {
  // Created before the first String, so that constructors and temporaries are counted as well as
  // the named results.
  testsupport::AllocationCounter counter;
  String a("1234567");
  String b(a);
  String c;
  c = b;
  c += "";
  String d("ab");
  d += 'c';
  d += d;                                   // "abcabc"
  String e = String("%1!").SubstituteArg("xy");
  String f = String("v%1").SubstituteArg(int32(42), "%i");
  String g = String("ab").Padded(7, false, '0');
  String h = String(" aBc ").Trimmed().ToUpperCase();
  String i("aXa");
  i.Replace(String("a"), String("bb"));    // "bbXbb": grows, still inline
  String j = String("a") + "bcdefg";
  String k(std::move(j));
  // Read straight after the operations, so nothing the checks below do can enter the count.
  EXPECT_EQ(counter.Allocations(), 0u);

  // j is left out because its contents were moved into k; it is checked for emptiness at the end.
  for (const String* s : {&a, &b, &c, &d, &e, &f, &g, &h, &i, &k}) {
    EXPECT_TRUE(IsInlineStorage(*s)) << s->GetChars();
    EXPECT_EQ(s->GetBufferSize(), 8u) << s->GetChars();
  }
  EXPECT_STREQ(d.GetChars(), "abcabc");
  EXPECT_STREQ(e.GetChars(), "xy!");
  EXPECT_STREQ(f.GetChars(), "v42");
  EXPECT_STREQ(g.GetChars(), "00000ab");
  EXPECT_STREQ(h.GetChars(), "ABC");
  EXPECT_STREQ(i.GetChars(), "bbXbb");
  EXPECT_STREQ(k.GetChars(), "abcdefg");
  EXPECT_TRUE(j.IsEmpty());
}

// Longer Strings of up to 256 bytes take their blocks from the store of small blocks: made and
// dropped again and again they allocate nothing once warm, and growing across the store's size
// classes and past its largest into the heap, and shrinking back, keeps every character.
TEST(String, LongStringsReuseGivenBackBlocksAndKeepTheirCharacters) {
  const std::string text(600, 'x');
  std::string pattern;
  for (int i = 0; i < 600; i++) pattern += char('a' + i % 26);
  // Warms the store. The measured loop also holds two Strings of equal length at a time, s and
  // copy, so one block per class would not be enough.
  for (uint32 length : {8u, 20u, 40u, 100u, 200u}) {  // two blocks of each class, as the loop holds
    String a(text.c_str(), length), b(a);
  }
  {
    testsupport::AllocationCounter counter;
    for (int round = 0; round < 10; round++) {
      // The lengths sit near the class edges: 15 characters and the terminator fill 16 bytes,
      // while 16 characters need 17. The longest, 255, needs exactly the 256 bytes that the store
      // still serves.
      for (uint32 length : {8u, 15u, 16u, 31u, 60u, 127u, 200u, 255u}) {
        String s(text.c_str(), length);
        String copy(s);
        EXPECT_EQ(copy.Length(), length);
      }
    }
    EXPECT_EQ(counter.Allocations(), 0u);
  }

  String grown;
  // The whole text is compared after each character, so a failure names the length at which a
  // change of block lost something.
  for (uint32 i = 0; i < 600; i++) {
    grown += pattern[i];
    ASSERT_EQ(std::string(grown.GetChars()), pattern.substr(0, i + 1)) << "length " << i + 1;
  }
  ASSERT_EQ(grown.SetFromChars(pattern.c_str(), 9), kOK);  // keeps its (heap) block
  EXPECT_EQ(std::string(grown.GetChars()), pattern.substr(0, 9));
  String reserved(pattern.substr(0, 12).c_str());
  // 64 and 65, and 256 and 257, lie on either side of an edge; with 257 the text has to move out
  // of the store into the heap.
  for (uint32 size : {30u, 64u, 65u, 256u, 257u, 5000u}) {
    ASSERT_EQ(reserved.ReserveBuffer(size), kOK);
    EXPECT_EQ(std::string(reserved.GetChars()), pattern.substr(0, 12)) << "reserved " << size;
  }
}

// ---- Setting, copying, appending ----------------------------------------------------------------

// A new String filled from a byte form's bytes, exactly readable and no more (the buffer of each
// case is as long as its bytes, so a read past them is an error under the sanitizers): the same
// String that SetFromChars makes, whether the first NUL is in the first word, on a word's edge,
// in the bytes after the last whole word, or missing.
TEST(String, SetNewFromCharsReadsOnlyItsBytes) {
  // The lengths are given explicitly because a std::string made from a plain literal stops at the
  // first NUL. For "ab", NUL and more text, the bytes after that NUL must be ignored, so the
  // result is "ab".
  const std::string cases[] = {
      std::string("", 0),
      std::string("\0", 1),
      std::string("abc\0", 4),
      std::string("seven77\0", 8),
      std::string("eight888\0", 9),
      std::string("eight888", 8),
      std::string("fifteen15151515\0", 16),
      std::string("subscriber-key-17\0", 18),
      std::string("ab\0cdefghijklmnop\0", 19),
      std::string("no terminator at all", 20),
      std::string("sixteen-sixteen!", 16),
      std::string("thirty-two characters, exactly..", 32),
      std::string("thirty-three characters, and a NUL\0", 35),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    // For the empty case this is an array of length zero, which still yields a valid non-null
    // pointer with no readable byte behind it.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    String fresh;
    ASSERT_EQ(fresh.SetNewFromChars(exact.get(), uint32(bytes.size())), kOK);
    String reference;
    ASSERT_EQ(reference.SetFromChars(bytes.data(), uint32(bytes.size())), kOK);
    EXPECT_EQ(fresh, reference);
    EXPECT_EQ(fresh.Length(), reference.Length());
    EXPECT_EQ(fresh.GetBufferSize(), reference.GetBufferSize());
    EXPECT_EQ(fresh.GetChars()[fresh.Length()], '\0');
    if (fresh.IsInline()) {
      // An inline String must also have zeros in its unused bytes: "abc" needs them at indexes 3
      // to 7, not just a terminator at 3. For longer Strings only the terminator is checked.
      for (uint32 k = fresh.Length(); k < 8; k++) EXPECT_EQ(fresh.GetChars()[k], '\0') << k;
    }
  }
}

TEST(String, SettingCopyingAndSwapping) {
  EXPECT_STREQ(String(nullptr).GetChars(), "");
  EXPECT_STREQ(String("abcdef", 3).GetChars(), "abc");

  String src("hello world, long enough for the heap");
  String part;
  // The end index is exclusive: 6 to 11 gives the five characters "world". A start beyond the end,
  // as in the last check of this group, gives an empty String.
  ASSERT_EQ(part.SetFromSubstring(src, 6, 11), kOK);
  EXPECT_STREQ(part.GetChars(), "world");
  EXPECT_STREQ(src.Substring(31).GetChars(), "e heap");
  EXPECT_STREQ(src.Substring(3, 2).GetChars(), "");

  // A source inside the String's own buffer.
  String self("0123456789abcdef");
  // Source and target overlap here: the four characters at offset 4 have to arrive at offset 0
  // before anything overwrites or frees them.
  ASSERT_EQ(self.SetFromSubstring(self, 4, 8), kOK);
  EXPECT_STREQ(self.GetChars(), "4567");
  String own("0123456789abcdef");
  ASSERT_EQ(own.SetFromChars(own.GetChars() + 10), kOK);
  EXPECT_STREQ(own.GetChars(), "abcdef");

  // Copies own their characters.
  String copy(src);
  copy += "!";
  EXPECT_NE(copy, src);
  EXPECT_NE(copy.GetChars(), src.GetChars());

  String x("short"), y("a much longer text on the heap");
  // One side is inline and the other is not, so swapping pointers alone would not do. The last
  // check makes sure that y's characters lie in y and not in x.
  x.SwapContents(y);
  EXPECT_STREQ(x.GetChars(), "a much longer text on the heap");
  EXPECT_STREQ(y.GetChars(), "short");
  EXPECT_TRUE(IsInlineStorage(y));
}

TEST(String, AppendingIncludingToItself) {
  String s("abc");
  // Six characters and the terminator need seven bytes, so this first doubling stays inline; the
  // next needs 13 and has to change buffers.
  s += s;
  EXPECT_STREQ(s.GetChars(), "abcabc");
  s += s;  // crosses into the heap while reading itself
  EXPECT_STREQ(s.GetChars(), "abcabcabcabc");

  String t("0123456789");
  // The argument points into t's own buffer, at "56789". If t has to grow, that pointer goes
  // stale, yet the appended text must be the old characters.
  t += t.GetChars() + 5;  // text inside its own buffer
  EXPECT_STREQ(t.GetChars(), "012345678956789");
  // Null counts as empty text. With the NUL below, the length stays at 10 + 5 = 15.
  t += static_cast<const char*>(nullptr);
  t += '\0';  // a NUL is never stored
  EXPECT_EQ(t.Length(), 15u);

  EXPECT_STREQ((String("ab") + String("cd")).GetChars(), "abcd");
  EXPECT_STREQ((String("ab") + "cdefghijkl").GetChars(), "abcdefghijkl");
  EXPECT_STREQ(("x" + String("y")).GetChars(), "xy");
  // The concatenation reserves exactly once: its block is exact.
  EXPECT_EQ((String("0123456789") + "0123456789").GetBufferSize(), 21u);
}

TEST(String, RepeatingWordsAndPadding) {
  struct Case {
    String result;
    const char* expected;
  };
  const String ab("ab");
  // WithAppendedWord puts the separator in only if both sides have text and neither already has it
  // at the joint. Padded treats its number as a minimum, so "123456" padded to 5 is not cut; true
  // pads on the right, false on the left. WithoutSuffix strips every trailing match unless given a
  // limit: "a///" with 2 leaves "a/".
  const Case cases[] = {
      {ab.WithAppended("xy", 3), "abxyxyxy"},
      {ab.WithAppended(ab, 2), "ababab"},
      {ab.WithPrepended("-", 4), "----ab"},
      {ab.WithPrepended(ab), "abab"},
      {ab.WithAppended(static_cast<const char*>(nullptr), 5), "ab"},
      {ab.WithAppended("x", 0), "ab"},
      {String("a").WithAppendedWord("b", " "), "a b"},
      {String("a ").WithAppendedWord("b", " "), "a b"},
      {String("a").WithAppendedWord(" b", " "), "a b"},
      {String().WithAppendedWord("b", " "), "b"},
      {String("a").WithAppendedWord("", " "), "a"},
      {String("a").WithAppendedWord("b", nullptr), "ab"},
      {String("a/b").WithAppendedWord(String("c"), "/"), "a/b/c"},
      {String("42").Padded(5, false, '0'), "00042"},
      {String("42").Padded(5, true, '.'), "42..."},
      {String("123456").Padded(5, false, '0'), "123456"},
      {String("a///").WithoutSuffix('/'), "a"},
      {String("a///").WithoutSuffix('/', 2), "a/"},
      {String("a").WithoutSuffix('a'), ""},
      {String(" \t\r\n").Trimmed(), ""},
      {String("\n  a b \t").Trimmed(), "a b"},
      {String("MiXeD 1").ToLowerCase(), "mixed 1"},
      {String("MiXeD 1").ToUpperCase(), "MIXED 1"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.result.GetChars(), c.expected);
}

TEST(String, RemovingLastOccurrence) {
  struct Case {
    const char* start;
    const char* remove;
    const char* expected;
  };
  // Only the last match goes: in "abXabY" that is the one at index 3, although it is not at the
  // end. An empty or longer argument, or one that does not occur, changes nothing.
  const Case cases[] = {
      {"abXab", "ab", "abX"},
      {"abXabY", "ab", "abXY"},
      {"abc", "abc", ""},
      {"abc", "", "abc"},
      {"abc", "abcd", "abc"},
      {"abc", "x", "abc"},
  };
  for (const Case& c : cases) {
    String s(c.start);
    s -= String(c.remove);
    EXPECT_STREQ(s.GetChars(), c.expected) << c.start << " - " << c.remove;
  }
  String self("self");
  // The argument is the String being shortened, so its length and text must not be read again
  // after the removal begins.
  self -= self;
  EXPECT_TRUE(self.IsEmpty());
}

// ---- Comparing ----------------------------------------------------------------------------------

TEST(String, EqualityAndAffixes) {
  EXPECT_EQ(String("abc"), String("abc"));
  EXPECT_NE(String("abc"), String("abd"));
  EXPECT_NE(String("abc"), String("ab"));
  EXPECT_TRUE(String("abc") == "abc");
  // A null pointer compares equal to an empty String.
  EXPECT_TRUE(String() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(String("HeLLo").EqualsIgnoreCase(String("hello")));
  EXPECT_FALSE(String("hello").EqualsIgnoreCase(String("hello!")));
  EXPECT_TRUE(String("ab") < String("b"));
  // The terminator is not part of the text, so it does not count as a last character.
  EXPECT_FALSE(String().EndsWith('\0'));
  EXPECT_FALSE(String().EndsWith('a'));
  EXPECT_TRUE(String("path/").EndsWith('/'));
  EXPECT_TRUE(String("file.txt").EndsWith(".txt"));
  // The suffix is longer than the text, so the lengths have to be compared before an offset from
  // the end is worked out.
  EXPECT_FALSE(String("txt").EndsWith("a.txt"));
  EXPECT_TRUE(String("file.txt").StartsWith("file"));
  EXPECT_FALSE(String("fi").StartsWith(String("file")));
}

TEST(String, NaturalOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool ignoreCase;
    int expected;
  };
  // Digit runs compare as integers, so 9 < 10, and in "1.5" and "1.25" it is 5 < 25. A run with a
  // leading zero compares digit by digit from the left: "05" against "5" is decided by 0 < 5.
  // Spaces are skipped at first; "a  b" and "a b" then tie, and the plain bytes decide, where the
  // second space sorts below 'b'.
  const Case cases[] = {
      {"x9", "x10", false, -1},
      {"x10", "x9", false, 1},
      {"a2b", "a10b", false, -1},
      {"x10y", "x10z", false, -1},
      {"abc", "abc", false, 0},
      {"a  b", "a b", false, -1},  // equal by nature: bytes decide
      {"a b", "a  b", false, 1},
      {"pic 5", "pic5", false, -1},
      {"x01", "x1", false, -1},    // leading zero: left-aligned digits
      {"x007", "x07", false, -1},
      {"1.5", "1.25", false, -1},  // digits without a leading zero are integers
      {"1.05", "1.5", false, -1},
      {"B", "a", false, -1},
      {"B", "a", true, 1},
      {"abc", "ABC", true, 1},     // equal when folded: bytes decide
      {"\x80", "a", false, -1},    // high bytes order first
      {"", "a", false, -1},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    const int r = NaturalCompareChars(c.a, c.b, c.ignoreCase);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
    if (!c.ignoreCase) {
      EXPECT_EQ(NaturalCompare(c.a, c.b), r);
    }
  }
}

// ---- Searching ----------------------------------------------------------------------------------

TEST(String, SearchingAndCounting) {
  const String s("Hello, hello World");
  struct Case {
    int32 found;
    int32 expected;
  };
  // An empty search text is found at the start index, here 4, but not in an empty String. A start
  // index equal to the length, 18, finds nothing, and a NUL character is never found even though
  // one ends the buffer.
  const Case cases[] = {
      {s.IndexOfIgnoreCase("HELLO"), 0},
      {s.IndexOfIgnoreCase("HELLO", 1), 7},
      {s.IndexOfIgnoreCase(String("world")), 13},
      {s.IndexOfIgnoreCase("worlds"), -1},
      {s.IndexOfIgnoreCase("", 4), 4},
      {s.IndexOfIgnoreCase("o", 18), -1},  // fromIndex at the end
      {s.IndexOfIgnoreCase('w'), 13},
      {s.IndexOfIgnoreCase('H', 1), 7},
      {s.IndexOfIgnoreCase(','), 5},
      {s.IndexOfIgnoreCase('\0'), -1},
      {String().IndexOfIgnoreCase(""), -1},
      {s.IndexOf('o'), 4},
      {s.IndexOf('o', 5), 11},
      {s.IndexOf("lo", 4), 10},
      {s.LastIndexOf('l'), 16},
      {s.LastIndexOf('z'), -1},
  };
  // Each case holds a finished result and not its input, so the index is what identifies a
  // failure.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
    EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
  }

  // The search goes on behind each match: "aa" is found at 0 and then at 2, but not at 1.
  EXPECT_EQ(String("aaaa").CountOccurrences(String("aa")), 2u);  // no overlap
  EXPECT_EQ(String("abab").CountOccurrences(String("ab"), 1), 1u);
  EXPECT_EQ(String("abab").CountOccurrences(String("")), 0u);
  EXPECT_EQ(String("abab").CountOccurrences(String("ab"), 4), 0u);
  EXPECT_EQ(String("a.b.c").CountOccurrences('.'), 2u);
  EXPECT_EQ(String("a.b.c").CountOccurrences('.', 2), 1u);
  // A start index beyond the end counts nothing.
  EXPECT_EQ(String("a.b.c").CountOccurrences('.', 9), 0u);
}

TEST(String, ReplacingStrings) {
  struct Case {
    const char* start;
    const char* replaceMe;
    const char* withMe;
    uint32 maxCount;
    uint32 fromIndex;
    int32 expectedCount;
    const char* expected;
  };
  const uint32 kAll = String::kNoLimit;
  // The rows cover replacements that are shorter, equally long and longer than the text they
  // replace, with and without a limit or start index. Inserted text is not searched again, and
  // text before the start index stays: "abab" from index 1 matches only at 2, giving "abx". The
  // row with "12345" grows from 4 to 20 characters and so leaves the inline buffer.
  const Case cases[] = {
      {"aaaa", "aa", "b", kAll, 0, 2, "bb"},
      {"aXa", "a", "bb", kAll, 0, 2, "bbXbb"},
      {"aXa", "a", "bb", 1, 0, 1, "bbXa"},
      {"abab", "ab", "ab", kAll, 0, 2, "abab"},  // equal: counted, unchanged
      {"abab", "ab", "ab", 1, 0, 1, "abab"},
      {"abab", "ab", "x", kAll, 1, 1, "abx"},
      {"abab", "ab", "xyz", kAll, 1, 1, "abxyz"},
      {"abab", "ab", "x", kAll, 4, 0, "abab"},
      {"abab", "", "x", kAll, 0, 0, "abab"},
      {"abab", "ab", "x", 0, 0, 0, "abab"},
      {"abab", "zz", "xyz", kAll, 0, 0, "abab"},
      {"xabyabz", "ab", "", kAll, 0, 2, "xyz"},
      {"xabyabz", "ab", "Q", kAll, 0, 2, "xQyQz"},
      {"aaaa", "a", "12345", kAll, 0, 4, "12345123451234512345"},
      {"one %1 two %1 three", "%1", "<longer value>", kAll, 0, 2,
       "one <longer value> two <longer value> three"},
  };
  for (const Case& c : cases) {
    String s(c.start);
    // Each row runs twice, in place and through WithReplacements, which must give the same text
    // and leave its source alone.
    EXPECT_EQ(s.Replace(String(c.replaceMe), String(c.withMe), c.maxCount, c.fromIndex),
              c.expectedCount)
        << c.start << ": " << c.replaceMe << " -> " << c.withMe;
    EXPECT_STREQ(s.GetChars(), c.expected);
    EXPECT_EQ(s.Length(), std::strlen(c.expected));
    String original(c.start);
    EXPECT_STREQ(
        original.WithReplacements(String(c.replaceMe), String(c.withMe), c.maxCount, c.fromIndex)
            .GetChars(),
        c.expected);
    EXPECT_STREQ(original.GetChars(), c.start);
  }

  // The String itself as either argument.
  String s("ab");
  // The replacement is s itself, so its old value "ab" has to be used throughout: 'a' becomes
  // "ab", the old 'b' follows, and the result is "abb".
  EXPECT_EQ(s.Replace(String("a"), s), 1);
  EXPECT_STREQ(s.GetChars(), "abb");
  // Searching for the whole text from index 1 cannot match; from index 0 it matches once.
  EXPECT_EQ(s.Replace(s, String("whole"), String::kNoLimit, 1), 0);
  EXPECT_EQ(s.Replace(s, String("whole")), 1);
  EXPECT_STREQ(s.GetChars(), "whole");
}

TEST(String, ReplacingCharacters) {
  String s("a.b.c.d");
  EXPECT_EQ(s.Replace('.', '/', 2), 2u);
  EXPECT_STREQ(s.GetChars(), "a/b/c.d");
  // Starting at index 2 skips the slash at index 1 and replaces the one at index 3.
  EXPECT_EQ(s.Replace('/', '-', String::kNoLimit, 2), 1u);
  EXPECT_STREQ(s.GetChars(), "a/b-c.d");
  // Replacing a character by itself counts as 0, unlike the overload for Strings, where equal
  // texts are still counted.
  EXPECT_EQ(s.Replace('a', 'a'), 0u);
  EXPECT_EQ(s.Replace('a', '\0'), 0u);  // would cut the text short
  EXPECT_EQ(s.Length(), 7u);
}

// ---- Placeholder substitution -------------------------------------------------------------------

TEST(String, PlaceholderSubstitution) {
  struct Case {
    const char* text;
    // A function and not a finished result, so that the loop can run it on a named original and
    // check afterwards that the original is unchanged.
    std::function<String(const String&)> substitute;
    const char* expected;
  };
  // One call fills every occurrence of the lowest-numbered placeholder and leaves the others for
  // later calls: in "%3 %5" that is %3. A placeholder has a single digit, so "%10" is %1 followed
  // by '0'. For floating-point values the two numbers are the fewest and the most decimals:
  // 3.14159 with 0 and 2 gives "3.14", 1.5 with 3 gives "1.500". With no decimals 2.5 gives "2",
  // the tie going to the even digit.
  const Case cases[] = {
      {"%2 then %1", [](const String& s) { return s.SubstituteArg("A"); }, "%2 then A"},
      {"%2 then %1",
       [](const String& s) { return s.SubstituteArg("A").SubstituteArg(String("B")); },
       "B then A"},
      {"no placeholder", [](const String& s) { return s.SubstituteArg("x"); }, "no placeholder"},
      {"100%", [](const String& s) { return s.SubstituteArg("x"); }, "100%"},
      {"%1/%10", [](const String& s) { return s.SubstituteArg("X"); }, "X/X0"},
      {"%1-%1", [](const String& s) { return s.SubstituteArg("Z"); }, "Z-Z"},
      {"%3 %5", [](const String& s) { return s.SubstituteArg("a"); }, "a %5"},
      {"%%1", [](const String& s) { return s.SubstituteArg("x"); }, "%x"},
      {"[%1]", [](const String& s) { return s.SubstituteArg(static_cast<const char*>(nullptr)); },
       "[]"},
      {"%1", [](const String& s) { return s.SubstituteArg(true, "%s"); }, "true"},
      {"%1", [](const String& s) { return s.SubstituteArg(false, "%s"); }, "false"},
      {"%1", [](const String& s) { return s.SubstituteArg(true, "%i"); }, "1"},
      {"%1", [](const String& s) { return s.SubstituteArg(false, "%i"); }, "0"},
      {"%1", [](const String& s) { return s.SubstituteArg(uint8(200), "%u"); }, "200"},
      {"%1", [](const String& s) { return s.SubstituteArg(int16(-5), "%i"); }, "-5"},
      {"%1", [](const String& s) { return s.SubstituteArg(uint16(65535), "%u"); }, "65535"},
      {"%1:%2", [](const String& s) { return s.SubstituteArg(int32(7), "%02i"); }, "07:%2"},
      {"%1", [](const String& s) { return s.SubstituteArg(uint32(4000000000u), "%u"); },
       "4000000000"},
      {"%1", [](const String& s) { return s.SubstituteArg(int64(INT64_MIN), "%lli"); },
       "-9223372036854775808"},
      {"%1", [](const String& s) { return s.SubstituteArg(uint64(UINT64_MAX), "%llu"); },
       "18446744073709551615"},
      {"%1", [](const String& s) { return s.SubstituteArg(1.5); }, "1.5"},
      {"%1", [](const String& s) { return s.SubstituteArg(2.0); }, "2"},
      {"%1", [](const String& s) { return s.SubstituteArg(0.0); }, "0"},
      {"%1", [](const String& s) { return s.SubstituteArg(-0.25f); }, "-0.25"},
      {"%1", [](const String& s) { return s.SubstituteArg(1.5, 3); }, "1.500"},
      {"%1", [](const String& s) { return s.SubstituteArg(2.0, 2); }, "2.00"},
      {"%1", [](const String& s) { return s.SubstituteArg(3.14159, 0, 2); }, "3.14"},
      {"%1", [](const String& s) { return s.SubstituteArg(2.5, 0, 0); }, "2"},
      {"%1", [](const String& s) { return s.SubstituteArg(1.0, 1, 3); }, "1.0"},
  };
  for (const Case& c : cases) {
    const String original(c.text);
    EXPECT_STREQ(c.substitute(original).GetChars(), c.expected) << c.text;
    EXPECT_STREQ(original.GetChars(), c.text);  // the source stays as it was
  }
}

TEST(String, SubstitutedNumbersHaveNoLengthLimit) {
  const String big = String("%1").SubstituteArg(1e300);
  EXPECT_EQ(big.Length(), 301u);  // "1" and 300 digits; the fraction's zeros are dropped
  EXPECT_EQ(big[0], '1');
  const String wide = String("<%1>").SubstituteArg(int32(5), "%0200i");
  // The 200 digits and the two brackets make 202 characters. The digits take up indexes 1 to 200,
  // so the 5 is the last of them.
  EXPECT_EQ(wide.Length(), 202u);
  EXPECT_EQ(wide[200], '5');
}

// ---- Distance, hashing, checked access ----------------------------------------------------------

TEST(String, EditDistance) {
  struct Case {
    String a;
    String b;
    uint32 maxResult;
    uint32 expected;
  };
  // The limit caps the result: "kitten" to "sitting" takes 3 edits, reported as 2 when the limit
  // is 2. From 300 times 'a' to 600 times 'b' takes 300 substitutions and 300 insertions, 600 in
  // all.
  const Case cases[] = {
      {"kitten", "sitting", String::kNoLimit, 3},
      {"sitting", "kitten", String::kNoLimit, 3},
      {"kitten", "kitten", String::kNoLimit, 0},
      {"", "abc", String::kNoLimit, 3},
      {"abc", "", String::kNoLimit, 3},
      {"flaw", "lawn", String::kNoLimit, 2},
      {"kitten", "sitting", 2, 2},
      // Rows above 256 entries live on the heap.
      {Repeat('a', 300), Repeat('a', 299) + "b", String::kNoLimit, 1},
      {Repeat('a', 300), Repeat('b', 600), String::kNoLimit, 600},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.EditDistanceTo(c.b, c.maxResult), c.expected)
        << c.a.GetChars() << " / " << c.b.GetChars();
  }
  const String same("itself");
  EXPECT_EQ(same.EditDistanceTo(same), 0u);
}

TEST(String, HashFollowsTheCharacters) {
  EXPECT_EQ(String().HashCode(), 0u);  // MurmurHash2 of zero bytes, seed 0
  const char kText[] = "control/point/1";
  // The expected value is computed over the same bytes without the terminator, hence sizeof minus
  // 1, and with seed 0.
  EXPECT_EQ(String(kText).HashCode(), MurmurHash2(kText, sizeof(kText) - 1, 0));
  const String a("control/point/1");
  // Built by appending, so that a and b reach the same text by different routes; only the text may
  // influence the hash.
  String b("control/point/");
  b += '1';
  EXPECT_EQ(a.HashCode(), b.HashCode());
  EXPECT_NE(a.HashCode(), String("control/point/2").HashCode());
  // The hash reads the characters only, wherever the buffer is.
  String heap("abc");
  heap.ReserveBuffer(100);
  EXPECT_EQ(heap.HashCode(), String("abc").HashCode());
}

TEST(StringDeathTest, IndexOutOfBounds) {
  const String s("abc");
  // Index 2 is the last valid one. Index 3 would be the terminator, which exists in memory but
  // still counts as out of bounds.
  EXPECT_EQ(s[2], 'c');
  // The console log goes to standard output; the death test reads standard error.
  EXPECT_DEATH(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        (void)s[3];
      },
      "Index Out Of Bounds Exception");
}
