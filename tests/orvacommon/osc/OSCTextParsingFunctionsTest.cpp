// Command texts: which cue and subcue numbers a text names, in what order, what adds nothing, and
// that an exhausted allocation stops the parse with "Out of Memory".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "osc/OSCTextParsingFunctions.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;

namespace {

// A vector of pairs keeps the order of the entries, so comparing two of these also checks the
// order in which cue and subcue first appeared. A sorted map would hide a mistake there.
typedef std::vector<std::pair<std::string, std::vector<zorbel::int32>>> Targets;

Targets Contents(const CommandTargetTable& table) {
  Targets out;
  for (zorbel::HashtableIterator<zorbel::String, zorbel::Queue<zorbel::int32>> it(table); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    std::vector<zorbel::int32> numbers;
    for (zorbel::uint32 i = 0; i < it.GetValue().GetNumItems(); i++) numbers.push_back(it.GetValue()[i]);
    out.emplace_back(it.GetKey().GetChars(), numbers);
  }
  return out;
}

struct TextCase {
  const char* text;
  Targets expected;
};

// A number is read up to its first non-digit, so "12x" gives 12, while a sign in front leaves
// nothing to read. Runs of spaces are skipped, but a tab doesn't separate words.
const TextCase kTextCases[] = {
    {"recall cue 5; update subcue 3; recall cue 5; RECALL CUE 7", {{"cue", {5, 7}}, {"subcue", {3}}}},
    {"update subcue 3; recall cue 5", {{"subcue", {3}}, {"cue", {5}}}},
    {"recall cue", {}},
    {"recall cue abc", {}},
    {"recall cue -5", {}},
    {"recall cue +5", {}},
    {"recall cue 0", {{"cue", {0}}}},
    {"recall  cue   12x more words", {{"cue", {12}}}},
    {" recall cue 4", {{"cue", {4}}}},
    {"recall\tcue 4", {}},
    {"play cue 5", {}},
    {"recall cuelist 5", {}},
    {"recalls cue 5", {}},
    {"recall cue 5\\;6", {{"cue", {5}}}},
    {";;recall subcue 9;", {{"subcue", {9}}}},
    {"recall cue 2147483647", {{"cue", {2147483647}}}},
    {"recall cue 2147483648; recall cue 99999999999", {}},  // beyond int32: no cue
    {"", {}},
};

TEST(CommandTextTest, NamedTargetsInOrderOfFirstAppearance) {
  for (const TextCase& c : kTextCases) {
    CommandTargetTable table;
    // The status is good even for texts that name no target, so a caller has to look at the table
    // to learn whether anything was found.
    EXPECT_EQ(ParseCommandTextTargets(c.text, table), zorbel::kOK) << c.text;
    EXPECT_EQ(Contents(table), c.expected) << c.text;
  }
}

TEST(CommandTextTest, AStandInByteReadsAsALiteralSemicolon) {
  // The first command's third word reads "8;x": subcue 8.
  CommandTargetTable table;
  // The hex escape ends at the second x because that is no hex digit. A letter from a to f or a
  // digit in its place would be drawn into the escape and change the byte.
  ASSERT_EQ(ParseCommandTextTargets("recall subcue 8\x01x;recall cue 9", table), zorbel::kOK);
  EXPECT_EQ(Contents(table), (Targets{{"subcue", {8}}, {"cue", {9}}}));
}

TEST(CommandTextTest, FurtherTextsAddToTheTableWithoutRepeats) {
  CommandTargetTable table;
  ASSERT_EQ(ParseCommandTextTargets("recall cue 1", table), zorbel::kOK);
  ASSERT_EQ(ParseCommandTextTargets("", table), zorbel::kOK);
  EXPECT_EQ(Contents(table), (Targets{{"cue", {1}}}));
  // Cue 1 is already in the table and isn't added again; cue 3 goes behind it, and the new subcue
  // entry follows the cue entry.
  ASSERT_EQ(ParseCommandTextTargets("update cue 1; update subcue 2; update cue 3", table), zorbel::kOK);
  EXPECT_EQ(Contents(table), (Targets{{"cue", {1, 3}}, {"subcue", {2}}}));
}

TEST(CommandTextTest, ATableThatCannotGrowStopsTheParse) {
  CommandTargetTable table;
  // The status is declared outside the block so that the failure ends before the checks run, and
  // they can allocate freely.
  zorbel::status_t ret;
  {
    // Short texts stay in inline buffers; only the table's own array is this large.
    const testsupport::ScopedAllocationFailure failure(256, size_t(-1));
    ret = ParseCommandTextTargets("recall cue 5;recall cue 6", table);
  }
  EXPECT_EQ(ret, zorbel::kOutOfMemory);
  // The failed entry must leave nothing behind, not even a key without numbers.
  EXPECT_TRUE(table.IsEmpty());
}

}  // namespace
