// Indexed block address sets: odometer walk, size overflow, byte form and the reader's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "SetTestSupport.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"

using namespace orvacommon;
using settest::Bytes;
using settest::PutLE32;
using zorbel::int16;
using zorbel::uint32;

namespace {

// The helper returns a value, so a gtest ASSERT cannot be used in it: a refused range is recorded
// as a failure and the remaining ranges are still added.
IndexRangeSet Ranges(std::vector<IndexRange> ranges) {
  IndexRangeSet s;
  for (const IndexRange& r : ranges) EXPECT_EQ(s.AddRange(r), zorbel::kOK);
  return s;
}

// Each call appends one position, so the order of calls is the order of positions in an address.
// An empty list appends a position without ranges, which is not the same as leaving the position
// out. The ASSERT leaves only this helper; the calling test goes on.
void AddPosition(IndexedBlockAddressSet& set, std::vector<IndexRange> ranges) {
  ASSERT_EQ(set.GetPositions().AddTail(Ranges(ranges)), zorbel::kOK);
}

// A keyword is stored as a range of one value. Range ends are signed 16-bit, so a token from
// 0x8000 up becomes negative: 0x8000 is held as -32768 at both ends.
IndexRange Kw(zorbel::uint16 token) { return IndexRange(int16(token), int16(token)); }

// Low byte first, whatever the host's byte order: 0x1234 is appended as 0x34, 0x12.
void PutLE16(Bytes& b, zorbel::uint16 v) {
  b.push_back(zorbel::uint8(v));
  b.push_back(zorbel::uint8(v >> 8));
}

}  // namespace

TEST(IndexedBlockAddressSetTest, OdometerOrderFirstLastAndClone) {
  IndexedBlockAddressSet set;
  AddPosition(set, {Kw(CPK_Input)});
  AddPosition(set, {IndexRange(0, 2)});
  // Two one-value ranges in one position count as two values, so the set has 1 * 3 * 2 = 6
  // addresses.
  AddPosition(set, {Kw(CPK_Level), Kw(CPK_Mute)});
  EXPECT_EQ(set.GetSize(), 6u);
  // The last position turns fastest: Level and Mute both pass before the index in the middle
  // position moves on.
  const std::vector<ControlPointAddress> expected = {
      ControlPointAddress(CPK_Input, 0, CPK_Level), ControlPointAddress(CPK_Input, 0, CPK_Mute),
      ControlPointAddress(CPK_Input, 1, CPK_Level), ControlPointAddress(CPK_Input, 1, CPK_Mute),
      ControlPointAddress(CPK_Input, 2, CPK_Level), ControlPointAddress(CPK_Input, 2, CPK_Mute)};
  EXPECT_EQ(settest::Walk(set), expected);
  // First and last are asked of the set itself, without a walk, and have to agree with the two
  // ends of the walk.
  EXPECT_EQ(set.GetFirstAddress(), expected.front());
  EXPECT_EQ(set.GetLastAddress(), expected.back());

  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  (void)it()->GetNext();
  (void)it()->GetNext();
  // The clone is taken after two steps, so both iterators have expected[2] as their next address.
  ControlPointAddressSetIteratorRef clone = it()->Clone();
  ASSERT_NE(clone(), nullptr);
  for (size_t i = 2; i < expected.size(); i++) {
    // The two are advanced in turn. If they shared one cursor, each would skip the addresses the
    // other had taken and the comparison would fail at the first round.
    const ControlPointAddress* a = it()->GetNext();
    const ControlPointAddress* b = clone()->GetNext();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, expected[i]);
    EXPECT_EQ(*b, expected[i]);
  }
  // The end is reported as null, and each iterator reaches it by itself.
  EXPECT_EQ(it()->GetNext(), nullptr);
  EXPECT_EQ(clone()->GetNext(), nullptr);
}

TEST(IndexedBlockAddressSetTest, EdgesOfTheWalk) {
  struct Case {
    const char* name;
    std::vector<std::vector<IndexRange>> positions;
    std::vector<ControlPointAddress> expected;
  };
  // No positions means 0 addresses, not the 1 that an empty product would give, and one position
  // without ranges makes the whole product 0. In the carry case the last position runs 0x7FFD,
  // 0x7FFE and then starts again while the first goes from 0 to 1. 0x7FFF is the largest signed
  // 16-bit value, so a walk that stepped past it before testing for the end would wrap to -32768.
  const Case cases[] = {
      {"no positions", {}, {}},
      {"a position without ranges", {{Kw(CPK_Input)}, {}}, {}},
      {"keyword 0 at the end",
       {{Kw(CPK_Input)}, {IndexRange(0, 1)}, {Kw(0x8000)}},
       {ControlPointAddress(CPK_Input, 0, 0x8000), ControlPointAddress(CPK_Input, 1, 0x8000)}},
      {"top of the index range carries without wrapping",
       {{IndexRange(0, 1)}, {IndexRange(0x7FFD, 0x7FFE)}},
       {ControlPointAddress(0, 0x7FFD), ControlPointAddress(0, 0x7FFE), ControlPointAddress(1, 0x7FFD),
        ControlPointAddress(1, 0x7FFE)}},
      {"0x7FFF is the last value", {{IndexRange(0x7FFE, 0x7FFF)}},
       {ControlPointAddress(0x7FFE), ControlPointAddress(0x7FFF)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedBlockAddressSet set;
    for (const auto& p : c.positions) AddPosition(set, p);
    // Size and walk are checked against the same list, since the size is a product of counts while
    // the walk produces the addresses one by one.
    EXPECT_EQ(set.GetSize(), uint32(c.expected.size()));
    EXPECT_EQ(settest::Walk(set), c.expected);
  }
}

TEST(IndexedBlockAddressSetTest, TextAndEmptyPositions) {
  IndexedBlockAddressSet set;
  EXPECT_EQ(set.ToString(true, true), zorbel::String(""));
  AddPosition(set, {Kw(CPK_Input)});
  AddPosition(set, {IndexRange(0, 7)});
  AddPosition(set, {});
  // Text counts indices from 1, so the range 0-7 prints as 1-8, and a position without ranges
  // prints as an asterisk.
  EXPECT_EQ(set.ToString(true, true), zorbel::String("Input 1-8 *"));
  // A position without ranges contributes 0 to the first address. The set still answers with an
  // address although its size is 0, so the first address does not tell whether the set is empty.
  EXPECT_EQ(set.GetFirstAddress(), ControlPointAddress(CPK_Input, 0, 0));
  EXPECT_EQ(set.GetSize(), 0u);
}

TEST(IndexedBlockAddressSetTest, SizeOverflowLogsAndGivesNoIterator) {
  IndexedBlockAddressSet set;
  // Two such positions give 0x7FFF * 0x7FFF = 1,073,676,289, which still fits in 32 bits; the
  // third takes the product past them.
  for (int i = 0; i < 8; i++) AddPosition(set, {IndexRange(0, 0x7FFE)});  // 0x7FFF values each
  // The capture has to exist before GetSize() is called, because the message is logged during that
  // call.
  settest::ScopedLogCapture log;
  // Overflow gives the same 0 as an empty set. IsTooLargeToCount() below is what tells the two
  // apart.
  EXPECT_EQ(set.GetSize(), 0u);
  bool logged = false;
  for (const auto& l : log.Lines())
    logged |= (l.text.find("IndexedBlockAddressSet::GetSize():  multiplication overflow error!") != std::string::npos);
  EXPECT_TRUE(logged);
  // The two ways to an iterator differ: the implementation call gives a null reference, while
  // GetIterator() turns the condition into the status kTimedOut.
  EXPECT_EQ(set.CreateIteratorImplementation()(), nullptr);
  EXPECT_TRUE(set.IsTooLargeToCount());
  ControlPointAddressSetIteratorRef it;
  EXPECT_EQ(set.GetIterator(it), zorbel::kTimedOut);
}

// Ranges may overlap, so one position can name more indices than 32 bits count: its count then
// wraps (to 0, or to a small number), and the set must still read as too large, never as empty
// or small, and give no walk of billions of addresses.
TEST(IndexedBlockAddressSetTest, APositionCountedPast32BitsIsTooLargeNotSmall) {
  struct Case {
    const char* name;
    uint32 fullRanges;  // ranges of all 65536 tokens in the second position
    bool tooLarge;
  } cases[] = {
      {"65535 full ranges fit", 65535, false},
      {"65536 full ranges wrap to 0", 65536, true},
      {"65537 full ranges wrap to 65536", 65537, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedBlockAddressSet set;
    // One value here multiplies by 1, so the set's size is exactly the count of the second
    // position.
    AddPosition(set, {Kw(CPK_Input)});
    // Each full range holds 65536 values. 65535 of them give 4,294,901,760, just below 2^32; 65536
    // give 2^32, which wraps to 0; 65537 give 2^32 + 65536, which wraps to 65536.
    AddPosition(set, std::vector<IndexRange>(c.fullRanges, IndexRange(-32768, 32767)));
    EXPECT_EQ(set.IsTooLargeToCount(), c.tooLarge);
    // This holds for the row that fits as well: its size can be counted but is far above the
    // iteration limit, so GetIterator() refuses all three rows with the same status.
    EXPECT_TRUE(set.HasMoreThan(IControlPointAddressSet::kMaxIterableSize));
    settest::ScopedLogCapture log;
    ControlPointAddressSetIteratorRef it;
    EXPECT_EQ(set.GetIterator(it), zorbel::kTimedOut);
  }
  // An empty position empties the set, however large the others.
  IndexedBlockAddressSet empty;
  // Alone, this position would make the set too large to count, as in the second row above.
  AddPosition(empty, std::vector<IndexRange>(65536, IndexRange(-32768, 32767)));
  AddPosition(empty, {});
  EXPECT_FALSE(empty.IsTooLargeToCount());
  // Not more than 0 means empty: the zero factor has to win over the position whose own count
  // wraps.
  EXPECT_FALSE(empty.HasMoreThan(0));
}

TEST(IndexedBlockAddressSetTest, ByteFormRoundTripsThroughTheFactory) {
  IndexedBlockAddressSet set;
  AddPosition(set, {Kw(CPK_Input)});
  AddPosition(set, {IndexRange(0, 2), IndexRange(5, 5)});
  const Bytes bytes = settest::FlattenToBytes(set);
  Bytes expected;
  // The layout is a count of positions, then for each position its length in bytes followed by its
  // ranges as 16-bit first and last values.
  PutLE32(expected, 2);
  PutLE32(expected, 4);
  // A single keyword is written as a full range, the same token twice, hence the length 4.
  PutLE16(expected, CPK_Input);
  PutLE16(expected, CPK_Input);
  // Two ranges of 4 bytes each. The whole form is 4 + (4 + 4) + (4 + 8) = 24 bytes.
  PutLE32(expected, 8);
  for (zorbel::uint16 v : {0, 2, 5, 5}) PutLE16(expected, v);
  EXPECT_EQ(bytes, expected);

  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  // The archive's what code is the set's type code, and the factory called next answers with a set
  // of the same class.
  EXPECT_EQ(archive.What(), IndexedBlockAddressSet::kTypeCode);
  ConstControlPointAddressSetRef back = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  ASSERT_NE(back(), nullptr);
  EXPECT_STREQ(back()->GetTypeName(), "IndexedBlockAddressSet");
  // One keyword times the four indices 0, 1, 2 and 5.
  EXPECT_EQ(back()->GetSize(), 4u);
  EXPECT_EQ(back()->CalculateChecksum(), set.CalculateChecksum());
  EXPECT_EQ(settest::FlattenToBytes(*back()), bytes);

  // Without positions only the count remains, four zero bytes.
  IndexedBlockAddressSet empty;
  EXPECT_EQ(settest::FlattenToBytes(empty), Bytes(4, 0));
}

TEST(IndexedBlockAddressSetTest, ReaderRefusals) {
  auto header = [](uint32 n) {
    Bytes b;
    PutLE32(b, n);
    return b;
  };
  // Nine complete positions of length 0: no bytes are lacking, so the count alone is the ground
  // for refusal.
  Bytes nine = header(9);
  for (int i = 0; i < 9; i++) PutLE32(nine, 0);
  Bytes huge = header(0xFFFFFFFF);  // claims far more positions than the bytes hold
  PutLE32(huge, 0);
  // The second position has no room even for its length field.
  Bytes twoButRoomForOne = header(2);
  PutLE32(twoButRoomForOne, 0);
  // All six bytes are there, but a range takes 4, so 6 is not a whole number of ranges.
  Bytes lengthSix = header(1);
  PutLE32(lengthSix, 6);
  for (int i = 0; i < 6; i++) lengthSix.push_back(0);
  // The length promises 8 bytes and 4 follow.
  Bytes beyond = header(1);
  PutLE32(beyond, 8);
  PutLE32(beyond, 0);
  Bytes reversed = header(1);
  PutLE32(reversed, 4);
  PutLE16(reversed, 5);
  PutLE16(reversed, 2);
  // Eight positions are the most this table shows accepted. Each holds the one range 0-0, so the
  // set has a single address.
  Bytes eight = header(8);
  for (int i = 0; i < 8; i++) {
    PutLE32(eight, 4);
    PutLE32(eight, 0);
  }
  struct Case {
    const char* name;
    Bytes bytes;
    zorbel::status_t expected;
    uint32 positions;
  };
  // Input too short for the 4-byte count is not an error: it reads as the empty set with kOK.
  const Case cases[] = {
      {"0 bytes", {}, zorbel::kOK, 0},
      {"3 bytes", {1, 0, 0}, zorbel::kOK, 0},
      {"eight positions", eight, zorbel::kOK, 8},
      {"nine positions", nine, zorbel::kBadData, 0},
      {"position count beyond the bytes", huge, zorbel::kBadData, 0},
      {"truncated position header", twoButRoomForOne, zorbel::kBadData, 0},
      {"length 6", lengthSix, zorbel::kBadData, 0},
      {"length beyond the data", beyond, zorbel::kBadData, 0},
      {"first above last", reversed, zorbel::kBadData, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedBlockAddressSet set;
    EXPECT_EQ(set.Unflatten(c.bytes.data(), uint32(c.bytes.size())), c.expected);
    // The position count is compared only after a successful read; the value 0 in the refused rows
    // is not checked.
    if (c.expected.IsOK()) {
      EXPECT_EQ(set.GetPositions().GetNumItems(), c.positions);
    }
    // Whatever was read, size and walk agree.
    if (set.CreateIteratorImplementation()() != nullptr) {
      // This stands outside the status check, so a set left behind by a refused read has to be
      // consistent too.
      EXPECT_EQ(settest::Walk(set).size(), set.GetSize());
    }
  }
}
