// The address facts record: the unlisted-address facts, the flag word, and who frees the default.
#include <gtest/gtest.h>

#include "controlpoints/ControlPointValue.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointDefaultValues.h"
#include "message/Message.h"
#include "util/DefaultObject.h"

namespace orvacommon {
namespace {

// These facts mark an address that has no row. Category 0, no tokens and an unset default go
// together with setP 3 and synP 38.
TEST(ControlPointAddressInfoTest, DefaultConstructedRecordHoldsTheUnlistedFacts) {
  const ControlPointAddressInfo info;
  EXPECT_EQ(info.WinType, 0u);
  EXPECT_EQ(info.setP, 3u);
  EXPECT_EQ(info.synP, 38u);
  EXPECT_EQ(info.GetFlagsWord(), 0u);
  EXPECT_EQ(info.IsolateCat[0], CPK_Unknown);
  EXPECT_EQ(info.IsolateCat[1], CPK_Unknown);
  EXPECT_EQ(info.IsolateIdx, 0u);
  EXPECT_EQ(info.NumTokens, 0u);
  EXPECT_EQ(info.ValueCat, 0);
  EXPECT_TRUE(info.IsUnlisted());
  // Compares addresses, not values: the record refers to the one shared default object, so it has
  // nothing to free.
  EXPECT_EQ(&info.GetDefaultValue(), &zorbel::GetDefaultObject<ControlPointValue>());
  EXPECT_EQ(info.GetDefaultValue().GetType(), CPV_TYPE_UNSET);
  EXPECT_FALSE(info.OwnsDefaultValue());
}

// Flag number n is bit n of the word, so flags 4 and 5 give 16 + 32 = 0x30.
TEST(ControlPointAddressInfoTest, FlagWordHoldsExactlyTheListedBits) {
  struct Case {
    CPFlagBits flags;
    zorbel::uint32 word;
  };
  const Case cases[] = {
      {CPFlagBits(4, 5), 0x30u},
      {CPFlagBits(2, 4, 5, 13, 18), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 13) | (1u << 18)},
      {CPFlagBits(0), 1u},
      {CPFlagBits(18), 1u << 18},
      {CPFlagBits(), 0u},
  };
  for (const Case& c : cases) {
    const ControlPointAddressInfo info(zorbel::FourCC("qnw0"), 0, 0, c.flags, CPK_Input, CPK_Unknown, 2, 12, 3,
                                       &GetDefaultValueForCategory(12));
    EXPECT_EQ(info.GetFlagsWord(), c.word);
    // Checks the clear bits as well as the set ones, so the single-bit query and the word must
    // agree for each flag.
    for (zorbel::uint32 b = 0; b < NUM_CP_FLAGS; b++) EXPECT_EQ(info.Flags.IsBitSet(b), ((c.word >> b) & 1) != 0);
  }
}

// Neighbouring arguments mostly differ, as with setP 1 and synP 22, so that two swapped fields
// would be noticed.
TEST(ControlPointAddressInfoTest, ConstructorKeepsEveryArgumentInItsField) {
  const ControlPointValue& shared = GetDefaultValueForCategory(111);
  const ControlPointAddressInfo info(zorbel::FourCC("qnw<"), 1, 22, CPFlagBits(11), CPK_MatrixRow, CPK_Output, 3,
                                     111, 6, &shared);
  // The first character lands in the highest byte: q, n, w and < are 71, 6E, 77 and 3C.
  EXPECT_EQ(info.WinType, 0x716E773Cu);
  EXPECT_EQ(info.setP, 1u);
  EXPECT_EQ(info.synP, 22u);
  EXPECT_EQ(info.GetFlagsWord(), 1u << 11);
  EXPECT_EQ(info.IsolateCat[0], CPK_MatrixRow);
  EXPECT_EQ(info.IsolateCat[1], CPK_Output);
  EXPECT_EQ(info.IsolateIdx, 3u);
  EXPECT_EQ(info.ValueCat, 111);
  EXPECT_EQ(info.NumTokens, 6u);
  // The constructor keeps the pointer it is given and makes no copy, so the value must live as
  // long as the record.
  EXPECT_EQ(&info.GetDefaultValue(), &shared);
  EXPECT_FALSE(info.IsUnlisted());
}

TEST(ControlPointAddressInfoTest, BorrowedDefaultOutlivesTheRecord) {
  // The record lives only inside the inner block; the reads that follow would fail if its
  // destructor freed a default it had merely borrowed.
  const ControlPointValue& shared = GetDefaultValueForCategory(12);
  { const ControlPointAddressInfo info(0, 0, 0, CPFlagBits(), CPK_Unknown, CPK_Unknown, 0, 12, 3, &shared); }
  EXPECT_EQ(shared.GetType(), CPV_TYPE_FLOAT);
  EXPECT_EQ(shared.GetFloat(), -90.0f);
}

TEST(ControlPointAddressInfoTest, OwnedDefaultIsFreedOnceWithTheRecord) {
  // The message's reference count reveals when a value dies: one for this reference, plus one for
  // each live value that holds it.
  zorbel::MessageRef message = zorbel::GetMessageFromPool(7);
  ASSERT_TRUE(message.IsValid());
  {
    ControlPointAddressInfo info;
    info.SetDefaultValue(new ControlPointValue(message), true);
    EXPECT_TRUE(info.OwnsDefaultValue());
    EXPECT_EQ(message.GetItemPointer()->GetRefCount(), 2u);
    // Replacing an owned default frees the old one at once.
    info.SetDefaultValue(new ControlPointValue(message), true);
    // Still 2, not 3: the new value added a reference and the replaced one gave its own back.
    EXPECT_EQ(message.GetItemPointer()->GetRefCount(), 2u);
  }
  // Back to the local reference alone, so the destructor released the last owned value.
  EXPECT_EQ(message.GetItemPointer()->GetRefCount(), 1u);
}

}  // namespace
}  // namespace orvacommon
