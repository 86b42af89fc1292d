// Index ranges and index range sets: text both ways, archive, flattened form, indices, checksums.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/IndexRangeSet.h"
#include "message/Message.h"
#include "message/TypeCodes.h"
#include "util/DefaultObject.h"

using namespace orvacommon;
using zorbel::int16;
using zorbel::int32;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Checks index ranges and range sets through tables of cases: reading and writing text, the
// archive field, the packed words, and the change between ranges and single indices. Expected sets
// are written as plain pairs of int; SetOf turns them into a set, RangesOf turns a set back into
// pairs, and Describe makes both sides strings for the comparison. Targets are often filled with
// some other range first, so that a call which appended instead of replacing would fail.
typedef std::vector<std::pair<int, int>> Ranges;

// Holds the signed 16-bit value, -32765, as an int, so that it can stand in the tables beside
// ordinary indices.
constexpr int kU = int16(CPK_Unknown);  // 0x8003
// The special tokens are ordinary positive numbers at the top of the int16 range, 32766 here and
// 32765 for the one-based zero. A set therefore cannot tell them from real indices with these
// values.
constexpr int kNone = IndexRangeSet::kNoneToken;
constexpr int kZero1 = IndexRangeSet::kOneBasedZeroToken;
constexpr int kInput = int16(CPK_Input);
constexpr int kAux = int16(CPK_Aux);

// Keeps the order and the splits of the stored ranges, since both count when sets are compared.
Ranges RangesOf(const IndexRangeSet& s) {
  Ranges r;
  for (uint32 i = 0; i < s.GetNumRanges(); i++) r.emplace_back(s.GetRangeAt(i).first, s.GetRangeAt(i).last);
  return r;
}

// The int16 cast lets the tables give keyword tokens either as negative numbers or as hex values
// above 0x7FFF. Reversed ranges are stored unchanged, which several tests need.
IndexRangeSet SetOf(const Ranges& ranges) {
  IndexRangeSet s;
  for (const auto& r : ranges) EXPECT_EQ(s.AddRange(IndexRange(int16(r.first), int16(r.second))), zorbel::kOK);
  return s;
}

std::string Describe(const Ranges& r) {
  std::string out;
  for (const auto& p : r) out += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  return out;
}

TEST(IndexRangeSetTest, ReadsText) {
  struct Case {
    const char* text;
    bool oneBased;
    Ranges expected;
  };
  // One-based numbers are stored less one, so "1-3,5" becomes (0,2)(4,4). Zero has no index below
  // it and gets its own token, so "0-5" becomes that token followed by (0,4). Numbers keep their
  // low 16 bits: 70000 - 65536 = 4464. Ends given in reverse are swapped, as in "7-2", and words
  // are matched without regard to case.
  const Case kCases[] = {
      {"none", false, {{kNone, kNone}}},
      {"NONE", true, {{kNone, kNone}}},
      {"None", false, {{kNone, kNone}}},
      {"*", false, {}},
      {"", false, {}},
      {"1-3,5", false, {{1, 3}, {5, 5}}},
      {"1-3,5", true, {{0, 2}, {4, 4}}},
      {"[1:3 5]", false, {{1, 3}, {5, 5}}},
      // The space becomes a second separator, so an empty item lies between the numbers.
      {"1, 2", false, {{1, 1}, {kU, kU}, {2, 2}}},
      {"1,", false, {{1, 1}, {kU, kU}}},
      {",", false, {{kU, kU}, {kU, kU}}},
      {"7-2", false, {{2, 7}}},
      {" 3 - 4 ", false, {{kU, kU}, {3, 3}, {kU, kU}, {4, 4}, {kU, kU}}},
      {"3\t-\t4", false, {{3, 4}}},
      {"Input-3", false, {{kU, kU}}},
      {"Input-Aux", false, {{kInput, kAux}}},
      {"aux-INPUT", false, {{kInput, kAux}}},
      {"Inputs", false, {{kInput, kInput}}},
      {"Input3", false, {{kInput, kInput}}},
      {"gibberish", false, {{kU, kU}}},
      {"-5", false, {{kU, kU}}},
      {"3--5", false, {{kU, kU}}},
      {"12abc", false, {{12, 12}}},
      {"70000", false, {{4464, 4464}}},  // low 16 bits
      {"0", false, {{0, 0}}},
      {"32767", false, {{32767, 32767}}},
      // One-based zero and its runs.
      {"0", true, {{kZero1, kZero1}}},
      {"1", true, {{0, 0}}},
      {"0-5", true, {{kZero1, kZero1}, {0, 4}}},
      {"5-0", true, {{kZero1, kZero1}, {0, 4}}},
      {"0-0", true, {{kZero1, kZero1}}},
      {"0-1", true, {{kZero1, kZero1}, {0, 1}}},  // the run reaches at least index 1
      {"0-2", true, {{kZero1, kZero1}, {0, 1}}},
      {"[0:3]", true, {{kZero1, kZero1}, {0, 2}}},
      {"2-4", true, {{1, 3}}},
      // A side that is not a number counts as 0, so such items take the one-based zero rule.
      {"Input-Aux", true, {{kZero1, kZero1}}},
      {"Input-3", true, {{kZero1, kZero1}, {0, 2}}},
      {"4-", true, {{kZero1, kZero1}, {0, 3}}},
  };
  for (const Case& c : kCases) {
    IndexRangeSet s = SetOf({{9, 9}});  // replaced, never appended to
    // Even text that makes no sense returns kOK; the unknown token in the set is the only sign of
    // it.
    ASSERT_EQ(s.SetFromString(c.text, c.oneBased), zorbel::kOK) << c.text;
    EXPECT_EQ(Describe(RangesOf(s)), Describe(c.expected)) << '"' << c.text << "\" oneBased=" << c.oneBased;
  }
}

TEST(IndexRangeSetTest, WritesText) {
  struct Case {
    Ranges ranges;
    bool emptyAsStar;
    bool oneBased;
    const char* expected;
  };
  // A zero token followed by a range from index 0 is joined into one run, (0,4) giving "0-5", but
  // a range from index 1 stays apart as "0,2-5". The word "None" is used only when its token is
  // the sole range. A range between two keywords is written out name by name, while one from a
  // keyword to a number keeps the dash.
  const Case kCases[] = {
      {{{kNone, kNone}}, false, false, "None"},
      {{{kNone, kNone}}, true, true, "None"},
      {{{kNone, kNone}, {1, 1}}, false, false, "32766,1"},
      {{}, true, false, "*"},
      {{}, false, true, ""},
      {{{1, 3}, {5, 5}}, false, false, "1-3,5"},
      {{{0, 2}, {4, 4}}, false, true, "1-3,5"},
      {{{kInput, kAux}}, false, false, "Input,Output,Aux"},
      {{{kInput, 3}}, false, false, "Input-3"},
      {{{int16(0x80D2), int16(0x80D2)}}, false, false, "Unknown"},  // a keyword without a name
      {{{kZero1, kZero1}}, false, true, "0"},
      {{{kZero1, kZero1}}, false, false, "32765"},
      {{{kZero1, kZero1}, {0, 4}}, false, true, "0-5"},
      {{{kZero1, kZero1}, {0, 0}}, false, true, "0"},
      {{{kZero1, kZero1}, {0, 1}}, false, true, "0-2"},
      {{{kZero1, kZero1}, {1, 4}}, false, true, "0,2-5"},
      {{{0, 4}, {kZero1, kZero1}}, false, true, "1-5,0"},
      {{{32767, 32767}}, false, true, "32768"},
  };
  for (const Case& c : kCases) {
    const IndexRangeSet s = SetOf(c.ranges);
    EXPECT_EQ(std::string(s.ToString(c.emptyAsStar, c.oneBased).GetChars()), c.expected) << Describe(c.ranges);
  }
}

// Only texts in the writer's own form survive the round trip. One-based "0-1", for example, is
// read as the zero token and (0,1), which is written as "0-2".
TEST(IndexRangeSetTest, CanonicalTextsReadBackUnchanged) {
  const std::pair<const char*, bool> kTexts[] = {
      {"1-3,5", false}, {"1-3,5", true}, {"None", false}, {"Input,Output,Aux", true}, {"0", true},
      {"0-5", true},    {"0-2", true},   {"0,2-5", true},  {"32765", false},          {"*", false},
  };
  for (const auto& t : kTexts) {
    IndexRangeSet s;
    ASSERT_EQ(s.SetFromString(t.first, t.second), zorbel::kOK);
    EXPECT_EQ(std::string(s.ToString(true, t.second).GetChars()), t.first) << t.first;
  }
}

TEST(IndexRangeSetTest, Tokens) {
  EXPECT_EQ(IndexRangeSet::TokenFromString("", false), kU);
  EXPECT_EQ(IndexRangeSet::TokenFromString("level", false), int16(CPK_Level));
  EXPECT_EQ(IndexRangeSet::TokenFromString("0", true), kZero1);
  EXPECT_EQ(IndexRangeSet::TokenFromString("65536", true), kZero1);  // low 16 bits are 0
  // 40000 does not fit in 16 signed bits and wraps to -25536; it is then taken as 1, and one-based
  // 1 is index 0.
  EXPECT_EQ(IndexRangeSet::TokenFromString("40000", true), 0);       // negative n counts as 1
  EXPECT_EQ(std::string(IndexRangeSet::TokenToString(int16(CPK_Level), true).GetChars()), "Level");
  EXPECT_EQ(std::string(IndexRangeSet::TokenToString(4, true).GetChars()), "5");
  // Without one-based counting the zero token has no special text and appears as its plain number.
  EXPECT_EQ(std::string(IndexRangeSet::TokenToString(kZero1, false).GetChars()), "32765");
}

TEST(IndexRangeSetTest, ArchiveForm) {
  // An empty set leaves a bool true so that the field exists, and reads back empty.
  zorbel::Message archive;
  ASSERT_EQ(IndexRangeSet().SaveToArchive("empty", archive), zorbel::kOK);
  bool flag = false;
  ASSERT_EQ(archive.FindBool("empty", flag), zorbel::kOK);
  EXPECT_TRUE(flag);

  // Words with keyword tokens and a reversed range are stored and read as they stand.
  const Ranges kRanges = {{2, 5}, {kInput, kAux}, {7, 3}, {-1, 32767}};
  ASSERT_EQ(SetOf(kRanges).SaveToArchive("r", archive), zorbel::kOK);
  int32 word = 0;
  ASSERT_EQ(archive.FindInt32("r", 0, word), zorbel::kOK);
  // The last index fills the high half of the word and the first the low half, so (2, 5) gives
  // 0x00050002; Input 0x800A and Aux 0x800C give 0x800C800A.
  EXPECT_EQ(uint32(word), 0x00050002u);
  ASSERT_EQ(archive.FindInt32("r", 1, word), zorbel::kOK);
  EXPECT_EQ(uint32(word), 0x800C800Au);

  IndexRangeSet back = SetOf({{1, 1}});
  ASSERT_EQ(back.SetFromArchive("r", archive), zorbel::kOK);
  EXPECT_EQ(Describe(RangesOf(back)), Describe(kRanges));
  // The reversed range (7, 3) got through the archive without an error, so a reader that needs
  // ordered ranges must ask for the validity itself.
  EXPECT_FALSE(back.AreAllRangesValid());

  // A stored empty set and a missing field both read as kOK and empty. A caller who has to tell
  // them apart must look for the field in the archive.
  for (const char* field : {"empty", "missing"}) {
    back = SetOf({{1, 1}});
    EXPECT_EQ(back.SetFromArchive(field, archive), zorbel::kOK) << field;
    EXPECT_TRUE(back.IsEmpty()) << field;
  }
}

TEST(IndexRangeSetTest, FlattenedForm) {
  const IndexRangeSet s = SetOf({{2, 5}, {kInput, kAux}});
  // Each range takes four bytes, two for each end, so two ranges make 8.
  ASSERT_EQ(s.GetFlattenedSize(), 8u);
  uint32 words[2] = {};
  s.GetRanges(words);
  const uint8 kExpected[8] = {0x02, 0x00, 0x05, 0x00, 0x0A, 0x80, 0x0C, 0x80};
  EXPECT_EQ(memcmp(words, kExpected, sizeof(kExpected)), 0);

  IndexRangeSet back;
  ASSERT_EQ(back.Unflatten(kExpected, sizeof(kExpected)), zorbel::kOK);
  EXPECT_TRUE(back == s);

  // A partial range is refused and changes nothing; no bytes mean no ranges.
  EXPECT_EQ(back.Unflatten(kExpected, 6), zorbel::kBadData);
  EXPECT_TRUE(back == s);
  ASSERT_EQ(back.Unflatten(kExpected, 0), zorbel::kOK);
  EXPECT_TRUE(back.IsEmpty());

  // A reversed range is taken as stored; the validity checks let a reader refuse it.
  const uint8 kReversed[4] = {0x07, 0x00, 0x02, 0x00};
  ASSERT_EQ(back.Unflatten(kReversed, sizeof(kReversed)), zorbel::kOK);
  EXPECT_EQ(Describe(RangesOf(back)), Describe({{7, 2}}));
  EXPECT_FALSE(back.GetRangeAt(0).IsValid());
  EXPECT_FALSE(back.AreAllRangesValid());
  // The count is last - first + 1 without a check for order, here 2 - 7 + 1 = -4, so the result
  // can be negative.
  EXPECT_EQ(back.GetNumIndices(), -4);
}

TEST(IndexRangeSetTest, ExpandsToSortedIndices) {
  struct Case {
    const char* name;
    std::vector<int> before;  // already in the queue
    Ranges ranges;
    std::vector<int> expected;
  };
  // Indices are appended and then the whole queue is sorted, including what was in it before.
  // Keyword tokens are negative as int16 and so come first. The range up to 32767 needs care in
  // the loop, because an int16 counter cannot go past that value to end it.
  const Case kCases[] = {
      {"sorted after appending", {}, {{5, 6}, {1, 2}}, {1, 2, 5, 6}},
      {"old items sorted too, duplicates kept", {6, 0}, {{5, 6}}, {0, 5, 6, 6}},
      {"keywords before indices", {}, {{3, 3}, {kInput, int16(CPK_Output)}}, {kInput, kInput + 1, 3}},
      {"stops at 32767", {}, {{32766, 32767}}, {32766, 32767}},
      {"reversed range adds nothing", {}, {{7, 2}, {1, 1}}, {1}},
  };
  for (const Case& c : kCases) {
    zorbel::Queue<int16> q;
    for (int v : c.before) ASSERT_EQ(q.AddTail(int16(v)), zorbel::kOK);
    ASSERT_EQ(SetOf(c.ranges).GetIndices(q), zorbel::kOK) << c.name;
    std::vector<int> got;
    for (uint32 i = 0; i < q.GetNumItems(); i++) got.push_back(q[i]);
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // The ranges hold 3, 3 and 1 indices. Indices 2 and 3 are counted in both of the first two, and
  // the None token counts like any index.
  EXPECT_EQ(SetOf({{1, 3}, {2, 4}, {kNone, kNone}}).GetNumIndices(), 7);  // overlaps count twice
}

TEST(IndexRangeSetTest, BuildsRangesFromIndexSlices) {
  struct Case {
    const char* name;
    std::vector<int> queue;
    uint32 start;
    uint32 maxCount;
    Ranges expected;
    std::vector<int> queueAfter;
  };
  // The chosen slice is sorted inside the caller's queue, and neighbours are then joined into
  // runs. With start 2 and count 3, the items 3, 0, 1 become 0, 1, 3 and give (0,1)(3,3), while 9,
  // 8 and 7 stay in place. A count beyond the end is cut to the items present, and an empty slice
  // clears the set.
  const Case kCases[] = {
      {"runs, duplicates skipped", {9, 5, 1, 6, 3, 5, 2}, 0, 100, {{1, 3}, {5, 6}, {9, 9}}, {1, 2, 3, 5, 5, 6, 9}},
      {"start past the end", {1, 2}, 2, 5, {}, {1, 2}},
      {"slice sorted alone", {9, 8, 3, 0, 1, 7}, 2, 3, {{0, 1}, {3, 3}}, {9, 8, 0, 1, 3, 7}},
      {"leading 0 kept", {5, 0}, 1, 1, {{0, 0}}, {5, 0}},
      {"zero count", {4}, 0, 0, {}, {4}},
      {"top of the token range", {32767, 32766, -32768}, 0, 3, {{-32768, -32768}, {32766, 32767}}, {-32768, 32766, 32767}},
  };
  for (const Case& c : kCases) {
    zorbel::Queue<int16> q;
    for (int v : c.queue) ASSERT_EQ(q.AddTail(int16(v)), zorbel::kOK);
    IndexRangeSet s = SetOf({{100, 100}});
    ASSERT_EQ(s.SetFromIndices(q, c.start, c.maxCount), zorbel::kOK) << c.name;
    EXPECT_EQ(Describe(RangesOf(s)), Describe(c.expected)) << c.name;
    std::vector<int> after;
    for (uint32 i = 0; i < q.GetNumItems(); i++) after.push_back(q[i]);
    EXPECT_EQ(after, c.queueAfter) << c.name;
  }
}

TEST(IndexRangeSetTest, ChecksumHashAndEquality) {
  const IndexRangeSet a = SetOf({{5, 5}, {1, 3}});
  const IndexRangeSet b = SetOf({{1, 3}, {5, 5}});
  EXPECT_EQ(a.CalculateChecksum(), b.CalculateChecksum());
  // The checksum is the plain sum of the packed words, 0x00080006 here, and is therefore the same
  // for every order of the ranges.
  EXPECT_EQ(a.CalculateChecksum(), 0x00050005u + 0x00030001u);
  EXPECT_FALSE(a == b);
  EXPECT_NE(a.HashCode(), b.HashCode());
  // The hash multiplies each word by its position, counted from 1, so b gives 0x000D000B and the
  // reversed a gives 0x000B0007.
  EXPECT_EQ(b.HashCode(), 0x00030001u + 2 * 0x00050005u);
  // Both sets cover indices 1 to 3, but equality compares the stored ranges and not the indices
  // they cover.
  EXPECT_FALSE(SetOf({{1, 3}}) == SetOf({{1, 2}, {3, 3}}));
  EXPECT_TRUE(IndexRangeSet(b) == b);
  EXPECT_EQ(IndexRangeSet().HashCode(), 0u);
  EXPECT_TRUE(zorbel::GetDefaultObject<IndexRangeSet>().IsEmpty());
}

}  // namespace
