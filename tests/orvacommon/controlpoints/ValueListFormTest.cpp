// The value list form: repeat bytes on writing, and the reader's refusals.
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"
#include "ValueSetTestSupport.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/ValueListForm.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::uint32;

namespace {

Bytes ValuesOf(const std::vector<CPV>& values) {
  ListValueSet set;
  for (const CPV& v : values) EXPECT_EQ(set.GetValueList().AddTail(v), zorbel::kOK);
  Bytes b(set.ValuesFlattenedSize(), 0xEE);
  EXPECT_EQ(set.FlattenValues(b.data()), b.size());
  return b;
}

std::vector<CPV> Copies(const CPV& v, size_t n) { return std::vector<CPV>(n, v); }

/** Reads the list and makes the copies of its runs, so that list holds each place's value. */
zorbel::status_t Read(zorbel::Queue<CPV>& list, const Bytes& b) {
  zorbel::Queue<uint32> runEnds;
  const zorbel::status_t ret = UnflattenControlPointValues(list, runEnds, b.data(), uint32(b.size()));
  if (runEnds.IsEmpty()) return ret;
  EXPECT_EQ(runEnds.GetNumItems(), list.GetNumItems());
  zorbel::Queue<CPV> spread;
  for (uint32 i = 0, place = 0; i < list.GetNumItems(); i++)
    for (; place < runEnds[i]; place++) EXPECT_EQ(spread.AddTail(list[i]), zorbel::kOK);
  list.SwapContents(spread);
  return ret;
}

const CPV P(1.0f), Q(int32_t(7)), R("r");

}  // namespace

TEST(ValueListFormTest, RunsBecomeRepeatBytes) {
  struct Case {
    const char* name;
    std::vector<CPV> values;
    Bytes expected;
  };
  zorbel::MessageRef m1 = zorbel::GetMessageFromPool(5), m2 = zorbel::GetMessageFromPool(5);
  const Case cases[] = {
      {"P P P Q Q R R R", {P, P, P, Q, Q, R, R, R}, Cat({LE32(8), Flat(P), 0x81, Flat(Q), 0x80, Flat(R), 0x81})},
      {"129 copies", Copies(P, 129), Cat({LE32(129), Flat(P), 0xFF})},
      {"130 copies", Copies(P, 130), Cat({LE32(130), Flat(P), 0xFF, 0x80})},
      {"131 copies", Copies(P, 131), Cat({LE32(131), Flat(P), 0xFF, 0x81})},
      {"empty", {}, LE32(0)},
      // Equal payloads with other time information are values of their own.
      {"time stamps", {Timed(P, 1), Timed(P, 2)}, Cat({LE32(2), Flat(Timed(P, 1)), Flat(Timed(P, 2))})},
      {"clp", {Timed(P, 1, 3), Timed(P, 1, 4)}, Cat({LE32(2), Flat(Timed(P, 1, 3)), Flat(Timed(P, 1, 4))})},
      {"subcue", {Timed(P, 1, 3, 0), Timed(P, 1, 3, 1)}, Cat({LE32(2), Flat(Timed(P, 1, 3, 0)), Flat(Timed(P, 1, 3, 1))})},
      {"0.0 and -0.0", {CPV(0.0f), CPV(-0.0f)}, Cat({LE32(2), Flat(CPV(0.0f)), 0x80})},
      // Messages count by identity, not content.
      {"equal Messages", {CPV(m1), CPV(m2)}, Cat({LE32(2), Flat(CPV(m1)), Flat(CPV(m2))})},
      {"same Message", {CPV(m1), CPV(m1)}, Cat({LE32(2), Flat(CPV(m1)), 0x80})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = ValuesOf(c.values);
    EXPECT_EQ(b, c.expected);
    zorbel::Queue<CPV> back;
    ASSERT_EQ(Read(back, b), zorbel::kOK);
    ASSERT_EQ(back.GetNumItems(), c.values.size());
    for (uint32 i = 0; i < back.GetNumItems(); i++) {
      // Message payloads come back as new Messages, equal in type only.
      if (c.values[i].GetType() == CPV_TYPE_MESSAGE)
        EXPECT_EQ(back[i].GetType(), CPV_TYPE_MESSAGE) << i;
      else
        EXPECT_EQ(back[i], c.values[i]) << i;
      EXPECT_EQ(back[i].GetTimeStamp(), c.values[i].GetTimeStamp()) << i;
      EXPECT_EQ(back[i].GetSubcueIndex(), c.values[i].GetSubcueIndex()) << i;
    }
  }
}

TEST(ValueListFormTest, ReaderRefusesMalformedLists) {
  struct Case {
    const char* name;
    Bytes bytes;
    zorbel::status_t expected;
    uint32 itemsAfter;  // list length afterwards, starting from one value already in it (a refused list adds none)
  };
  const Case cases[] = {
      {"no bytes", {}, zorbel::kOK, 1},
      {"three bytes", {5, 0, 0}, zorbel::kOK, 1},
      {"count 0 alone", LE32(0), zorbel::kOK, 1},
      {"count 0 and a byte", Cat({LE32(0), 0x22}), zorbel::kBadData, 1},
      {"count 2, one value", Cat({LE32(2), Flat(P)}), zorbel::kBadData, 1},
      {"repeat byte first", Cat({LE32(2), 0x80, Flat(P)}), zorbel::kBadData, 1},
      {"repeat past the count", Cat({LE32(3), Flat(P), 0x82}), zorbel::kBadData, 1},
      {"value past the count", Cat({LE32(1), Flat(P), Flat(Q)}), zorbel::kBadData, 1},
      {"repeat fills the count", Cat({LE32(3), Flat(P), 0x81}), zorbel::kOK, 4},
      {"truncated value", Cat({LE32(1), 0x22, 0, 0}), zorbel::kError, 1},
      {"count with no bytes", LE32(4), zorbel::kBadData, 1},
      // Refused before the list grows: counts the bytes cannot hold, and counts past 32 bits.
      {"count beyond the bytes", Cat({LE32(0xFFFFFFF0), Flat(P), 0xFF}), zorbel::kBadData, 1},
      {"one more than the bytes hold", Cat({LE32(1 + 3 * 128 + 1), Flat(CPV()), 0xFF, 0xFF, 0xFF}), zorbel::kBadData, 1},
      {"as many as the bytes hold", Cat({LE32(1 + 3 * 128), Flat(CPV()), 0xFF, 0xFF, 0xFF}), zorbel::kOK, 1 + 1 + 3 * 128},
      {"largest count", Cat({LE32(0xFFFFFFFF), Flat(P), 0xFF}), zorbel::kBadData, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::Queue<CPV> list;
    ASSERT_EQ(list.AddTail(R), zorbel::kOK);
    EXPECT_EQ(Read(list, c.bytes), c.expected);
    EXPECT_EQ(list.GetNumItems(), c.itemsAfter);
    EXPECT_EQ(list[0], R);  // values already there stay
  }
}

TEST(ValueListFormTest, ReadingAppendsAndCopiesTheLastValue) {
  zorbel::Queue<CPV> list;
  ASSERT_EQ(list.AddTail(R), zorbel::kOK);
  const CPV timed = Timed(Q, 99, 2, 5);
  ASSERT_EQ(Read(list, Cat({LE32(4), Flat(timed), 0x80, 0x80, 0x80})), zorbel::kOK);
  ASSERT_EQ(list.GetNumItems(), 5u);
  for (uint32 i = 1; i < 5; i++) {
    EXPECT_EQ(list[i], Q);
    EXPECT_EQ(list[i].GetTimeStamp(), 99);
    EXPECT_EQ(list[i].GetCueListPlayerIndex(), 2);
    EXPECT_EQ(list[i].GetSubcueIndex(), 5);
  }
}

// Copies stay runs of one value: a repeat byte stands for 128 values, and a 60 KB list of them
// once made 7.7 million values (368 MB, seconds) on the thread that read a value report.
TEST(ValueListFormTest, ReadingGrowsTheListOnceAndCopiesNotAtAll) {
  std::vector<CPV> distinct;
  for (int i = 0; i < 1000; i++) distinct.push_back(CPV(int32_t(i)));
  struct Case {
    const char* name;
    Bytes bytes;
    uint32 values, runs, allocations;  // values kept, run ends, allocations at most
  };
  const Case cases[] = {
      {"1000 values", ValuesOf(distinct), 1000, 0, 1},
      {"1000 copies", ValuesOf(Copies(P, 1000)), 1, 1, 1},
      {"7,680,001 copies in 60 KB", Cat({LE32(1 + 128 * 60000), Flat(P), Bytes(60000, 0xFF)}), 1, 1, 1},
      {"runs among values", Cat({LE32(6), Flat(P), 0x81, Flat(Q), Flat(R), 0x80}), 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zorbel::Queue<CPV> list;
    zorbel::Queue<uint32> runEnds;
    testsupport::AllocationCounter counter;
    testsupport::ScopedAllocationFailure noLargeBlocks(1024 * 1024, ~size_t(0));
    ASSERT_EQ(UnflattenControlPointValues(list, runEnds, c.bytes.data(), uint32(c.bytes.size())), zorbel::kOK);
    EXPECT_LE(counter.Allocations(), c.allocations);
    EXPECT_EQ(list.GetNumItems(), c.values);
    EXPECT_EQ(runEnds.GetNumItems(), c.runs);
  }
  // The runs among values: P three times, Q, R twice.
  zorbel::Queue<CPV> list;
  zorbel::Queue<uint32> runEnds;
  const Bytes b = cases[3].bytes;
  ASSERT_EQ(UnflattenControlPointValues(list, runEnds, b.data(), uint32(b.size())), zorbel::kOK);
  ASSERT_EQ(runEnds.GetNumItems(), 3u);
  EXPECT_EQ(runEnds[0], 3u);
  EXPECT_EQ(runEnds[1], 4u);
  EXPECT_EQ(runEnds[2], 6u);
}

// The count is the sender's claim: a 1 MiB list claiming all the values its bytes could encode
// (134 million) once made the reader reserve 6.4 GB before reading a single value.
TEST(ValueListFormTest, AClaimedCountCostsNoMemoryBeforeTheValuesArrive) {
  const uint32 size = 1024 * 1024;
  const uint32 encodable = 1 + 128 * (size - 4 - 1);
  struct Case {
    const char* name;
    zorbel::uint8 fill;  // the bytes after the count
  };
  const Case cases[] = {{"junk after the count", 0x0F}, {"a repeat byte first", 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b(size, c.fill);
    const Bytes count = LE32(encodable);
    std::copy(count.begin(), count.end(), b.begin());
    zorbel::Queue<CPV> list;
    testsupport::ScopedAllocationFailure noLargeBlocks(1024 * 1024, ~size_t(0));
    EXPECT_NE(Read(list, b), zorbel::kOK);
    EXPECT_EQ(noLargeBlocks.Refused(), 0u) << "the reader asked for a block of a megabyte or more";
    EXPECT_TRUE(list.IsEmpty());
  }
}

TEST(ValueListFormTest, UnwalkableSetWritesAnEmptyCount) {
  // A set that cannot tell its size writes count 0 and answers 0 bytes; the size says 4.
  class NoSize : public ListValueSet {
   public:
    zorbel::status_t GetSize(uint32&) const override { return zorbel::kError; }
  } set;
  ASSERT_EQ(set.GetValueList().AddTail(P), zorbel::kOK);
  EXPECT_EQ(set.ValuesFlattenedSize(), 4u);
  Bytes b(4, 0xEE);
  EXPECT_EQ(set.FlattenValues(b.data()), 0u);
  EXPECT_EQ(b, LE32(0));
}
