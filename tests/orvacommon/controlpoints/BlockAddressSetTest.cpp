// The block address set: size, odometer order, byte forms, reading, checksum and compact text.
#include <gtest/gtest.h>

#include <set>

#include "SetTestSupport.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"

using namespace orvacommon;
using settest::Bytes;
using zorbel::uint16;
using zorbel::uint32;

namespace {

typedef std::vector<ControlPointAddress> Addresses;

// Argument order matters: a walk starts at c0 and ends at c1, so swapping them reverses the
// direction without changing the size.
BlockAddressSet MakeBlock(const ControlPointAddress& c0, const ControlPointAddress& c1) {
  BlockAddressSet b;
  b.SetCorners(c0, c1);
  return b;
}

// These two differ only in token 1, the index between the keywords, so a block between them varies
// in that one position.
const ControlPointAddress kInput0Level(CPK_Input, 0, CPK_Level);
const ControlPointAddress kInput7Level(CPK_Input, 7, CPK_Level);

TEST(BlockAddressSetTest, RangeOfInputs) {
  const BlockAddressSet block = MakeBlock(kInput0Level, kInput7Level);
  EXPECT_EQ(block.GetSize(), 8u);
  // The byte form holds the two corners, not the eight addresses they span.
  EXPECT_EQ(settest::FlattenToBytes(block), settest::ListForm({kInput0Level, kInput7Level}));
  // Compact text counts from one, so indices 0 to 7 read as 1-8.
  EXPECT_EQ(block.ToString(), "Input 1-8 Level");
  EXPECT_EQ(block.GetFirstAddress(), kInput0Level);
  EXPECT_EQ(block.GetLastAddress(), kInput7Level);
  zorbel::Message archive;
  ASSERT_EQ(block.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), zorbel::FourCC("csi2"));
  // 4 bytes of count and two addresses of 16 bytes (eight 16-bit tokens) make 36.
  EXPECT_EQ(settest::FieldBytes(archive, "cpas").size(), 36u);
  // The constant is the characters "csi2" as a number, the same code the archive carries. The rest
  // is a plain sum of the corner hashes, which is why swapped corners give an equal checksum
  // although they walk in reverse.
  EXPECT_EQ(block.CalculateChecksum(), 0x63736932u + kInput0Level.HashCode() + kInput7Level.HashCode());
  EXPECT_EQ(MakeBlock(kInput7Level, kInput0Level).CalculateChecksum(), block.CalculateChecksum());
}

TEST(BlockAddressSetTest, EqualCornersAreOneAddress) {
  const BlockAddressSet block = MakeBlock(kInput7Level, kInput7Level);
  EXPECT_EQ(block.GetSize(), 1u);
  const Bytes bytes = settest::FlattenToBytes(block);
  // One address is written when the corners are equal: 4 + 16 bytes. The form then matches that of
  // a single address set byte for byte.
  EXPECT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes, settest::FlattenToBytes(SingleAddressSet(kInput7Level)));
  EXPECT_EQ(settest::Walk(block), Addresses{kInput7Level});
  EXPECT_EQ(BlockAddressSet().ToString(), "");
}

TEST(BlockAddressSetTest, OdometerOrder) {
  // The keywords take tokens 0 and 2, so input lands in position 1 and level in position 3. Each
  // wheel steps from its c0 value towards its c1 value, up or down independently of the other.
  // Tokens count as signed: 0xFFFE to 1 is -2, -1, 0, 1, four addresses.
  auto A = [](uint16 input, uint16 level) { return ControlPointAddress(CPK_Input, input, CPK_Level, level); };
  struct Case {
    const char* name;
    ControlPointAddress c0, c1;
    Addresses expected;
  } cases[] = {
      {"positions 1 and 3, the later one fastest", A(0, 0), A(1, 2),
       {A(0, 0), A(0, 1), A(0, 2), A(1, 0), A(1, 1), A(1, 2)}},
      {"swapped corners: reverse order", A(1, 2), A(0, 0),
       {A(1, 2), A(1, 1), A(1, 0), A(0, 2), A(0, 1), A(0, 0)}},
      {"one wheel down, one up", A(2, 0), A(0, 1), {A(2, 0), A(2, 1), A(1, 0), A(1, 1), A(0, 0), A(0, 1)}},
      {"signed tokens cross zero", A(0xFFFE, 5), A(1, 5), {A(0xFFFE, 5), A(0xFFFF, 5), A(0, 5), A(1, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockAddressSet block = MakeBlock(c.c0, c.c1);
    EXPECT_EQ(block.GetSize(), uint32(c.expected.size()));
    EXPECT_EQ(settest::Walk(block), c.expected);
  }
}

TEST(BlockAddressSetTest, WalkYieldsEveryAddressOnceWithFourWheels) {
  // Position 1 runs 3 down to 0 (4 values), position 2 runs 0 to 2 (3 values), and position 3 runs
  // -1 to 1 (3 values), giving 36. Position 4 is 2 in both corners and adds no factor.
  const ControlPointAddress c0(CPK_Input, 3, 0, 0xFFFF, 2);
  const ControlPointAddress c1(CPK_Input, 0, 2, 1, 2);
  const BlockAddressSet block = MakeBlock(c0, c1);
  const Addresses walk = settest::Walk(block);
  ASSERT_EQ(walk.size(), size_t(block.GetSize()));
  EXPECT_EQ(walk.size(), 4u * 3u * 3u);
  EXPECT_EQ(walk.front(), c0);
  EXPECT_EQ(walk.back(), c1);
  // Collects all eight tokens of each address. A set as large as the walk proves that no address
  // came twice, which the count alone would not show.
  std::set<std::vector<uint16>> distinct;
  for (const auto& a : walk) {
    std::vector<uint16> t;
    for (uint32 i = 0; i < 8; i++) t.push_back(a.GetToken(i));
    distinct.insert(t);
  }
  EXPECT_EQ(distinct.size(), walk.size());
}

TEST(BlockAddressSetTest, IteratorOwnsItsCornersAndClonesItsState) {
  BlockAddressSet block = MakeBlock(kInput0Level, ControlPointAddress(CPK_Input, 2, CPK_Level));
  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(block.GetIterator(it), zorbel::kOK);
  block.SetCorners(kInput7Level, kInput7Level);  // does not reach the running iterator
  ASSERT_EQ(it()->GetNext()->GetToken(1), 0);
  // Cloned after one step, so the clone must resume at index 1 and not at the start. The calls
  // below alternate between the two; if they shared a position, each would skip values.
  ControlPointAddressSetIteratorRef clone = it()->Clone();
  for (uint16 i : {1, 2}) {
    EXPECT_EQ(it()->GetNext()->GetToken(1), i);
    EXPECT_EQ(clone()->GetNext()->GetToken(1), i);
  }
  EXPECT_EQ(it()->GetNext(), nullptr);
  EXPECT_EQ(it()->GetNext(), nullptr);  // stays ended
  EXPECT_EQ(clone()->GetNext(), nullptr);
}

TEST(BlockAddressSetTest, SizesAndTheIterationGuard) {
  ControlPointAddress wide0, wide1;
  // With wide0 all zero, each of the eight positions spans 32768 values, 2^120 addresses in all.
  for (uint32 t = 0; t < 8; t++) wide1.SetToken(t, 0x7FFF);
  // A block too large to count reads as size 0, as an empty set would; the limits must not take
  // it for small, and the iteration guard refuses it like any set above its bound.
  struct Case {
    const char* name;
    ControlPointAddress c0, c1;
    uint32 size;
    bool tooLarge;
    zorbel::status_t iteratorStatus;
  } cases[] = {
      {"0x7FFF to 0x8000 spans 65536", ControlPointAddress(0x7FFF), ControlPointAddress(0x8000), 65536, false,
       zorbel::kOK},
      {"65536 x 65535 still fits", ControlPointAddress(0x7FFF, 0x7FFF), ControlPointAddress(0x8000, 0x8001), 0xFFFF0000u,
       false, zorbel::kTimedOut},
      {"65536 x 65536 overflows", ControlPointAddress(0x7FFF, 0x7FFF), ControlPointAddress(0x8000, 0x8000), 0, true,
       zorbel::kTimedOut},
      {"2^48 addresses", ControlPointAddress(0x7FFF, 0x7FFF, 0x7FFF), ControlPointAddress(0x8000, 0x8000, 0x8000), 0,
       true, zorbel::kTimedOut},
      {"eight wide positions overflow", wide0, wide1, 0, true, zorbel::kTimedOut},
      {"just above the guard", ControlPointAddress(0, 0), ControlPointAddress(0x0FFF, 0x0FFF), 4096u * 4096u, false,
       zorbel::kTimedOut},
      {"at the guard", ControlPointAddress(0, 0), ControlPointAddress(0x09FF, 0x0FFF), 0xA00000u, false, zorbel::kOK},
  };
  // Sizes follow from signed tokens: 0x7FFF down to 0x8000 is 32767 to -32768, 65536 values, while
  // stopping at 0x8001 gives 65535. Two full positions make 2^32, one more than a uint32 can hold.
  // The guard still admits 2560 x 4096 = 0xA00000 addresses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockAddressSet block = MakeBlock(c.c0, c.c1);
    EXPECT_EQ(block.GetSize(), c.size);
    EXPECT_EQ(block.IsTooLargeToCount(), c.tooLarge);
    // Comparing the size alone would fail here, since an uncountable block reports 0; it has to
    // exceed whatever limit is asked about.
    EXPECT_EQ(block.HasMoreThan(100000), c.tooLarge || (c.size > 100000));
    // No countable size exceeds the largest uint32, so only an uncountable block may answer true.
    EXPECT_EQ(block.HasMoreThan(0xFFFFFFFFu), c.tooLarge);
    if (c.tooLarge) {
      // Asked directly, without GetIterator and its status, an uncountable block gives a null
      // iterator.
      EXPECT_EQ(block.CreateIteratorImplementation()(), nullptr);
    }
    // Must exist before GetIterator is called, and is made anew per case so that lines of earlier
    // cases are not counted. A refusal logs exactly one line, a success none.
    settest::ScopedLogCapture log;
    ControlPointAddressSetIteratorRef it;
    EXPECT_EQ(block.GetIterator(it), c.iteratorStatus);
    EXPECT_EQ(it() != nullptr, c.iteratorStatus.IsOK());
    EXPECT_EQ(log.Lines().size(), c.iteratorStatus == zorbel::kTimedOut ? 1u : 0u);
  }
  const BlockAddressSet one = MakeBlock(ControlPointAddress(CPK_Input), ControlPointAddress(CPK_Input));
  // The bound is strict: one address is not more than 1, but is more than 0.
  EXPECT_FALSE(one.HasMoreThan(1));
  EXPECT_TRUE(one.HasMoreThan(0));
}

TEST(BlockAddressSetTest, ReadingCorners) {
  const ControlPointAddress a(CPK_Output, 1), b(CPK_Output, 2), c(CPK_Output, 3);
  const Bytes three = settest::ListForm({a, b, c});
  const Bytes one = settest::ListForm({b});
  // Announces three addresses but carries the bytes of only one.
  const Bytes overpromising = settest::ListForm({a}, 3);
  struct Case {
    const char* name;
    const Bytes* bytes;
    zorbel::status_t status;
    ControlPointAddress c0, c1;
  } cases[] = {
      {"three addresses: the first two", &three, zorbel::kOK, a, b},
      {"one address: both corners", &one, zorbel::kOK, b, b},
      {"zero bytes: all-zero", nullptr, zorbel::kOK, ControlPointAddress(), ControlPointAddress()},
      {"count beyond the bytes: corners kept", &overpromising, zorbel::kBadData, kInput0Level, kInput7Level},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Starts from known corners, so that a failed read can be seen to leave them alone and a
    // successful one to replace both, even when given zero bytes.
    BlockAddressSet block = MakeBlock(kInput0Level, kInput7Level);
    EXPECT_EQ(block.Unflatten(k.bytes ? k.bytes->data() : nullptr, k.bytes ? uint32(k.bytes->size()) : 0), k.status);
    EXPECT_EQ(block.GetCorner(0), k.c0);
    EXPECT_EQ(block.GetCorner(1), k.c1);
  }
}

TEST(BlockAddressSetTest, CompactTextAndDump) {
  struct Case {
    ControlPointAddress c0, c1;
    const char* text;
  } cases[] = {
      {ControlPointAddress(CPK_Input, 0x7FFD, CPK_Level), ControlPointAddress(CPK_Input, 2, CPK_Level),
       "Input 0-3 Level"},
      {ControlPointAddress(CPK_Output, CPK_Mute), ControlPointAddress(CPK_Output, CPK_Mute, 0, 4), "Output Mute 1 1-5"},
      {ControlPointAddress(0x80D2), ControlPointAddress(0x80D2), "-32557"},  // a keyword without a name
  };
  // A token without a name prints as its signed value plus one: 0x80D2 is -32558 and reads -32557.
  // In the Mute case token 2 is 0 in both corners and reads 1, while token 3 runs 0 to 4 and reads
  // 1-5.
  for (const Case& c : cases) EXPECT_EQ(MakeBlock(c.c0, c.c1).ToString(), c.text);

  const BlockAddressSet block = MakeBlock(kInput0Level, kInput7Level);
  testing::internal::CaptureStdout();
  block.PrintToStream();
  const std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix.
  EXPECT_EQ(out.rfind("BlockAddressSet:  corner[0] is: CPA ", 0), 0u);
  // Unlike the compact text, the dump shows indices as stored, so index 0 reads 0. The text
  // between "CPA " and the colon is left unchecked.
  EXPECT_NE(out.find(": Input 0 Level\n                  corner[1] is: CPA "), std::string::npos);
  EXPECT_NE(out.find(": Input 7 Level\n"), std::string::npos);
}

}  // namespace
