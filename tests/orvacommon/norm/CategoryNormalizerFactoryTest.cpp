// The normalizer of every value category: kind, range, key, step, default, quantum and decimal
// places; which categories share an instance; the level, delay, integer and frequency getters with
// their caches; and the ticket toggle of the level steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NormTestSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "norm/CoreNormalizers.h"
#include "norm/FloatControlPointValueNormalizer.h"
#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"
#include "support/CountingAllocator.h"
#include "support/LogLineCatcher.h"
#include "support/ScopedSettingsFolder.h"

using namespace orvacommon;
using namespace normtest;
using testsupport::LogLineCatcher;
using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

// Checks the normalizer factory against a hand-written table with one row per supported value
// category. The first tests walk the table and compare type, range, key, step and the rest, then
// prove by pointer comparison which requests return the same cached instance. Later tests cover
// the special getters, their fine variants, and what happens when memory runs out or a keyword is
// not supported. The caches and the level toggle last for the whole process, so the toggle is
// tested in child processes, and the cache tests use arguments of their own where they need an
// entry that has not been filled yet.
typedef ConstControlPointValueNormalizerRef NormalizerRef;

// Stands in the table for a step, default or quantum that was not set, which is not the same as
// one set to 0.
const CPV kUnset;

constexpr uint32 kLin = NORMALIZER_TYPE_LINEAR_FLOAT;
constexpr uint32 kExp = NORMALIZER_TYPE_EXPONENTIAL_FLOAT;
constexpr uint32 kLog = NORMALIZER_TYPE_LOGARITHMIC_FLOAT;
constexpr uint32 kNoRound = FloatControlPointValueNormalizer::kNoRounding;
// The width of the range -1 to 1 divided into 201 parts, about 0.00995. Categories 4 and 33 use it
// both as step and as quantum.
const float kPan = 2.0f / 201.0f;

const FloatControlPointValueNormalizer* AsFloat(const NormalizerRef& n) {
  // Gives nullptr when the normalizer is of another kind, so callers assert on the result before
  // reading from it. The pointer is borrowed from the reference and must not be deleted.
  return dynamic_cast<const FloatControlPointValueNormalizer*>(n());
}

// Same type; floats equal within a relative 1e-6 (the exponential curve ends within rounding of its
// range), everything else exactly.
void ExpectSameValue(const CPV& actual, const CPV& expected, const std::string& what) {
  // The type comes first because the branch below picks the accessor by it. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(actual.GetType(), expected.GetType()) << what;
  if (expected.GetType() == CPV_TYPE_FLOAT) {
    // The tolerance grows with the expected value: 20000 may be off by 0.02, while an expected 0
    // has no tolerance and must match exactly.
    EXPECT_NEAR(actual.GetFloat(), expected.GetFloat(), std::fabs(expected.GetFloat()) * 1e-6f) << what;
  } else {
    EXPECT_EQ(actual, expected) << what;
  }
}

// One expected result of the factory. The values are written out by hand instead of being taken
// from the code under test, so a change to the factory's ranges or steps has to be made here as
// well.
struct CategoryRow {
  // The number asked for, which need not equal the key: 83 to 86 carry key 7 and 113 carries key
  // 6.
  uint32 category;
  uint32 typeCode;
  CPV minimum;  // at position 0.0
  CPV maximum;  // at position 1.0
  // -1 means that the normalizer has no key, as for categories 26, 27, 68 and 76.
  int32 key;
  CPV step;  // as set; unset: the float normalizer derives it
  CPV defaultValue;
  // Unset for most rows; only the two pan-like ranges and category 26 have one, and there it
  // equals the step.
  CPV quantum;
  // kNoRound where no rounding to decimal places is set; 0 is a real setting, meaning whole
  // numbers.
  uint32 decimals;
  bool counted;  // a cached instance behind a counting reference
};

// clang-format off
const std::vector<CategoryRow>& CategoryRows() {
  // A local static is built at the first call, so it does not depend on the order in which global
  // objects of other source files are set up. It lives until the process ends, which keeps the row
  // pointers from FindRow valid. A number between 0 and 118 without a row is a claim too: that
  // category must have no normalizer.
  static const std::vector<CategoryRow> kRows = {
      {3, kLin, B(false), B(true), 3, kUnset, kUnset, kUnset, kNoRound, false},
      {4, kLin, F(-1.0f), F(1.0f), 4, F(kPan), kUnset, F(kPan), kNoRound, false},
      {5, kLin, F(1.0f), F(20.0f), 5, F(0.1f), kUnset, kUnset, kNoRound, false},
      {6, kExp, F(0.5f), F(10.0f), 6, kUnset, kUnset, kUnset, kNoRound, false},
      {7, kExp, F(10.0f), F(20000.0f), 7, F(10.0f), F(2000.0f), kUnset, kNoRound, false},
      {8, kLin, F(-100.0f), F(100.0f), 8, F(0.1f), kUnset, kUnset, kNoRound, false},
      {9, kLin, F(-360.0f), F(360.0f), 9, F(1.0f), kUnset, kUnset, kNoRound, false},
      {11, kLin, F(-18.0f), F(18.0f), 11, F(1.0f), F(0.0f), kUnset, kNoRound, false},
      {12, kLog, F(-90.0f), F(10.0f), 12, F(1.0f), F(0.0f), kUnset, 3, false},
      {15, kLin, F(0.0f), F(1.0f), 15, F(0.01f), kUnset, kUnset, kNoRound, false},
      {17, kLin, I32(0), I32(999990), 17, I32(100), kUnset, kUnset, kNoRound, true},
      {18, kLin, F(0.0f), F(100.0f), 18, kUnset, kUnset, kUnset, kNoRound, false},
      {19, kLin, I64(200000000), I64(10000000000), 19, I64(1000000), kUnset, kUnset, kNoRound, false},
      {20, kLin, F(0.7f), F(0.99f), 20, kUnset, kUnset, kUnset, kNoRound, false},
      {21, kLin, F(2.0f), F(20.0f), 21, kUnset, kUnset, kUnset, kNoRound, false},
      {22, kLin, I64(0), I64(682656250), 22, I64(1000000), I64(682656250), kUnset, kNoRound, false},
      {24, kLin, I64(0), I64(2000000000), 24, I64(1000000), kUnset, kUnset, kNoRound, false},
      {25, kLin, I32(-1), I32(576), 25, kUnset, kUnset, kUnset, kNoRound, true},
      {26, NORMALIZER_TYPE_PREAMP_GAIN, F(10.0f), F(65.0f), -1, F(1.0f), kUnset, F(1.0f), 0, false},
      {27, NORMALIZER_TYPE_ANALOG_SCALE, F(16.0f), F(26.0f), -1, kUnset, kUnset, kUnset, kNoRound, false},
      {28, kLin, F(-1.0f), F(1000.0f), 28, F(1.0f), F(500.0f), kUnset, 2, false},
      {31, kLin, I32(0), I32(1), 31, kUnset, kUnset, kUnset, kNoRound, true},
      {33, kLin, F(-1.0f), F(1.0f), 33, F(kPan), kUnset, F(kPan), kNoRound, false},
      {35, kLin, I64(200000), I64(5000000000), 35, I64(100000), kUnset, kUnset, kNoRound, false},
      {37, kLin, I32(0), I32(3), 37, kUnset, kUnset, kUnset, kNoRound, true},
      {38, kLin, I32(-512), I32(512), 38, kUnset, kUnset, kUnset, kNoRound, true},
      {41, kLin, I32(0), I32(3), 41, kUnset, kUnset, kUnset, kNoRound, true},
      {43, kLog, F(-90.0f), F(50.0f), 43, F(1.0f), F(0.0f), kUnset, 3, false},
      {44, kLin, I64(0), I64(5000000000), 44, I64(100000), kUnset, kUnset, kNoRound, false},
      {47, kLin, I32(0), I32(2), 47, kUnset, kUnset, kUnset, kNoRound, true},
      {48, kLin, F(-10000.0f), F(10000.0f), 48, F(10.0f), kUnset, kUnset, kNoRound, false},
      {49, kLin, F(-10000.0f), F(10000.0f), 49, F(0.01f), kUnset, kUnset, kNoRound, false},
      {53, kLin, F(0.1f), F(1.0f), 53, F(0.01f), kUnset, kUnset, kNoRound, false},
      {55, kLin, I32(0), I32(3), 55, kUnset, kUnset, kUnset, kNoRound, true},
      {57, kLin, F(0.0f), F(5.0f), 57, F(0.01f), kUnset, kUnset, kNoRound, false},
      {60, kLin, I32(0), I32(1), 60, kUnset, kUnset, kUnset, kNoRound, true},
      {63, kLin, I32(0), I32(4), 63, kUnset, kUnset, kUnset, kNoRound, true},
      {64, kLin, I32(0), I32(3), 64, kUnset, kUnset, kUnset, kNoRound, true},
      {68, NORMALIZER_TYPE_UDP_OUTPUT_RATE, I32(0), I32(134217728), -1, kUnset, kUnset, kUnset, kNoRound, false},
      {69, kLin, I32(0), I32(2591999), 69, kUnset, kUnset, kUnset, kNoRound, true},
      {70, kLin, I32(-1), I32(31), 70, kUnset, kUnset, kUnset, kNoRound, true},
      {73, kLin, I32(-1), I32(96000), 73, kUnset, kUnset, kUnset, kNoRound, true},
      {74, kLin, I32(0), I32(13), 74, kUnset, kUnset, kUnset, kNoRound, true},
      {76, NORMALIZER_TYPE_SPACE_POSITION_DETAIL, F(-1000.0f), F(1000.0f), -1, kUnset, kUnset, kUnset, kNoRound, false},
      {78, kLin, I64(0), I64(500000000), 78, I64(1000000), kUnset, kUnset, kNoRound, false},
      {79, kLin, I64(0), I64(500000000), 79, I64(1000000), kUnset, kUnset, kNoRound, false},
      {80, kLin, F(-15.0f), F(15.0f), 80, F(1.0f), F(0.0f), kUnset, kNoRound, false},
      {83, kExp, F(20.0f), F(2500.0f), 7, F(10.0f), F(2000.0f), kUnset, kNoRound, false},
      {84, kExp, F(40.0f), F(5000.0f), 7, F(10.0f), F(2000.0f), kUnset, kNoRound, false},
      {85, kExp, F(80.0f), F(10000.0f), 7, F(10.0f), F(2000.0f), kUnset, kNoRound, false},
      {86, kExp, F(160.0f), F(20000.0f), 7, F(10.0f), F(2000.0f), kUnset, kNoRound, false},
      {87, kLin, I64(-500000000), I64(500000000), 87, I64(1000000), kUnset, kUnset, kNoRound, false},
      {88, kLin, I64(-2000000000), I64(2000000000), 88, I64(1000000), kUnset, kUnset, kNoRound, false},
      {89, kLin, I32(0), I32(4), 89, kUnset, kUnset, kUnset, kNoRound, true},
      {90, kLin, I32(0), I32(5), 90, kUnset, kUnset, kUnset, kNoRound, true},
      {91, kLin, I32(1), I32(16), 91, kUnset, kUnset, kUnset, kNoRound, true},
      {92, kLin, I32(0), I32(14), 92, kUnset, kUnset, kUnset, kNoRound, true},
      {94, kLin, I32(0), I32(2), 94, kUnset, kUnset, kUnset, kNoRound, true},
      {95, kLin, I32(0), I32(4), 95, kUnset, kUnset, kUnset, kNoRound, true},
      {96, kLin, F(0.0f), F(45.0f), 96, F(1.0f), kUnset, kUnset, kNoRound, false},
      {97, kLin, F(0.0f), F(150.0f), 97, F(1.0f), kUnset, kUnset, kNoRound, false},
      {98, kLin, F(0.0f), F(15000.0f), 98, F(100.0f), kUnset, kUnset, kNoRound, false},
      {99, kLin, I32(0), I32(12), 99, kUnset, kUnset, kUnset, kNoRound, true},
      {100, kExp, F(32.0f), F(20000.0f), 100, F(1.0f), F(10000.0f), kUnset, kNoRound, false},
      {101, kLin, I32(0), I32(12), 101, kUnset, kUnset, kUnset, kNoRound, true},
      {102, kExp, F(16.0f), F(10000.0f), 102, F(1.0f), F(5000.0f), kUnset, kNoRound, false},
      {104, kLin, F(10.0f), F(99.0f), 104, F(1.0f), F(45.0f), kUnset, kNoRound, false},
      {105, kLin, I32(0), I32(1), 105, kUnset, kUnset, kUnset, kNoRound, true},
      {106, kLin, I32(1), I32(2), 106, kUnset, kUnset, kUnset, kNoRound, false},
      {107, kLin, I32(8), I32(32), 107, kUnset, kUnset, kUnset, kNoRound, false},
      {108, kLin, I32(1), I32(32), 108, kUnset, kUnset, kUnset, kNoRound, false},
      {109, kLin, I32(1), I32(16), 109, kUnset, kUnset, kUnset, kNoRound, false},
      {110, kLin, I32(0), I32(8), 110, kUnset, kUnset, kUnset, kNoRound, true},
      {111, kLog, F(-90.0f), F(20.0f), 111, F(1.0f), F(0.0f), kUnset, 3, false},
      {113, kExp, F(0.5f), F(10.0f), 6, kUnset, kUnset, kUnset, kNoRound, false},
      {114, kLin, I64(-500000000), I64(500000000), 114, I64(1000000), kUnset, kUnset, kNoRound, false},
      {115, kLin, I64(250000), I64(2000000), 115, I64(100000), I64(2000000), kUnset, kNoRound, false},
      {117, kLin, F(0.0f), F(1414.2135f), 117, F(1.0f), kUnset, kUnset, kNoRound, false},
      {118, kLin, F(-180.0f), F(180.0f), 118, F(1.0f), kUnset, kUnset, kNoRound, false},
  };
  return kRows;
}
// clang-format on

const CategoryRow* FindRow(uint32 category) {
  for (const CategoryRow& row : CategoryRows())
    if (row.category == category) return &row;
  // No row is an expected answer, not an error; the caller then requires the factory to return
  // null.
  return nullptr;
}

// The level getters read a ticket toggle at their first request: the requests of these tests see
// an empty settings folder, whatever the machine's own folder holds. (The toggle's own test runs
// in processes of its own, see below.)
class CategoryNormalizerFactoryTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each test. The toggle is read a
  // single time per process, so the folder has to be in place before any test asks for a level.
  static void SetUpTestSuite() { sFolder = std::make_unique<testsupport::ScopedSettingsFolder>(); }
  // Removes the folder when the suite ends instead of leaving that to the destruction of globals
  // at exit.
  static void TearDownTestSuite() { sFolder.reset(); }

 private:
  // Static because the suite hooks are static and run without a fixture object.
  static std::unique_ptr<testsupport::ScopedSettingsFolder> sFolder;
};

std::unique_ptr<testsupport::ScopedSettingsFolder> CategoryNormalizerFactoryTest::sFolder;

// The categories beyond the table that must have none: the next few and the far end.
const uint32 kBeyondTheTable[] = {119, 120, 200, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

}  // namespace

TEST_F(CategoryNormalizerFactoryTest, EveryCategoryHasItsRowOrNone) {
  // Walks all numbers, not just the rows, so a category that gains a normalizer without a row
  // fails here.
  for (uint32 category = 0; category <= 118; category++) {
    const std::string where = "category " + std::to_string(category);
    const NormalizerRef n = GetNormalizerForValueCategory(category);
    const CategoryRow* row = FindRow(category);
    if (row == nullptr) {
      EXPECT_TRUE(n.IsNull()) << where << " has no row, so no normalizer";
      continue;
    }
    // Must be an ASSERT, since the lines below call through the reference.
    ASSERT_TRUE(n.IsValid()) << where;
    EXPECT_EQ(n()->TypeCode(), row->typeCode) << where;
    EXPECT_EQ(n()->GetKey(), row->key) << where;
    // Tells the integer ranges held in a counting cache from the instances that are handed out
    // without counting.
    EXPECT_EQ(n.IsRefCounting(), row->counted) << where;
    const FloatControlPointValueNormalizer* f = AsFloat(n);
    ASSERT_NE(f, nullptr) << where;
    EXPECT_EQ(f->GetLowEnd(), 0.0f) << where;
    EXPECT_EQ(f->GetHighEnd(), 1.0f) << where;

    const uint32 flags = 0;
    // The range is checked twice: through the conversion at both ends of the position scale, and
    // below through the stored minimum. For an exponential curve the computed end can differ by
    // rounding, hence the tolerant comparison here.
    ExpectSameValue(n()->Denormalize(F(0.0f), flags), row->minimum, where + " at 0.0");
    ExpectSameValue(n()->Denormalize(F(1.0f), flags), row->maximum, where + " at 1.0");
    EXPECT_EQ(f->GetMinimum(), row->minimum) << where;
    EXPECT_EQ(f->GetIncrement(), row->step) << where;
    // The type is compared besides the value, so an unset step can't pass for a 0 or an integer
    // for a float, whatever the equality operator makes of them.
    EXPECT_EQ(f->GetIncrement().GetType(), row->step.GetType()) << where;
    EXPECT_EQ(f->GetDefault(), row->defaultValue) << where;
    EXPECT_EQ(f->GetDefault().GetType(), row->defaultValue.GetType()) << where;
    EXPECT_EQ(f->GetQuantum(), row->quantum) << where;
    EXPECT_EQ(f->GetDecimalPlaces(), row->decimals) << where;

    // A normalizer without key writes no key into its archive.
    zorbel::Message archive;
    ASSERT_EQ(n()->SaveToArchive(archive), zorbel::kOK) << where;
    EXPECT_EQ(archive.LookupField("_dtk") != nullptr, row->key >= 0) << where;
  }
  // The last two of these numbers turn negative when read as signed 32-bit integers, which catches
  // a bounds check made on a signed index.
  for (uint32 category : kBeyondTheTable) EXPECT_TRUE(GetNormalizerForValueCategory(category).IsNull()) << category;
}

TEST_F(CategoryNormalizerFactoryTest, OnlyCategoriesSixAndOneHundredThirteenShareAnInstance) {
  // Maps each instance to the first category that returned it.
  std::map<const IControlPointValueNormalizer*, uint32> owners;
  for (const CategoryRow& row : CategoryRows()) {
    const NormalizerRef first = GetNormalizerForValueCategory(row.category);
    const NormalizerRef second = GetNormalizerForValueCategory(row.category);
    EXPECT_EQ(first(), second()) << "category " << row.category << " is built once";
    // emplace does not replace an existing entry. When 113 arrives with the instance of 6, the
    // insertion fails and inserted.first points to the older entry, which names 6 as the owner.
    const auto inserted = owners.emplace(first(), row.category);
    if (!inserted.second) {
      EXPECT_EQ(inserted.first->second, 6u) << "category " << row.category << " shares with " << inserted.first->second;
      EXPECT_EQ(row.category, 113u);
    }
  }
  // One shared pair means one instance fewer than there are rows; any further sharing would lower
  // the count again.
  EXPECT_EQ(owners.size(), CategoryRows().size() - 1);
}

TEST_F(CategoryNormalizerFactoryTest, GettersHandOutTheFactoryInstances) {
  struct Case {
    const char* name;
    NormalizerRef got;
    uint32 category;
  };
  // The arguments are chosen to land on a table row. A step of 100 with maximum -1 is the range 0
  // to 999990 of category 17. Band numbers are clamped: -1 gives the lowest band, 83, and 9 the
  // highest, 86.
  const Case cases[] = {
      {"level", GetLevelNormalizer(false), 12},
      {"matrix-row level", GetMatrixRowLevelNormalizer(false), 111},
      {"makeup gain", GetMakeupGainNormalizer(false), 43},
      {"input delay", GetDelayNormalizerForCategory(CPK_Input, false), 79},
      {"output delay", GetDelayNormalizerForCategory(CPK_Output, false), 24},
      {"matrix-row delay", GetDelayNormalizerForCategory(CPK_MatrixRow, false), 78},
      {"input delay trim", GetDelayTrimNormalizerForCategory(CPK_Input, false), 87},
      {"output delay trim", GetDelayTrimNormalizerForCategory(CPK_Output, false), 88},
      {"matrix-row delay trim", GetDelayTrimNormalizerForCategory(CPK_MatrixRow, false), 114},
      {"integer range", GetIntegerRangeNormalizer(31, 0, 1), 31},
      {"integer step", GetIntegerStepNormalizer(100, -1), 17},
      {"band below 0", GetFrequencyBandNormalizer(-1), 83},
      {"band 1", GetFrequencyBandNormalizer(1), 84},
      {"band above 3", GetFrequencyBandNormalizer(9), 86},
  };
  // Compares addresses, not settings. Categories 78 and 79, for instance, differ in nothing but
  // their key, so comparing ranges would not notice if the two delays were swapped.
  for (const Case& c : cases) EXPECT_EQ(c.got(), GetNormalizerForValueCategory(c.category)()) << c.name;
}

TEST_F(CategoryNormalizerFactoryTest, FineInstancesStepByATenthAndKeepTheRest) {
  struct Case {
    const char* name;
    NormalizerRef coarse;
    NormalizerRef fine;
    // A tenth of the coarse step in the units of the range: 1.0 becomes 0.1 and 1000000 becomes
    // 100000.
    CPV fineStep;
  };
  const Case cases[] = {
      {"level", GetLevelNormalizer(false), GetLevelNormalizer(true), F(0.1f)},
      {"matrix-row level", GetMatrixRowLevelNormalizer(false), GetMatrixRowLevelNormalizer(true), F(0.1f)},
      {"makeup gain", GetMakeupGainNormalizer(false), GetMakeupGainNormalizer(true), F(0.1f)},
      {"output delay", GetDelayNormalizerForCategory(CPK_Output, false),
       GetDelayNormalizerForCategory(CPK_Output, true), I64(100000)},
      {"matrix-row delay trim", GetDelayTrimNormalizerForCategory(CPK_MatrixRow, false),
       GetDelayTrimNormalizerForCategory(CPK_MatrixRow, true), I64(100000)},
  };
  for (const Case& c : cases) {
    const FloatControlPointValueNormalizer* coarse = AsFloat(c.coarse);
    const FloatControlPointValueNormalizer* fine = AsFloat(c.fine);
    ASSERT_NE(fine, nullptr) << c.name;
    // The fine normalizer has to be a separate object. If the getter changed the step of the
    // shared one, everyone holding the coarse normalizer would get fine steps too.
    EXPECT_NE(fine, coarse) << c.name;
    EXPECT_FALSE(c.fine.IsRefCounting()) << c.name;
    EXPECT_EQ(fine->GetIncrement(), c.fineStep) << c.name;
    EXPECT_EQ(fine->TypeCode(), coarse->TypeCode()) << c.name;
    EXPECT_EQ(fine->GetKey(), coarse->GetKey()) << c.name;
    EXPECT_EQ(fine->GetMinimum(), coarse->GetMinimum()) << c.name;
    EXPECT_EQ(fine->GetMaximum(), coarse->GetMaximum()) << c.name;
    EXPECT_EQ(fine->GetDefault(), coarse->GetDefault()) << c.name;
    EXPECT_EQ(fine->GetDecimalPlaces(), coarse->GetDecimalPlaces()) << c.name;
  }
}

TEST_F(CategoryNormalizerFactoryTest, RepeatedRequestsAllocateNothing) {
  // Fills the caches first, because building an instance does allocate. Only requests made after
  // this pass are counted.
  for (uint32 category = 0; category <= 118; category++) (void)GetNormalizerForValueCategory(category);
  testsupport::AllocationCounter counter;
  for (int round = 0; round < 3; round++) {
    // Includes the numbers without a normalizer, so answering null must not allocate either. The
    // step getter called after this loop needs no warm-up of its own: step 100 with maximum -1 is
    // the instance of category 17.
    for (uint32 category = 0; category <= 118; category++) {
      const NormalizerRef n = GetNormalizerForValueCategory(category);
      (void)n;
    }
    (void)GetIntegerStepNormalizer(100, -1);
    (void)GetFrequencyBandNormalizer(2);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
}

TEST_F(CategoryNormalizerFactoryTest, IntegerCachesKeepOneInstancePerKey) {
  // The same range under another category is another instance; the same category and range the
  // same one, through a counting reference.
  const NormalizerRef a = GetIntegerRangeNormalizer(5000, -3, 3);
  // 5000 and 5001 lie outside the category table, so no category request has created these
  // entries. The category is part of the cache key and also becomes the key of the normalizer,
  // which is why equal ranges may not be merged.
  const NormalizerRef b = GetIntegerRangeNormalizer(5001, -3, 3);
  const NormalizerRef again = GetIntegerRangeNormalizer(5000, -3, 3);
  ASSERT_TRUE(a.IsValid() && b.IsValid());
  EXPECT_NE(a(), b());
  EXPECT_EQ(a(), again());
  EXPECT_TRUE(again.IsRefCounting());
  EXPECT_EQ(a()->GetKey(), 5000);
  EXPECT_EQ(b()->GetKey(), 5001);
  ExpectSameValue(a()->Denormalize(F(0.0f), kAbsolute), I32(-3), "range low");
  // Halfway between -3 and 3: -3 + 0.5 * 6 = 0.
  ExpectSameValue(a()->Denormalize(F(0.5f), kAbsolute), I32(0), "range middle");

  // The step cache keys on the maximum as given: -1 and -7 both mean 999990, yet are two keys.
  const NormalizerRef bounded = GetIntegerStepNormalizer(25, 500);
  const NormalizerRef unbounded = GetIntegerStepNormalizer(25, -7);
  ASSERT_TRUE(bounded.IsValid() && unbounded.IsValid());
  EXPECT_NE(bounded(), unbounded());
  EXPECT_NE(unbounded(), GetIntegerStepNormalizer(25, -1)());
  EXPECT_EQ(bounded(), GetIntegerStepNormalizer(25, 500)());
  // The key stays 17 whatever step and maximum are asked for, so it can't be used to tell step
  // normalizers apart.
  EXPECT_EQ(bounded()->GetKey(), 17);
  EXPECT_EQ(AsFloat(bounded)->GetIncrement(), I32(25));
  EXPECT_EQ(AsFloat(bounded)->GetMaximum(), I32(500));
  EXPECT_EQ(AsFloat(unbounded)->GetMaximum(), I32(999990));
  // A full step would give 490 + 25 = 515, which is held at the maximum of 500.
  EXPECT_EQ(AsFloat(bounded)->StepValue(I32(490), true), I32(500));
}

TEST_F(CategoryNormalizerFactoryTest, FailedAllocationCachesNothingSoTheNextRequestTriesAgain) {
  // The failure is aimed at blocks the size of one linear normalizer, so that other allocations,
  // such as those for the log text, can still succeed.
  const size_t size = sizeof(LinearFloatControlPointValueNormalizer);
  LogLineCatcher& catcher = LogLineCatcher::Get();
  // Empties the catcher, so that lines logged by earlier tests are not counted as this test's.
  catcher.Take();
  {
    // Lives only for the inner block: once it is gone, allocation works again for the checks and
    // the second attempt.
    testsupport::ScopedAllocationFailure failure(size, size);
    EXPECT_TRUE(GetIntegerRangeNormalizer(6000, 0, 9).IsNull());
    EXPECT_TRUE(GetIntegerStepNormalizer(33, 66).IsNull());
    // At least one refusal for each getter, which proves that the null answers came from the
    // failed allocation.
    EXPECT_GE(failure.Refused(), 2u);
  }
  // The range getter reports the failure; the step getter only answers null.
  const std::vector<LogLineCatcher::Line> lines = catcher.Take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_CRITICAL_ERROR);
  EXPECT_NE(lines[0].text.find("ERROR--MEMORY ALLOCATION FAILURE!"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("CoreNormalizers"), std::string::npos) << lines[0].text;
  for (const LogLineCatcher::Line& line : lines) EXPECT_EQ(line.text.find("GetIntegerStep"), std::string::npos);

  // Uses the very arguments that failed. If the failure had left a null in the cache, this request
  // would return it again.
  const NormalizerRef range = GetIntegerRangeNormalizer(6000, 0, 9);
  const NormalizerRef step = GetIntegerStepNormalizer(33, 66);
  ASSERT_TRUE(range.IsValid());
  ASSERT_TRUE(step.IsValid());
  // The second attempt must also have been stored, so one more request gives the same instance.
  EXPECT_EQ(range(), GetIntegerRangeNormalizer(6000, 0, 9)());
  EXPECT_EQ(step(), GetIntegerStepNormalizer(33, 66)());
}

TEST_F(CategoryNormalizerFactoryTest, DelayGettersLogAnUnsupportedKeyword) {
  struct Case {
    // Both delay getters have the same signature, so one table can run either of them through a
    // function pointer.
    NormalizerRef (*getter)(zorbel::uint16, bool);
    zorbel::uint16 keyword;
    const char* line;
  };
  const Case cases[] = {
      {GetDelayNormalizerForCategory, CPK_Aux, "GetDelayNormalizerForCategory:  Unsupported category [Aux]"},
      {GetDelayTrimNormalizerForCategory, CPK_Level,
       "GetDelayTrimNormalizerForCategory:  Unsupported category [Level]"},
      {GetDelayNormalizerForCategory, 7, "GetDelayNormalizerForCategory:  Unsupported category [8]"},
  };
  LogLineCatcher& catcher = LogLineCatcher::Get();
  for (const Case& c : cases) {
    // Clears the catcher for each case, which keeps the exact count below independent of the case
    // before.
    catcher.Take();
    // Coarse and fine requests are both refused, and each writes its own line, hence the two lines
    // expected below.
    for (bool fine : {false, true}) EXPECT_TRUE(c.getter(c.keyword, fine).IsNull()) << c.line;
    const std::vector<LogLineCatcher::Line> lines = catcher.Take();
    ASSERT_EQ(lines.size(), 2u) << c.line;
    for (const LogLineCatcher::Line& line : lines) {
      EXPECT_EQ(line.level, zorbel::ZORBEL_LOG_ERROR);
      EXPECT_EQ(line.text, c.line);
    }
  }
}

// ---- The level steps' ticket toggle -------------------------------------------------------------

namespace {

// Runs in a fresh process, so that the level getters meet the toggle at their first request:
// makes a settings folder with or without the marker, asks for the levels, turns the marker the
// other way and asks again, then prints the steps it saw and exits.
void ReportLevelSteps(bool markerPresent) {
  // Only the presence of a file with this name counts; it is written with empty content.
  const char* const kMarker = "enable_fogbugz_10961";
  // Declared outside the inner block because std::exit does not run the destructors of local
  // objects. The block has to close first, so that the settings folder is cleaned up, and the text
  // must outlive it.
  char report[128];
  {
    testsupport::ScopedSettingsFolder settings;
    if (markerPresent) settings.Write(kMarker, "");

    auto step = [](const NormalizerRef& n) { return AsFloat(n)->GetIncrement().GetFloat(); };
    // These are the first level requests of the process and so the ones that read the toggle. They
    // have to come after the marker was written and before it is changed below.
    const float level = step(GetNormalizerForValueCategory(12));
    const float matrixRow = step(GetNormalizerForValueCategory(111));
    // Makeup gain does not follow the toggle; its coarse step is 1 in both runs.
    const float makeup = step(GetNormalizerForValueCategory(43));
    const float fine = step(GetLevelNormalizer(true));

    // The toggle was read once: a changed marker has no effect until the next start.
    if (markerPresent) {
      settings.Remove(kMarker);
    } else {
      settings.Write(kMarker, "");
    }
    // The last two steps are requested here, after the marker was turned round. They must equal
    // the first two, for example 0.1/0.1 although the marker is gone by now.
    snprintf(report, sizeof(report), "level=%g matrixrow=%g makeup=%g fine=%g later=%g/%g\n", level, matrixRow, makeup,
             fine, step(GetLevelNormalizer(false)), step(GetMatrixRowLevelNormalizer(false)));
  }
  // Death tests compare their pattern with what the child writes to stderr, so the report can't go
  // to stdout.
  fputs(report, stderr);
  std::exit(0);
}

}  // namespace

// A plain TEST without the fixture, since the child makes its own settings folder. The threadsafe
// style starts the test program anew for each child instead of only forking it, so level getters
// already used in the parent leave no toggle value behind.
TEST(CategoryNormalizerFactoryDeathTest, LevelStepsFollowTheTicketToggleAtTheFirstRequest) {
  // Each case needs a process whose level getters have not run yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without the marker the two level steps are 1, with it 0.1. The fine step is 0.1 either way.
  EXPECT_EXIT(ReportLevelSteps(false), testing::ExitedWithCode(0), "level=1 matrixrow=1 makeup=1 fine=0.1 later=1/1\n");
  EXPECT_EXIT(ReportLevelSteps(true), testing::ExitedWithCode(0),
              "level=0.1 matrixrow=0.1 makeup=1 fine=0.1 later=0.1/0.1\n");
}
