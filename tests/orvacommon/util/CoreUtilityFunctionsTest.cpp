// Index lists, letter strings, time packing and node paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "support/CountingAllocator.h"
#include "util/CoreUtilityFunctions.h"

using namespace orvacommon;
using zorbel::int16;
using zorbel::int64;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;

namespace {

std::vector<int> ToVector(const zorbel::Queue<int16>& q) {
  std::vector<int> v;
  for (uint32 i = 0; i < q.GetNumItems(); i++) v.push_back(q[i]);
  return v;
}

/** The indices a text names, which it must be allowed to name. */
std::vector<int> Parsed(const String& text, zorbel::uint16 offset = 1) {
  zorbel::Queue<int16> list;
  EXPECT_EQ(ParseIndexList(text, offset, list), zorbel::kOK) << '"' << text.GetChars() << '"';
  return ToVector(list);
}

TEST(CoreUtilityFunctionsTest, LeadingDecimalsAndNormalizedText) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case kNumbers[] = {{"42", 42},  {" \t-7x", -7}, {"+3", 3},       {"abc", 0},
                           {"", 0},     {"--5", 0},     {"4294967297", 1}};
  for (const Case& c : kNumbers) EXPECT_EQ(ParseLeadingDecimal(c.text), c.expected) << c.text;
  EXPECT_EQ(ParseLeadingDecimal(nullptr), 0);

  EXPECT_EQ(std::string(NormalizeIndexListText("[1:4 7]").GetChars()), "1-4,7");
  EXPECT_EQ(std::string(NormalizeIndexListText("[1] [2]:[3]").GetChars()), "1,2-3");
}

TEST(CoreUtilityFunctionsTest, ParsesIndexLists) {
  struct Case {
    const char* text;
    std::vector<int> expected;
  };
  const Case kCases[] = {
      {"1-4,7", {0, 1, 2, 3, 6}},
      {"[1:4 7]", {0, 1, 2, 3, 6}},
      {"\t2,\t3\n", {1, 2}},
      {" 2 ,\t3\n", {-1, 1, -1, 2}},  // each space is a separator: empty items around the 2
      {"5-3", {4, 3, 2}},
      {"1-3-2", {0, 1, 2, 1}},
      {"1-2-2", {0, 1, 1}},
      {"0", {-1}},
      {"3-0", {2, 1, 0, -1}},
      {"4-", {3}},
      {"1--3", {0, 1, 2}},  // a run of dashes joins like one
      {"-3", {-1}},  // a negative number, below the offset
      {"", {}},
      {"word", {-1}},
      // Every item is a number, an empty one too: it reads as 0, below the offset.
      {"2,,3,", {1, -1, 2, -1}},
      {"1, 2", {0, -1, 1}},
      {"40000", {-1}},  // beyond 16 bits: negative after the cast
  };
  for (const Case& c : kCases) EXPECT_EQ(Parsed(c.text), c.expected) << '"' << c.text << '"';

  EXPECT_EQ(Parsed("0-2", 0), (std::vector<int>{0, 1, 2}));

  // A list far longer than a short text's inline room reads the same.
  std::string longText;
  std::vector<int> longExpected;
  for (int n = 1; n <= 200; n++) {
    longText += (n > 1 ? ",\t" : "") + std::to_string(n);
    longExpected.push_back(n - 1);
  }
  EXPECT_EQ(Parsed(longText.c_str()), longExpected);

  // A long text (its tokens then live in a heap copy sized to the text) that ends with a
  // separator: the last, empty item sits on the copy's final NUL, and the reader must not look
  // past it (AddressSanitizer reports the read where it would).
  longText += ",";
  longExpected.push_back(-1);
  EXPECT_EQ(Parsed(longText.c_str()), longExpected);

  // A run to 32768 stops at the largest index instead of wrapping around.
  const std::vector<int> big = Parsed("1-32768");
  ASSERT_EQ(big.size(), 32768u);
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[32767], 32767);
}

// The texts are channel lists; a list names at most every index an address can have once, and a
// text whose runs add up to more is refused whole, before its list grows by what it states.
TEST(CoreUtilityFunctionsTest, RefusesIndexListsLongerThanAnyChannelList) {
  const auto repeated = [](const std::string& item, int times) {
    std::string text;
    for (int i = 0; i < times; i++) text += item;
    return text;
  };
  struct Case {
    std::string text;
    zorbel::status_t status;
    size_t entries;
  };
  const Case kCases[] = {
      {"1-32767", zorbel::kOK, 32767},
      {"1-32768", zorbel::kOK, 32768},
      {"32768-1", zorbel::kOK, 32768},
      {"1-16384,16385-32768", zorbel::kOK, 32768},
      {"1-32767,1", zorbel::kOK, 32768},
      {repeated("1,", 32767) + "1", zorbel::kOK, 32768},  // the last item is the 32768th
      {"1-32767,1,2", zorbel::kBadData, 0},
      {"1-32768,1", zorbel::kBadData, 0},
      {"1-2-1-32768", zorbel::kBadData, 0},  // a chain of runs counts every step
      {repeated("1,", 32768) + "1", zorbel::kBadData, 0},
      {repeated("1-32767,", 2), zorbel::kBadData, 0},
  };
  for (const Case& c : kCases) {
    zorbel::Queue<int16> list;
    ASSERT_EQ(list.AddTail(int16(7)), zorbel::kOK);  // what was there goes either way
    EXPECT_EQ(ParseIndexList(c.text.c_str(), 1, list), c.status) << c.text.substr(0, 40);
    EXPECT_EQ(list.GetNumItems(), c.entries) << c.text.substr(0, 40);
  }

  // A system's flood: 4,000 full runs in 32 KB. Refused while counting, so the list never grows
  // and no allocation beyond the text's own copies is made (the largest would be the text's size).
  const std::string flood = repeated("1-32767,", 4000);
  zorbel::Queue<int16> list;
  testsupport::AllocationCounter allocations;
  const testsupport::ScopedAllocationFailure nothingLarge(2 * flood.size(), SIZE_MAX);
  EXPECT_EQ(ParseIndexList(flood.c_str(), 1, list), zorbel::kBadData);
  EXPECT_EQ(nothingLarge.Refused(), 0u);
  EXPECT_LE(allocations.Allocations(), 3u);  // the normalized text and the tokenizer's copy
  EXPECT_EQ(list.GetNumItems(), 0u);
}

TEST(CoreUtilityFunctionsTest, WritesIndexLists) {
  struct Case {
    std::vector<int> list;
    const char* expected;
  };
  const Case kCases[] = {
      {{0, 1, 2, 3, 6}, "1-4,7"}, {{0, 2}, "1,3"},   {{0, 1, 2, 1, 0}, "1-3,2-1"}, {{5}, "6"},
      {{-1, 0}, "0,1"},           {{4, 3, 2}, "5-3"}, {{0, 1}, "1-2"},              {{}, ""},
      {{3, 3}, "4,4"},            {{0, 1, 5, 4}, "1-2,6-5"},
  };
  for (const Case& c : kCases) {
    zorbel::Queue<int16> q;
    for (int v : c.list) ASSERT_EQ(q.AddTail(int16(v)), zorbel::kOK);
    const String text = IndexListToString(q, 1);
    EXPECT_EQ(std::string(text.GetChars()), c.expected);
    // The run notation reads back as the same list.
    EXPECT_EQ(Parsed(text), c.list) << c.expected;
  }
}

TEST(CoreUtilityFunctionsTest, LetterStrings) {
  struct Case {
    uint64 value;
    const char* letters;
  };
  const Case kCases[] = {
      {0, "AAAAAAAAAAAAAAAA"},
      {1, "BAAAAAAAAAAAAAAA"},
      {0x10, "ABAAAAAAAAAAAAAA"},
      {0xFFFFFFFFFFFFFFFFull, "PPPPPPPPPPPPPPPP"},
      {0x0123456789ABCDEFull, "PONMLKJIHGFEDCBA"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(std::string(UInt64ToLetterString(c.value).GetChars()), c.letters);
    EXPECT_EQ(LetterStringToUInt64(c.letters), c.value) << c.letters;
  }
  EXPECT_EQ(LetterStringToUInt64("BAAAAAAAAAAAAAAA:some key"), 1u);
  EXPECT_EQ(LetterStringToUInt64("BAAAAAAAAAAAAAA"), 0u);  // 15 letters
}

TEST(CoreUtilityFunctionsTest, PacksTimeAndFlag) {
  constexpr int64 kBit62 = int64(1) << 62;
  struct Case {
    int64 time;
    bool flag;
    int64 expectedTime;  // as unpacked
  };
  const Case kCases[] = {
      {5, true, 5},          {5, false, 5},           {-5, false, -5},       {-5, true, -5},
      {0, true, 0},          {kBit62 - 2, true, kBit62 - 2}, {-kBit62, true, -kBit62}, {-kBit62, false, -kBit62},
      {INT64_MAX, true, INT64_MAX}, {INT64_MAX, false, INT64_MAX},
  };
  for (const Case& c : kCases) {
    int64 time = 0;
    bool flag = !c.flag;
    UnpackTimeAndFlag(PackTimeAndFlag(c.time, c.flag), time, flag);
    EXPECT_EQ(time, c.expectedTime) << c.time << " " << c.flag;
    EXPECT_EQ(flag, c.flag) << c.time << " " << c.flag;
  }
  EXPECT_EQ(PackTimeAndFlag(5, true), kBit62 + 5);
  EXPECT_EQ(PackTimeAndFlag(5, false), 5);

  // The one time that cannot be stored: it reads back as "no time".
  int64 time = 0;
  bool flag = false;
  UnpackTimeAndFlag(PackTimeAndFlag(kBit62 - 1, false), time, flag);
  EXPECT_EQ(time, INT64_MAX);
}

TEST(CoreUtilityFunctionsTest, CueProjectNodePaths) {
  struct Case {
    zorbel::uint16 keyword;
    int16 index;
    const char* expected;
  };
  const Case kCases[] = {
      {CPK_Trajectory, 3, "default/traj/3"}, {CPK_ZoneGram, 0, "default/maps/0"},
      {CPK_CueList, 12, "default/cuelists/12"}, {CPK_Cue, 32767, "default/cues/32767"},
      {CPK_Subcue, 1, "default/subcues/1"}, {CPK_Trajectory, -1, ""},
      {CPK_Input, 3, ""},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(std::string(GetCueProjectNodePath(c.keyword, c.index).GetChars()), c.expected) << c.expected;
}

}  // namespace
