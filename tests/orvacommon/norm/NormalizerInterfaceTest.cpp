// The normalizer base: the key and its archive field, the type-code check, the base checksum,
// the default answers, and clones.
#include <gtest/gtest.h>

#include "NormTestSupport.h"
#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::uint32;

namespace {

// The base behaviour alone: a class that adds nothing to it.
class BareNormalizer : public IControlPointValueNormalizer {
 public:
  // The code doubles as the archive's What value: saving writes it there and restoring compares
  // against it, so it must differ from the code of LinearFloatControlPointValueNormalizer used
  // below.
  static constexpr uint32 kCode = NormalizerTypeCode(99);
  uint32 TypeCode() const override { return kCode; }
  CPV Normalize(const CPV& raw, const uint32&) const override { return raw; }
  CPV Denormalize(const CPV& value, const uint32&) const override { return value; }
  BareNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace

// Each case saves a key, restores it through bytes and compares. Keys below 0 write no field, so
// -7 comes back as -1 and the exact negative number is lost; 0 is a real key and is written.
TEST(NormalizerInterfaceTest, KeyTravelsAsDtkOnlyWhenNotNegative) {
  struct Case {
    int32 key;
    bool archived;
    int32 restored;
  };
  const Case cases[] = {{-1, false, -1}, {-7, false, -1}, {0, true, 0}, {12, true, 12}, {111, true, 111}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    BareNormalizer n;
    n.SetKey(c.key);
    zorbel::Message archive(0);
    ASSERT_EQ(archive.AddInt32("other", 5), zorbel::kOK);  // fields already there stay
    ASSERT_EQ(n.SaveToArchive(archive), zorbel::kOK);
    EXPECT_EQ(archive.What(), BareNormalizer::kCode);
    EXPECT_EQ(archive.LookupField("_dtk") != nullptr, c.archived);
    EXPECT_NE(archive.LookupField("other"), nullptr);

    BareNormalizer back;
    // A starting key of 44 proves that a missing field resets the key to -1 instead of leaving the
    // old one.
    back.SetKey(44);
    ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
    EXPECT_EQ(back.GetKey(), c.restored);
    EXPECT_TRUE(back.MatchesKey(c.restored));
  }
}

TEST(NormalizerInterfaceTest, RestoreRefusesAnotherClassAndReadsOnlyInt32Keys) {
  BareNormalizer n;
  n.SetKey(3);
  // The type code is checked before the key is taken over, so the refused archive with key 9
  // leaves key 3 in place.
  zorbel::Message other(NORMALIZER_TYPE_LINEAR_FLOAT);
  ASSERT_EQ(other.AddInt32("_dtk", 9), zorbel::kOK);
  EXPECT_EQ(n.SetFromArchive(other), zorbel::kTypeMismatch);
  EXPECT_EQ(n.GetKey(), 3);

  zorbel::Message shortKey(BareNormalizer::kCode);
  // An int16 field under the right name counts as a missing key: the restore still succeeds and
  // the key falls back to -1.
  ASSERT_EQ(shortKey.AddInt16("_dtk", 9), zorbel::kOK);
  EXPECT_EQ(n.SetFromArchive(shortKey), zorbel::kOK);
  EXPECT_EQ(n.GetKey(), -1);
}

TEST(NormalizerInterfaceTest, BaseChecksumAndDefaultAnswers) {
  BareNormalizer n;
  // The base checksum is the type code plus the key in uint32 arithmetic, so key -1 wraps around
  // to the code minus 1.
  EXPECT_EQ(n.CalculateChecksum(), BareNormalizer::kCode - 1);  // key -1
  EXPECT_TRUE(n.MatchesKey(-1));
  EXPECT_FALSE(n.MatchesKey(0));
  n.SetKey(12);
  EXPECT_EQ(n.CalculateChecksum(), BareNormalizer::kCode + 12);

  zorbel::String edit("12");
  EXPECT_EQ(n.HandleKeyPress(edit, "."), zorbel::kUnimplemented);
  EXPECT_EQ(edit, "12");
  zorbel::Queue<CPV> presets;
  EXPECT_EQ(n.GetPresetValues(10, presets), zorbel::kUnimplemented);
  EXPECT_EQ(presets.GetNumItems(), 0u);
}

TEST(NormalizerInterfaceTest, CloneIsAnIndependentHeapCopy) {
  LinearFloatControlPointValueNormalizer source(I32(0), I32(10));
  source.SetKey(25);
  // Passing false makes a reference that does not count. The source lives on the stack, so a
  // counting reference would try to delete it; its count of 0 is checked below.
  const ConstControlPointValueNormalizerRef held(&source, false);

  IControlPointValueNormalizer* copy = source.Clone();
  ASSERT_NE(copy, nullptr);
  // The copy must start with no references and no manager of its own, whatever refers to the
  // source, so that the first counting reference becomes its owner.
  EXPECT_EQ(copy->GetRefCount(), 0u);
  EXPECT_EQ(copy->GetManager(), nullptr);
  {
    const ConstControlPointValueNormalizerRef counted(copy);  // deletes the copy at the end
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(source.GetRefCount(), 0u);
    EXPECT_EQ(copy->TypeCode(), source.TypeCode());
    EXPECT_TRUE(copy->MatchesKey(25));
    EXPECT_EQ(copy->CalculateChecksum(), source.CalculateChecksum());
  }
}
