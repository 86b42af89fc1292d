// The display normalizer of every value category: its class, a text each way that shows its
// set-up (format, range, scale, offset, table), which categories share an instance, the category
// maps and loudspeaker tables, and that repeated requests allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "NormTestSupport.h"
#include "norm/CoreDisplayNormalizers.h"
#include "norm/MapControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

// The call operator hands out the bare normalizer pointer. The tests compare those pointers to
// prove identity, since two separate instances with equal settings would still behave alike.
typedef ConstControlPointValueNormalizerRef NormalizerRef;

// Row 30 depends on this value: 1500000000 ns must read "00:00:01:15.00", where half a second is
// 15 frames at 30 frames per second. Another format could change that text without any change in
// the factory.
constexpr uint32 kTimeCodeFormat = 7;

NormalizerRef Get(uint32 category) { return GetDisplayNormalizerForValueCategory(category, kTimeCodeFormat); }

// One expected result in each direction. The two directions use unrelated values, so that the
// typed text can lie outside the range and show the limit: for category 7 the raw 1000 gives
// "1000Hz", while typing "30000" comes back as 20480.
struct CategoryRow {
  uint32 category;
  uint32 typeCode;
  CPV raw;  // shown as text
  // A null text switches off both conversions of the row, so typed and parsed are then not checked
  // either. Category 50 uses this and is tested for its type code and reference kind alone.
  const char* text;
  const char* typed;  // read back as parsed
  // An unset value here means that the typed text is expected to give no value, as with "x" in
  // category 93.
  CPV parsed;
};

// clang-format off
const std::vector<CategoryRow>& CategoryRows() {
  // Rows ascend by category, and a category left out is a statement too: the first test then
  // expects a null reference for it. Bit-packed values are spelled out by field. In row 40 the
  // text "1:2:3.4 24fps" must give hour 1 at bit 25, minute 2 at bit 19, second 3 at bit 13, frame
  // 4 at bit 8 and format 3 at bit 3.
  static const std::vector<CategoryRow> kRows = {
      {1, NORMALIZER_TYPE_STRING, I32(-7), "-7", "123456", I32(123456)},
      {3, NORMALIZER_TYPE_MAP, B(true), "true", "T", B(true)},
      {4, NORMALIZER_TYPE_PAN_DISPLAY, F(-0.25f), "L25", "R50", F(0.5f)},
      {5, NORMALIZER_TYPE_STRING, F(1.5f), "1.50", "30", F(20.0f)},
      {6, NORMALIZER_TYPE_STRING, F(2.0f), "2.00", "0.1", F(0.5f)},
      {7, NORMALIZER_TYPE_STRING, F(1000.0f), "1000Hz", "30000", F(20480.0f)},
      {8, NORMALIZER_TYPE_STRING, F(0.5f), "50%", "25", F(0.25f)},
      {9, NORMALIZER_TYPE_STRING, F(90.0f), "90.00", "-400", F(-360.0f)},
      {10, NORMALIZER_TYPE_STRING, I32(12), "12", "20000", I32(9999)},
      {11, NORMALIZER_TYPE_EQ_GAIN_DISPLAY, F(3.0f), "+3.0", "+25", F(18.0f)},
      {12, NORMALIZER_TYPE_DECIBEL_STRING, F(-90.0f), "-inf", "max", F(10.0f)},
      {13, NORMALIZER_TYPE_POINT_STRING, CPV(zorbel::Point(1.0f, 2.0f)), "1, 2", "3", CPV(zorbel::Point(3.0f, 0.0f))},
      {14, NORMALIZER_TYPE_STRING, F(-1.0f), "-1.00", "20000", F(10000.0f)},
      {15, NORMALIZER_TYPE_NORM_FLOAT_STRING, F(0.45f), "45.00%", "indet", B(false)},
      {16, NORMALIZER_TYPE_STRING, S("Stage Left"), "Stage Left", " x ", S("x")},
      {17, NORMALIZER_TYPE_WAIT_FADE_DISPLAY, I32(12345), "12.34", "2.5", I32(2500)},
      {18, NORMALIZER_TYPE_STRING, F(12.5f), "12.50%", "150", F(100.0f)},
      {19, NORMALIZER_TYPE_DELAY_DISPLAY, I64(1500000000), "1.500", "20", I64(10000000000)},
      {20, NORMALIZER_TYPE_STRING, F(0.8f), "0.80", "0", F(0.7f)},
      {21, NORMALIZER_TYPE_STRING, F(2.0f), "2.00", "25", F(20.0f)},
      {22, NORMALIZER_TYPE_QREVER_DELAY_DISPLAY, I64(1500000), "1.50000", "700", I64(682656250)},
      {23, NORMALIZER_TYPE_CATEGORY, I32(-32758), "Input", "output", I32(-32757)},
      {24, NORMALIZER_TYPE_DELAY_DISPLAY, I64(1234567), "1.235mS", "-1", I64(0)},
      {25, NORMALIZER_TYPE_STRING, I32(0), "1", "0", I32(-1)},
      {26, NORMALIZER_TYPE_PREAMP_GAIN, F(45.0f), "45dBu", "70", F(65.0f)},
      {27, NORMALIZER_TYPE_ANALOG_SCALE, F(16.0f), "16dB", "24", F(26.0f)},
      {28, NORMALIZER_TYPE_REPETITIONS_DISPLAY, F(-1.0f), "Infinite", "5000", F(1000.0f)},
      {30, NORMALIZER_TYPE_NANOSECOND_SMPTE_DISPLAY, I64(1500000000), "00:00:01:15.00", "1:02", I64(62000000000)},
      {31, NORMALIZER_TYPE_MAP, I32(1), "Mid", "low", I32(0)},
      {33, NORMALIZER_TYPE_PAN_DISPLAY, F(0.25f), "B25", "a50", F(-0.5f)},
      {34, NORMALIZER_TYPE_EQ_TYPE_DISPLAY, I32(8), "Paramt", "lop", I32(3)},
      {35, NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY, I64(12345678), "12.300ms", "0.05", I64(200000)},
      {36, NORMALIZER_TYPE_FRLX_TRACK_STRING, I32(0x0203), "4.2", "99", I32(63)},
      {37, NORMALIZER_TYPE_MAP, I32(3), "Record", "play", I32(2)},
      {38, NORMALIZER_TYPE_STRING, I32(12), "12ms", "600", I32(512)},
      {40, NORMALIZER_TYPE_MTC_DISPLAY, I32((7 << 3) | (1 << 25)), "01:00:00.00 (30fps)", "1:2:3.4 24fps",
       I32(int32((1u << 25) | (2u << 19) | (3u << 13) | (4u << 8) | (3u << 3)))},
      {41, NORMALIZER_TYPE_MAP, I32(2), "Restart", "run", I32(1)},
      {43, NORMALIZER_TYPE_MAKEUP_GAIN_DECIBEL_STRING, F(12.0f), "+12.0dB", "12", F(-12.0f)},
      {44, NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY, I64(12345678), "12.300ms", "0.01", I64(0)},
      {47, NORMALIZER_TYPE_MAP, I32(2), "Play", "pause", I32(1)},
      {48, NORMALIZER_TYPE_STRING, F(-1.0f), "-1.00", "-20000", F(-10000.0f)},
      {49, NORMALIZER_TYPE_STRING, F(-1.0f), "-1.00", "-20000", F(-10000.0f)},
      {50, NORMALIZER_TYPE_ADDRESS_INFO_STRING, I32(1), nullptr, "x", CPV()},
      {51, NORMALIZER_TYPE_RGB_STRING, I32(int32(0xFFFF0000)), "Red", "1,2,3", I32(int32(0xFF010203))},
      {52, NORMALIZER_TYPE_STRING, I64(-5000000000), "-5000000000", "7", I64(7)},
      {53, NORMALIZER_TYPE_STRING, F(0.5f), "0.50", "2", F(1.0f)},
      {54, NORMALIZER_TYPE_TIME_CODE_HINT_STRING, I32(0x0101), "29.97 drop", "30 non-drop", I32(0x0202)},
      {55, NORMALIZER_TYPE_MAP, I32(2), "QREV-16", "qrev-32", I32(3)},
      {57, NORMALIZER_TYPE_STRING, F(1.25f), "1.250v", "9", F(5.0f)},
      {58, NORMALIZER_TYPE_SERIAL_SETTINGS_STRING, S("38400,8N1,N"), "38400, 8N1, None", "9600", S("9600,8N1,H")},
      {60, NORMALIZER_TYPE_TAPER_TYPE_STRING, I32(1), "Alternate", "def", I32(0)},
      {61, NORMALIZER_TYPE_CHANNEL_TEST_CATEGORY_STRING, I32(-32758), "Input", "Level", I32(0)},
      {62, NORMALIZER_TYPE_INDEX_SEQUENCE_STRING, S("1 2 3 5"), "1-3,5", "4 3", S("4-3")},
      {63, NORMALIZER_TYPE_CHANNEL_TEST_AUDIO_TYPE_STRING, I32(3), "Log Sweep", "pulse", I32(4)},
      {64, NORMALIZER_TYPE_CHANNEL_TEST_STATUS_STRING, I32(3), "Loop", "stop", I32(0)},
      {68, NORMALIZER_TYPE_UDP_OUTPUT_RATE, I32(2048), "2 kB/sec", "3 MB", I32(3145728)},
      {69, NORMALIZER_TYPE_MTC_COUNT_DISPLAY, I32(-30), "-00:00:01.00", "1:00.00", I32(1800)},
      {70, NORMALIZER_TYPE_INDEX_DISPLAY, I32(0), "1", "40", I32(31)},
      {71, NORMALIZER_TYPE_AVB_PATH_NAME_DISPLAY, S("a . b . c"), "a.b.c", "a.b", S("a.b")},
      {72, NORMALIZER_TYPE_AVB_PATH_NAME_DISPLAY, S("a . b . c"), "a.b", "a.b", S("a.b")},
      {73, NORMALIZER_TYPE_SAMPLE_RATE_DISPLAY, I32(44100), "44 kHz", "150", I32(192000)},
      {74, NORMALIZER_TYPE_AES_CLOCK_SOURCE_DISPLAY, I32(12), "Internal 96kHz", "3", I32(2)},
      {75, NORMALIZER_TYPE_CUE_LIST_ENTRY_ID_CHORD_DISPLAY, I32((3 << 16) | 7), "3,7", "4,5", I32((4 << 16) | 5)},
      {76, NORMALIZER_TYPE_STRING, F(1.5f), "1.500", "-5000", F(-1000.0f)},
      {78, NORMALIZER_TYPE_DELAY_DISPLAY, I64(1234567), "1.235mS", "-1", I64(0)},
      {79, NORMALIZER_TYPE_DELAY_DISPLAY, I64(1234567), "1.235mS", "-1", I64(0)},
      {80, NORMALIZER_TYPE_EQ_GAIN_DISPLAY_NARROW, F(3.0f), "+3.0", "+25", F(15.0f)},
      {81, NORMALIZER_TYPE_MAP, I32(8), "48 dB/Oct", "6 dB/Oct", I32(1)},
      {82, NORMALIZER_TYPE_MAP, I32(6), "36 dB/Oct", "36 dB/Oct", I32(6)},
      {83, NORMALIZER_TYPE_STRING, F(1000.0f), "1000Hz", "10", F(20.0f)},
      {84, NORMALIZER_TYPE_STRING, F(1000.0f), "1000Hz", "10", F(20.0f)},
      {85, NORMALIZER_TYPE_STRING, F(1000.0f), "1000Hz", "10", F(20.0f)},
      {86, NORMALIZER_TYPE_STRING, F(1000.0f), "1000Hz", "10", F(20.0f)},
      {87, NORMALIZER_TYPE_DELAY_DISPLAY, I64(-1000000), "-1.000mS", "-1", I64(-1000000)},
      {88, NORMALIZER_TYPE_DELAY_DISPLAY, I64(-1000000), "-1.000mS", "-1", I64(-1000000)},
      {89, NORMALIZER_TYPE_INPUT_MODE_DISPLAY, I32(2), "AES3L", "av", I32(4)},
      {90, NORMALIZER_TYPE_ANZ5_LOCATION_DISPLAY, I32(4), "Output Post EQ", "post eq", I32(4)},
      {91, NORMALIZER_TYPE_STRING, I32(3), "3", "0", I32(1)},
      {92, NORMALIZER_TYPE_STRING, I32(3), "3", "20", I32(14)},
      {93, NORMALIZER_TYPE_METER_GEOMETRY_DISPLAY, I32(1), "(no meter Geometry present)", "x", CPV()},
      {94, NORMALIZER_TYPE_MAP, I32(2), "Bright", "dim", I32(0)},
      {95, NORMALIZER_TYPE_MAP, I32(4), "Magenta", "cyan", I32(3)},
      {96, NORMALIZER_TYPE_STRING, F(21.5f), "21.5C", "50", F(45.0f)},
      {97, NORMALIZER_TYPE_STRING, F(21.5f), "21.5m", "200", F(150.0f)},
      {98, NORMALIZER_TYPE_STRING, F(21.5f), "21.5m", "20000", F(15000.0f)},
      {99, NORMALIZER_TYPE_MAP, I32(11), "Low Pass", "Butterworth 24dB/Oct", I32(4)},
      {100, NORMALIZER_TYPE_STRING, F(100.0f), "100.00Hz", "10", F(32.0f)},
      {101, NORMALIZER_TYPE_MAP, I32(11), "2nd Order", "Elliptical", I32(12)},
      {102, NORMALIZER_TYPE_STRING, F(100.0f), "100.00Hz", "20000", F(10000.0f)},
      {103, NORMALIZER_TYPE_MAP, I32(0), "All Pass", "all pass", I32(0)},
      {104, NORMALIZER_TYPE_STRING, F(45.0f), "45.00", "5", F(10.0f)},
      {105, NORMALIZER_TYPE_MAP, I32(1), "Steer Up", "beam sprd", I32(0)},
      {106, NORMALIZER_TYPE_STRING, I32(2), "2", "3", I32(2)},
      {107, NORMALIZER_TYPE_STRING, I32(16), "16", "4", I32(8)},
      {108, NORMALIZER_TYPE_STRING, I32(16), "16", "40", I32(32)},
      {109, NORMALIZER_TYPE_STRING, I32(16), "16", "40", I32(16)},
      {110, NORMALIZER_TYPE_MAP, I32(0), "OL-8", "ol-8", I32(0)},
      {111, NORMALIZER_TYPE_DECIBEL_STRING, F(15.0f), "+15.0dB", "max", F(20.0f)},
      {113, NORMALIZER_TYPE_STRING, F(2.0f), "2.00", "0.1", F(0.5f)},
      {114, NORMALIZER_TYPE_DELAY_DISPLAY, I64(-1000000), "-1.000mS", "-1", I64(-1000000)},
      {115, NORMALIZER_TYPE_STRING, I64(300000), "300000ns", "100", I64(250000)},
      {116, NORMALIZER_TYPE_POINT_STRING, CPV(zorbel::Point(1.0f, 2.0f)), "1, 2", "3", CPV(zorbel::Point(3.0f, 0.0f))},
      {117, NORMALIZER_TYPE_STRING, F(1000.0f), "1000.00", "5000", F(std::sqrt(2.0f) * 1000.0f)},
      {118, NORMALIZER_TYPE_STRING, F(-90.0f), "-90.00", "-200", F(-180.0f)},
  };
  // The table is a function-local static, built on the first call and kept until the process ends,
  // so references and pointers to its rows stay valid between tests.
  return kRows;
}
// clang-format on

// The rows that stand for one shared instance.
const std::vector<std::vector<uint32>> kSharedGroups = {
    {6, 113}, {7, 83, 84, 85, 86}, {13, 116}, {24, 78, 79}, {48, 49}, {87, 88, 114},
};

// Served through the per-argument caches, so through counting references.
const std::set<uint32> kCountedCategories = {24, 71, 72, 78, 79, 87, 88, 114};

// Returns the first row with this category, or null when the factory is expected to have nothing
// for it. A second row for the same category would be passed over here, but the sharing test below
// would fail on it.
const CategoryRow* FindRow(uint32 category) {
  for (const CategoryRow& row : CategoryRows())
    if (row.category == category) return &row;
  return nullptr;
}

}  // namespace

// Checks presence and absence together by walking the numbers rather than the table. A category
// that gains a normalizer without gaining a row fails here, and so does a row whose category stops
// being served.
TEST(DisplayNormalizerFactoryTest, EveryCategoryHasItsRowOrNone) {
  // 118 is the last category in the table. Adding a higher one means raising this limit and also
  // changing the list after the loop, which begins at 119 and expects null.
  for (uint32 category = 0; category <= 118; category++) {
    const std::string where = "category " + std::to_string(category);
    // Holding the reference in a local keeps a counted instance alive for as long as its bare
    // pointer is used below.
    const NormalizerRef n = Get(category);
    const CategoryRow* row = FindRow(category);
    if (row == nullptr) {
      EXPECT_TRUE(n.IsNull()) << where << " has no display normalizer";
      continue;
    }
    // This has to stop the test rather than just record a failure, because the next lines call
    // through the pointer.
    ASSERT_TRUE(n.IsValid()) << where;
    EXPECT_EQ(n()->TypeCode(), row->typeCode) << where;
    // The set count is 0 or 1, so this tests both ways: categories in the set must count
    // references, and the others must not.
    EXPECT_EQ(n.IsRefCounting(), kCountedCategories.count(category) == 1) << where;
    // The conversions are checked inside a helper that does not know the category. The trace adds
    // it to whatever failure is reported there.
    SCOPED_TRACE(where);
    if (row->text != nullptr) ExpectConversions(*n(), {N(row->raw, S(row->text)), D(row->typed, row->parsed)});
  }
  // The last two values have the top bit set and would be negative as signed 32-bit numbers, so a
  // range check done in signed arithmetic would let them through.
  for (uint32 category : {119u, 120u, 200u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_TRUE(Get(category).IsNull()) << category;
}

// Finds sharing by address. Each instance is filed under the first category that returns it, and a
// later category that meets the same address must belong to the same group as that first one.
TEST(DisplayNormalizerFactoryTest, CategoriesOfOneRowShareOneInstance) {
  // Only addresses are kept here after the references have gone. That works because the instances
  // outlive each turn of the loop; a freed one could have its address reused and look like
  // sharing.
  std::map<const IControlPointValueNormalizer*, uint32> owners;
  for (const CategoryRow& row : CategoryRows()) {
    const NormalizerRef n = Get(row.category);
    EXPECT_EQ(n(), Get(row.category)()) << "category " << row.category << " is built once";
    // When the address is already present, emplace changes nothing: second is false and first
    // points at the existing entry, whose value is the category that was seen earlier.
    const auto inserted = owners.emplace(n(), row.category);
    if (inserted.second) continue;
    // Both categories must be found in one and the same group. Being in two different groups is
    // not enough: 6 and 13 each belong to a group, yet must not share.
    bool sameGroup = false;
    for (const std::vector<uint32>& group : kSharedGroups) {
      const bool hasFirst = std::find(group.begin(), group.end(), inserted.first->second) != group.end();
      const bool hasThis = std::find(group.begin(), group.end(), row.category) != group.end();
      sameGroup = sameGroup || (hasFirst && hasThis);
    }
    EXPECT_TRUE(sameGroup) << "category " << row.category << " shares with " << inserted.first->second;
  }
  // A group of n categories accounts for one instance, so it saves n - 1. The six groups save 1 +
  // 4 + 1 + 2 + 1 + 2 = 11.
  size_t shared = 0;
  for (const std::vector<uint32>& group : kSharedGroups) shared += group.size() - 1;
  // The loop above only notices sharing that should not happen. This count notices the opposite:
  // if 113 got an instance apart from 6, no address would clash, but owners would hold one entry
  // too many.
  EXPECT_EQ(owners.size(), CategoryRows().size() - shared);
}

// Compares pointers, so a category that built its own normalizer with the same settings would
// fail. Code that gets a normalizer by category and code that calls the getter must end up with
// the same object.
TEST(DisplayNormalizerFactoryTest, CategoriesHandOutTheGettersInstances) {
  struct Case {
    uint32 category;
    // Stored as a reference, not a bare pointer, so that the counted instances in the list are
    // held until the comparison is done.
    NormalizerRef fromGetter;
  };
  const Case cases[] = {
      {4, GetLeftRightPanDisplayNormalizer()},
      {11, GetEQGainDisplayNormalizer(false)},
      {17, GetWaitFadeDisplayNormalizer(false)},
      {19, GetDefaultDelayDisplayNormalizer()},
      {22, GetQREVERDelayDisplayNormalizer()},
      {24, GetDelayDisplayNormalizer(1, true, false)},
      {26, GetPreampGainDisplayNormalizer("dBu")},
      {27, GetAnalogScaleDisplayNormalizer("dB")},
      {33, GetABPanDisplayNormalizer()},
      {34, GetEQTypeDisplayNormalizer(1)},
      {40, GetMTCDisplayNormalizer(true, true)},
      {68, GetUDPOutputRateDisplayNormalizer()},
      {69, GetMTCCountDisplayNormalizer()},
      {70, GetIndexDisplayNormalizer()},
      {71, GetThreePartAVBPathNameDisplayNormalizer(0xFFFFFFFF)},
      {72, GetTwoPartAVBPathNameDisplayNormalizer(0xFFFFFFFF)},
      {73, GetSampleRateDisplayNormalizer(false)},
      {74, GetAESClockSourceDisplayNormalizer()},
      {75, GetCueListEntryIDChordDisplayNormalizer()},
      {76, GetThreeDecimalDisplayNormalizer()},
      {80, GetEQGainDisplayNormalizer(true)},
      {87, GetDelayDisplayNormalizer(1, true, true)},
      {90, GetANZ5LocationDisplayNormalizer()},
  };
  // Where a getter takes arguments, the pair also fixes which variant the category uses. Category
  // 17 must be the full wait/fade form that shows 12345 as "12.34", not the short form that shows
  // "12".
  for (const Case& c : cases) EXPECT_EQ(Get(c.category)(), c.fromGetter()) << "category " << c.category;

  // Only category 30 reads the time-code format; above 8 it is 8.
  EXPECT_EQ(GetDisplayNormalizerForValueCategory(30, 7)(), GetNanosecondSMPTEDisplayNormalizer(7)());
  // Identity with the getter's format 8 shows that the large value reaches the same instance and
  // does not create another one.
  EXPECT_EQ(GetDisplayNormalizerForValueCategory(30, 12)(), GetNanosecondSMPTEDisplayNormalizer(8)());
  // Zero is a format in its own right and is passed on as it stands; it does not mean that a
  // default should be chosen.
  EXPECT_EQ(GetDisplayNormalizerForValueCategory(30, 0)(), GetNanosecondSMPTEDisplayNormalizer(0)());
  // The same decibel instance must come back for two different formats, which shows that the
  // argument does not split other categories into one instance per format.
  EXPECT_EQ(GetDisplayNormalizerForValueCategory(12, 3)(), GetDisplayNormalizerForValueCategory(12, 8)());
}

TEST(DisplayNormalizerFactoryTest, CategoryMapsBeginWithTheEmptyTextAndHoldTheirPairs) {
  const uint32 flags = 0;
  const NormalizerRef booleans = Get(3);
  // Reading accepts more spellings than writing produces: "T", "1" and "TRUE" all give true,
  // though true is written only as "true". The empty text and the unset value stand for each other
  // in both directions.
  ExpectConversions(*booleans(), {
                                     N(B(true), S("true")),
                                     N(B(false), S("false")),
                                     N(CPV(), S("")),
                                     D("T", B(true)),
                                     D("1", B(true)),
                                     D("TRUE", B(true)),
                                     D("0", B(false)),
                                     D("f", B(false)),
                                     D("False", B(false)),
                                     D("", CPV()),
                                 });

  // In the pairs checked here the raw value is the slope divided by 6, so 1 is 6 dB and 8 is 48
  // dB. The value 7 has no entry in either map, and 8 exists only in the steeper one. A missing
  // entry gives an unset value, not an empty text.
  const NormalizerRef steep = Get(81);
  const NormalizerRef gentle = Get(82);
  ExpectConversions(*steep(), {N(I32(1), S("6 dB/Oct")), N(I32(8), S("48 dB/Oct")), N(I32(7), CPV())});
  ExpectConversions(*gentle(), {N(I32(6), S("36 dB/Oct")), N(I32(8), CPV()), N(I32(7), CPV())});

  // The displayed number is the raw one plus 1, so raw 0 reads "1" and typed "577" gives 576. A
  // relative value is a difference, to which the offset must not be applied: 0 stays "0" and "3"
  // stays 3.
  const NormalizerRef oneBased = Get(25);
  ExpectConversions(*oneBased(), {N(I32(0), S("1")), N(I32(0), S("0"), kRelative), N(I32(-1), S("0")), D("1", I32(0)),
                                  D("577", I32(576)), D("3", I32(3), kRelative)});

  // The map categories are not case-sensitive and list the unset value first.
  for (uint32 category : {3u, 31u, 37u, 41u, 47u, 55u, 81u, 82u, 94u, 95u, 103u, 105u, 110u}) {
    // The temporary reference is gone after this statement, but the pointer stays good: none of
    // the categories listed here is in the counted set, so dropping the reference does not release
    // the instance.
    const MapControlPointValueNormalizer* map = dynamic_cast<const MapControlPointValueNormalizer*>(Get(category)());
    ASSERT_NE(map, nullptr) << category;
    EXPECT_FALSE(map->IsCaseSensitive()) << category;
    const std::vector<CPV> presets = Presets(*map, 1);
    // Must stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(presets.size(), 1u) << category;
    EXPECT_EQ(presets[0].GetType(), uint32(CPV_TYPE_UNSET)) << category;
    EXPECT_EQ(Text(map->Normalize(CPV(), flags)), "") << category;
  }
}

// Uses the table sizes from the header as the expected values, so rows can be added without
// changing this test as long as the constants and both maps grow together.
TEST(DisplayNormalizerFactoryTest, LoudspeakerTablesHaveTheirSizesAndDistinctNames) {
  struct Case {
    uint32 category;
    uint32 rows;
  };
  for (const Case& c : {Case{103, kNumLoudspeakerPresets}, Case{110, kNumLoudspeakerModels}}) {
    const MapControlPointValueNormalizer* map = dynamic_cast<const MapControlPointValueNormalizer*>(Get(c.category)());
    ASSERT_NE(map, nullptr);
    // Both directions hold every row and the empty pair, so every name is distinct.
    EXPECT_EQ(map->GetRawToDisplayTable().GetCount(), c.rows + 1) << c.category;
    EXPECT_EQ(map->GetDisplayToRawTable().GetCount(), c.rows + 1) << c.category;
    // The raw value of a row is its index. Going to text and back must return the same index,
    // which would fail if two rows had the same name or if a name were read as another row.
    for (uint32 row = 0; row < c.rows; row++) {
      const CPV text = map->Normalize(I32(int32(row)), kAbsolute);
      // The type is settled first because the next line asks the value for its string.
      ASSERT_EQ(text.GetType(), uint32(CPV_TYPE_STRING)) << c.category << " row " << row;
      EXPECT_FALSE(text.GetString().IsEmpty()) << c.category << " row " << row;
      EXPECT_EQ(map->Denormalize(text, kAbsolute), I32(int32(row))) << Text(text);
    }
    // The first index past the table must give an unset value. With a count that is one too small
    // or too large, either this check or the last turn of the loop fails.
    EXPECT_EQ(map->Normalize(I32(int32(c.rows)), kAbsolute), CPV()) << c.category;
  }
  // The loop is content with any distinct, non-empty names. This pins one actual text, so a table
  // that has been shifted by a row is noticed.
  EXPECT_EQ(Text(Get(103)()->Normalize(I32(0), kAbsolute)), "All Pass");
}

TEST(DisplayNormalizerFactoryTest, RepeatedRequestsAllocateNothing) {
  // Warm-up pass: normalizers built on first use are made here, before counting starts. It covers
  // the same categories as the counted rounds, including those that give null and two beyond the
  // table.
  for (uint32 category = 0; category <= 120; category++) (void)Get(category);
  // Category 30 has one instance per format and the pass above asked for format 7 alone. Formats 9
  // to 12 go to the instance of format 8.
  for (uint32 format = 0; format <= 12; format++) (void)GetDisplayNormalizerForValueCategory(30, format);
  // Has to be created after both warm-up loops, otherwise first-time construction could be counted
  // as a repeated request.
  testsupport::AllocationCounter counter;
  for (int round = 0; round < 3; round++) {
    for (uint32 category = 0; category <= 120; category++) {
      // The named reference is taken and released inside the counted region, so the test covers
      // handling the reference as well as the lookup.
      const NormalizerRef n = Get(category);
      (void)n;
    }
    for (uint32 format = 0; format <= 12; format++) (void)GetDisplayNormalizerForValueCategory(30, format);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
}
