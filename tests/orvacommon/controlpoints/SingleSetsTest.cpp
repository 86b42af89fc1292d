// Single address and value sets: byte forms, reading, iteration, checksums and the stack write.
#include <gtest/gtest.h>

#include "SetTestSupport.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleAddressSetIteratorImplementation.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/SingleValueSetIteratorImplementation.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using settest::Bytes;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Checks the sets that hold one address or one value, in an owning kind and a kind that refers to
// an object elsewhere. Expected bytes are written out by hand or put together by the
// SetTestSupport.h helpers, and both kinds must produce the same ones. The tests then read good
// and damaged forms back, copy sets and clone walks. The last one pairs an address walk with a
// value walk as a receiver would and counts allocations, which is why it runs once before counting
// starts.
const ControlPointAddress kA(0x8009, 3);
const ControlPointAddress kB(CPK_Input, CPK_Level, 7);
const ControlPointAddress kC(CPK_Output, CPK_Mute, 2);

// The one-address form: count 1, tokens 0x8009 and 3, six zero tokens.
const Bytes kSingleForm = {0x01, 0x00, 0x00, 0x00, 0x09, 0x80, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Both kinds run through the same checks by way of the base class. Tokens enter the checksum as
// signed 16-bit numbers, so 0x8009 counts as 0x8009 - 0x10000 = -32759, and the sum comes to
// 0x6372E942.
TEST(SingleAddressSetTest, ByteFormArchiveAndChecksum) {
  SingleAddressSet own(kA);
  SingleReferenceAddressSet lent(&kA);
  for (const IControlPointAddressSet* set : {static_cast<const IControlPointAddressSet*>(&own),
                                             static_cast<const IControlPointAddressSet*>(&lent)}) {
    SCOPED_TRACE(set->GetTypeName());
    EXPECT_EQ(set->GetSize(), 1u);
    EXPECT_EQ(settest::FlattenToBytes(*set), kSingleForm);
    zorbel::Message archive;
    ASSERT_EQ(set->SaveToArchive(archive), zorbel::kOK);
    // The lent kind archives under the same type code as the owning one, so an archive does not
    // tell which of the two wrote it.
    EXPECT_EQ(archive.What(), zorbel::FourCC("csi6"));
    EXPECT_EQ(settest::FieldBytes(archive, "cpas"), kSingleForm);
    // 0x63736936 + (-32759) + 3, wrapping.
    EXPECT_EQ(set->CalculateChecksum(), uint32(0x63736936u - 32759u + 3u));
    EXPECT_EQ(set->GetFirstAddress(), kA);
    EXPECT_EQ(set->GetLastAddress(), kA);
  }
  // An empty address adds nothing, which leaves the type code alone: 0x63736936 is "csi6" in
  // ASCII.
  EXPECT_EQ(SingleAddressSet().CalculateChecksum(), 0x63736936u);
  EXPECT_STREQ(own.GetTypeName(), "SingleAddressSet");
  EXPECT_STREQ(lent.GetTypeName(), "SingleReferenceAddressSet");
}

// Reading returns kOK for each of these inputs, so a caller cannot learn from the status that the
// bytes were bad. It has to look at the address, which is reset to an empty one unless the whole
// announced list was there.
TEST(SingleAddressSetTest, ReadingKeepsTheFirstAddressAndNeverFails) {
  const Bytes three = settest::ListForm({kB, kC, kA});
  // Announces two addresses, which take 4 + 2 x 16 = 36 bytes, but holds only 20. Even the
  // complete first address is then not used.
  const Bytes overpromising = settest::ListForm({kB}, 2);
  const Bytes shortCount = {0x01, 0x00};
  struct Case {
    const char* name;
    const Bytes* bytes;  // null: no field "cpas"
    ControlPointAddress expected;
  } cases[] = {
      {"no cpas", nullptr, ControlPointAddress()},
      {"three addresses", &three, kB},
      {"count beyond the bytes", &overpromising, ControlPointAddress()},
      {"two bytes", &shortCount, ControlPointAddress()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SingleAddressSet set(kC);  // something to overwrite
    EXPECT_EQ(set.SetFromArchive(settest::MakeArchive(SingleAddressSet::kTypeCode, c.bytes)), zorbel::kOK);
    EXPECT_EQ(set.GetAddress(), c.expected);
  }
}

// The type code is looked at first: a foreign code gives kTypeMismatch, and the right one still
// gives kUnimplemented. The lent address stays as it was in both cases.
TEST(SingleAddressSetTest, ReferenceSetCannotBeRead) {
  SingleReferenceAddressSet lent(&kA);
  EXPECT_EQ(lent.SetFromArchive(settest::MakeArchive(zorbel::FourCC("csi6"), &kSingleForm)), zorbel::kUnimplemented);
  EXPECT_EQ(lent.SetFromArchive(settest::MakeArchive(zorbel::FourCC("csi1"), &kSingleForm)), zorbel::kTypeMismatch);
  EXPECT_EQ(lent.GetAddress(), kA);
}

TEST(SingleAddressSetTest, CopiesKeepTheirOwnAddress) {
  // A copy that referred to the original's member would change with it, or dangle after it.
  SingleAddressSet original(kA);
  SingleAddressSet copy(original);
  SingleAddressSet assigned;
  assigned = original;
  // Changed only after both copies were made, so a copy that still pointed into the original would
  // now show kB.
  original.SetAddress(kB);
  EXPECT_EQ(copy.GetAddress(), kA);
  EXPECT_EQ(assigned.GetAddress(), kA);
  // Two calls must give the same object, which shows that GetAddress returns a reference to a
  // lasting address and not to a temporary one.
  EXPECT_EQ(&copy.GetAddress(), &copy.GetAddress());
  EXPECT_NE(&copy.GetAddress(), &original.GetAddress());
  EXPECT_EQ(settest::Walk(copy), std::vector<ControlPointAddress>{kA});
}

// A clone takes over the position at the moment of cloning and then moves on its own. The one made
// before the first step still yields the address after the original has ended; the one made after
// that step has nothing left.
TEST(SingleAddressSetTest, IteratorYieldsOnceAndClonesShareThePosition) {
  SingleAddressSet set(kA);
  ControlPointAddressSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  ControlPointAddressSetIteratorRef fresh = it()->Clone();
  ASSERT_NE(it()->GetNext(), nullptr);
  ControlPointAddressSetIteratorRef usedUp = it()->Clone();
  EXPECT_EQ(it()->GetNext(), nullptr);
  EXPECT_EQ(usedUp()->GetNext(), nullptr);
  const ControlPointAddress* a = fresh()->GetNext();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(*a, kA);
  EXPECT_EQ(fresh()->GetNext(), nullptr);
}

TEST(SingleValueSetTest, ByteFormAndArchive) {
  const ControlPointValue v(0.25f);
  SingleValueSet set(v);
  const Bytes bytes = settest::FlattenToBytes(set);
  ASSERT_EQ(bytes.size(), 4u + v.FlattenedSize());
  // The count comes first, as four bytes with the lowest one in front; the flattened value follows
  // directly.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{1, 0, 0, 0}));
  Bytes valueBytes(v.FlattenedSize());
  ASSERT_EQ(v.Flatten(valueBytes.data()), zorbel::kOK);
  EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), valueBytes);

  zorbel::Message archive;
  ASSERT_EQ(set.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), zorbel::FourCC("cvi4"));
  EXPECT_EQ(settest::FieldBytes(archive, "cpvs"), bytes);
  SingleValueSet back;
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(back.GetValue(), v);
  EXPECT_EQ(back.CalculateChecksum(), set.CalculateChecksum());
  // 0x63766934 is the type code "cvi4"; the value's own checksum is added to it, and the count
  // plays no part.
  EXPECT_EQ(set.CalculateChecksum(), 0x63766934u + v.CalculateChecksum());
  // A lent value writes the same bytes but cannot be read into.
  SingleReferenceValueSet lent(&v);
  EXPECT_EQ(settest::FlattenToBytes(lent), bytes);
  EXPECT_EQ(lent.Unflatten(bytes.data(), uint32(bytes.size())), zorbel::kUnimplemented);
}

// The bytes are made by hand with a count of 0 in front of a real value. The iterator hands that
// value out on each of the 1000 calls regardless, so whoever walks the set has to bring a bound of
// their own.
TEST(SingleValueSetTest, IteratorNeverEndsAndCountOnlyBoundsConsumers) {
  const ControlPointValue v(zorbel::int32(42));
  Bytes zeroCount = {0, 0, 0, 0};
  Bytes valueBytes(v.FlattenedSize());
  ASSERT_EQ(v.Flatten(valueBytes.data()), zorbel::kOK);
  zeroCount.insert(zeroCount.end(), valueBytes.begin(), valueBytes.end());

  SingleValueSet set;
  ASSERT_EQ(set.Unflatten(zeroCount.data(), uint32(zeroCount.size())), zorbel::kOK);
  // Starts at 99 so that the 0 below must have been written by GetSize.
  uint32 size = 99;
  ASSERT_EQ(set.GetSize(size), zorbel::kOK);
  EXPECT_EQ(size, 0u);
  ControlPointValueSetIteratorRef it;
  ASSERT_EQ(set.GetIterator(it), zorbel::kOK);
  for (int i = 1; i <= 1000; i++) {
    const ControlPointValue* got = it()->GetNext();
    ASSERT_NE(got, nullptr) << "call " << i;
    ASSERT_EQ(*got, v) << "call " << i;
  }
  // Dumps stop after the count: none here.
  testing::internal::CaptureStdout();
  set.PrintToStream();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Contains 0 values:\n"), std::string::npos);
  EXPECT_EQ(out.find("Value "), std::string::npos);

  // Same value, other count: same checksum.
  EXPECT_EQ(set.CalculateChecksum(), SingleValueSet(v).CalculateChecksum());
}

// The count is read before the value, and nothing undoes it when the value fails. With fewer than
// four bytes there is no count to read either: the call succeeds, the value becomes unset and the
// earlier count of 7 stays.
TEST(SingleValueSetTest, ShortFormsAndBadValues) {
  SingleValueSet set(ControlPointValue("text"));
  const Bytes five = {7, 0, 0, 0, 0xFF};  // a count, then no readable value
  EXPECT_TRUE(set.Unflatten(five.data(), uint32(five.size())).IsError());
  uint32 size = 0;
  (void)set.GetSize(size);
  EXPECT_EQ(size, 7u);  // the count stays as read even though the value failed

  const Bytes three = {1, 2, 3};
  EXPECT_EQ(set.Unflatten(three.data(), 3), zorbel::kOK);
  EXPECT_EQ(set.GetValue().GetType(), uint32(CPV_TYPE_UNSET));
  (void)set.GetSize(size);
  EXPECT_EQ(size, 7u);
}

TEST(SingleSetsTest, OneWriteFromTheStackAllocatesNothing) {
  const ControlPointAddress address(CPK_Input, CPK_Level, 5);
  const ControlPointValue value(-12.5f);
  // Reports trouble through its result, because ASSERT cannot be used in a lambda that returns a
  // value.
  auto write = [&](uint8* scratch) {
    SingleAddressSet addresses(address);
    SingleValueSet values(value);
    // What a receiver does with them: walk both in step and write their byte forms.
    ControlPointAddressSetIteratorRef ai;
    ControlPointValueSetIteratorRef vi;
    if (addresses.GetIterator(ai).IsError() || values.GetIterator(vi).IsError()) return false;
    int pairs = 0;
    // The addresses must drive the loop: the value iterator never returns null, so a loop over the
    // values would not end.
    while (const ControlPointAddress* a = ai()->GetNext()) {
      const ControlPointValue* v = vi()->GetNext();
      if (!(*a == address) || v == nullptr || !(*v == value)) return false;
      pairs++;
    }
    addresses.Flatten(scratch);
    // The value goes right behind the 20 bytes of the address form, so scratch has to be large
    // enough for both.
    return pairs == 1 && values.FlattenWithStatus(scratch + addresses.FlattenedSize()).IsOK();
  };
  uint8 scratch[256];
  ASSERT_TRUE(write(scratch));  // the first use may give the iterator pools their slabs
  // The counter starts only after the first write, so memory taken once for the pools is not
  // counted.
  testsupport::AllocationCounter counter;
  for (int i = 0; i < 100; i++) ASSERT_TRUE(write(scratch));
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
