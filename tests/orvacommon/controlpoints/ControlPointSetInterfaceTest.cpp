// The shared behaviour of address and value sets: archive fields, refusals, iteration guard, dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestValueSet.h"
#include "controlpoints/sets/IControlPointAddressSet.h"

using namespace orvacommon;
using zorbel::FourCC;
using zorbel::uint32;
using zorbel::uint8;

namespace {

// Addresses over a std::vector; the reported size can be forced to test the iteration guard.
class TestAddressSet : public IControlPointAddressSet {
 public:
  // Saved as the what-code of the archive and demanded again on restore, so it must differ from
  // the codes of other sets.
  static constexpr uint32 kTypeCode = FourCC("tas1");
  std::vector<ControlPointAddress> mAddresses;
  uint32 mForcedSize = 0;  // 0: the real size

  // Forcing the size affects only what is reported. Iteration and flattening go by the vector, so
  // the limit can be tested with a single address instead of millions.
  uint32 GetSize() const override { return mForcedSize ? mForcedSize : uint32(mAddresses.size()); }
  const char* GetTypeName() const override { return "TestAddressSet"; }
  ControlPointAddress GetFirstAddress() const override { return mAddresses.empty() ? ControlPointAddress() : mAddresses.front(); }
  ControlPointAddress GetLastAddress() const override { return mAddresses.empty() ? ControlPointAddress() : mAddresses.back(); }
  // The iterator keeps a plain pointer to this set and doesn't extend its life, so the set has to
  // outlive its iterators.
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override {
    return ControlPointAddressSetIteratorRef(new Iterator(this));
  }
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return kTypeCode; }
  // Taken from the vector and not from GetSize(), so a forced size can't make this differ from
  // what FlattenWithStatus writes.
  uint32 FlattenedSize() const override { return uint32(mAddresses.size()) * ControlPointAddress::kFlattenedSize; }
  // Writes without a bounds check; the caller must supply at least FlattenedSize() bytes.
  zorbel::status_t FlattenWithStatus(uint8* buffer) const override {
    for (const auto& a : mAddresses) {
      a.Flatten(buffer);
      buffer += ControlPointAddress::kFlattenedSize;
    }
    return zorbel::kOK;
  }
  zorbel::status_t Unflatten(const uint8* buffer, uint32 numBytes) override {
    // Partial addresses are refused before the vector is touched, so the old content survives: 24
    // bytes fail, 32 give two addresses, and 0 gives an empty set.
    if (numBytes % ControlPointAddress::kFlattenedSize) return zorbel::kBadData;
    mAddresses.resize(numBytes / ControlPointAddress::kFlattenedSize);
    for (auto& a : mAddresses) {
      a.Unflatten(buffer);
      buffer += ControlPointAddress::kFlattenedSize;
    }
    return zorbel::kOK;
  }

 private:
  class Iterator : public IControlPointAddressSetIteratorImplementation {
   public:
    explicit Iterator(const TestAddressSet* set) : mSet(set) {}
    zorbel::Ref<IControlPointAddressSetIteratorImplementation> Clone() const override {
      auto* it = new Iterator(mSet);
      // The copy goes on from the same position, and from then on the two advance independently.
      it->mNext = mNext;
      return zorbel::Ref<IControlPointAddressSetIteratorImplementation>(it);
    }
    // Hands out a pointer into the set's vector, valid until that vector is resized. At the end
    // the position stays put, so further calls keep returning null.
    const ControlPointAddress* GetNext() override {
      return (mNext < mSet->mAddresses.size()) ? &mSet->mAddresses[mNext++] : nullptr;
    }

   private:
    const TestAddressSet* mSet;
    size_t mNext = 0;
  };
};

TEST(ControlPointSetInterfaceTest, AddressSetArchive) {
  TestAddressSet a;
  a.mAddresses = {ControlPointAddress(CPK_Input, CPK_Level, 1), ControlPointAddress(CPK_Output, CPK_Mute, 2)};
  zorbel::Message m;
  ASSERT_EQ(a.SaveToArchive(m), zorbel::kOK);
  EXPECT_EQ(m.What(), TestAddressSet::kTypeCode);
  EXPECT_EQ(m.GetFieldTypeCode("cpas"), zorbel::kRawDataTypeCode);
  TestAddressSet b;
  ASSERT_EQ(b.SetFromArchive(m), zorbel::kOK);
  EXPECT_EQ(b.mAddresses, a.mAddresses);
  // The checksum equals the type code even with two addresses in the set, because this test class
  // adds nothing of its own to it.
  EXPECT_EQ(a.CalculateChecksum(), TestAddressSet::kTypeCode);

  // No field: unflattened from zero bytes.
  b.mAddresses.resize(3);
  EXPECT_EQ(b.SetFromArchive(zorbel::Message(TestAddressSet::kTypeCode)), zorbel::kOK);
  EXPECT_TRUE(b.mAddresses.empty());

  // The what-code is checked first of all: a foreign code is refused even though the message has
  // no field to read.
  EXPECT_EQ(b.SetFromArchive(zorbel::Message(FourCC("csi1"))), zorbel::kTypeMismatch);
  zorbel::Message nested(TestAddressSet::kTypeCode);
  // The field has the right name but holds a message instead of raw bytes. Address sets answer
  // this with kTypeMismatch; value sets answer the same case with kBadData, as the next test
  // shows.
  ASSERT_EQ(nested.AddMessage("cpas", zorbel::GetMessageFromPool(1)), zorbel::kOK);
  EXPECT_EQ(b.SetFromArchive(nested), zorbel::kTypeMismatch);
}

TEST(ControlPointSetInterfaceTest, ValueSetArchive) {
  testsets::TestValueSet a({ControlPointValue(1.0f), ControlPointValue("x")});
  zorbel::Message m;
  ASSERT_EQ(a.SaveToArchive(m), zorbel::kOK);
  EXPECT_EQ(m.What(), testsets::TestValueSet::kTypeCode);
  testsets::TestValueSet b;
  ASSERT_EQ(b.SetFromArchive(m), zorbel::kOK);
  ASSERT_EQ(b.mValues.size(), 2u);
  EXPECT_TRUE(b.mValues[0] == a.mValues[0]);
  EXPECT_TRUE(b.mValues[1] == a.mValues[1]);

  // Filled beforehand so that the emptiness check proves the restore cleared the set.
  b.mValues.resize(4);
  EXPECT_EQ(b.SetFromArchive(zorbel::Message(testsets::TestValueSet::kTypeCode)), zorbel::kOK);
  EXPECT_TRUE(b.mValues.empty());
  EXPECT_EQ(b.SetFromArchive(zorbel::Message(FourCC("cvi1"))), zorbel::kTypeMismatch);
  zorbel::Message nested(testsets::TestValueSet::kTypeCode);
  ASSERT_EQ(nested.AddMessage("cpvs", zorbel::GetMessageFromPool(1)), zorbel::kOK);
  EXPECT_EQ(b.SetFromArchive(nested), zorbel::kBadData);
}

TEST(ControlPointSetInterfaceTest, AddressIterationGuard) {
  TestAddressSet a;
  a.mAddresses = {ControlPointAddress(1)};
  ControlPointAddressSetIteratorRef it;
  // The limit itself is still allowed; one more is refused. The expected log line shows 10485761,
  // so the limit is 10485760.
  a.mForcedSize = IControlPointAddressSet::kMaxIterableSize;
  EXPECT_EQ(a.GetIterator(it), zorbel::kOK);
  ASSERT_NE(it(), nullptr);

  // A separate, empty reference: after the refusal it must still be null, which the iterator
  // obtained above couldn't show.
  ControlPointAddressSetIteratorRef untouched;
  a.mForcedSize = IControlPointAddressSet::kMaxIterableSize + 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(a.GetIterator(untouched), zorbel::kTimedOut);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("TestAddressSet::GetIterator:  AddressSet size (10485761) is too large to iterate over, "
                     "GetIterator() failing to avoid denial of service!"),
            std::string::npos)
      << log;
  EXPECT_EQ(untouched(), nullptr);
}

TEST(ControlPointSetInterfaceTest, Dumps) {
  TestAddressSet empty;
  testing::internal::CaptureStdout();
  empty.PrintToStream();
  char expected[160];
  snprintf(expected, sizeof(expected), "TestAddressSet %p:  contains 0 addresses.\n", static_cast<void*>(&empty));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

  TestAddressSet one;
  one.mAddresses = {ControlPointAddress(CPK_Input, 0, 2)};
  testing::internal::CaptureStdout();
  one.PrintToStream();
  const std::string out = testing::internal::GetCapturedStdout();
  // The search starts at the colon because the object's address, which changes from run to run,
  // stands before it.
  EXPECT_NE(out.find(":  contains 1 addresses. Addresses are:\nCPA "), std::string::npos) << out;
  EXPECT_NE(out.find(": Input 0 2\n"), std::string::npos) << out;

  // The explicit int32_t fixes the payload type, which the dump shows as a letter: (b) for the
  // bool and (i) for the integer.
  testsets::TestValueSet values({ControlPointValue(true), ControlPointValue(int32_t(3))});
  testing::internal::CaptureStdout();
  values.PrintToStream();
  // Values are numbered from 0 but shown against the total, so the last of two is "1/2".
  snprintf(expected, sizeof(expected),
           "TestValueSet %p: Contains 2 values:\nValue 0/2: CPV value(b)=1\nValue 1/2: CPV value(i)=3\n",
           static_cast<void*>(&values));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(values.CalculateChecksum(), testsets::TestValueSet::kTypeCode);
}

}  // namespace
