// The delay, room-acoustics delay, wait/fade, cue chord and index display normalizers, and the
// input-mode names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/CueListEntryIDChordDisplayNormalizer.h"
#include "norm/display/DelayDisplayNormalizer.h"
#include "norm/display/IndexDisplayNormalizer.h"
#include "norm/display/QREVERDelayDisplayNormalizer.h"
#include "norm/display/WaitFadeDisplayNormalizer.h"
#include "norm/valueparse/InputModeDisplayNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

// Drives the display normalizers in both directions: Normalize turns a stored number into text,
// and Denormalize reads typed text back into a stored number within the allowed range. Most cases
// are rows of input, expected output and an optional flag, handed to the shared ExpectConversions
// helper, while ExpectKeyPresses checks single keys typed into a text. Wrong types, empty text and
// numbers too large to store appear beside the normal cases, because each normalizer has its own
// fallback for them. Archive checks cover the delay and index classes, and the input-mode names
// are tested through free functions.
constexpr int64 kTwoSeconds = 2000000000;

// Builds a delay normalizer with a maximum of two seconds. The minimum is 0 unless negative delays
// are allowed, in which case it is minus two seconds, so the flag and the range always agree.
DelayDisplayNormalizer Delay(uint32 units, bool showUnits = true, bool allowNegative = false) {
  return DelayDisplayNormalizer(units, showUnits, allowNegative, allowNegative ? -kTwoSeconds : 0, kTwoSeconds);
}

}  // namespace

TEST(DelayDisplayNormalizerTest, DelaysShowInTheirUnits) {
  struct Case {
    uint32 units;
    bool showUnits;
    bool allowNegative;
    int64 delay;
    const char* text;
  };
  // Units 0 to 3 are seconds, milliseconds, microseconds and nanoseconds, 4 and 5 are metres and
  // feet, and 6 is milliseconds with one decimal. Unit 7 shows nothing, as does a negative delay
  // where none is allowed. The range does not limit what is shown: both int64 extremes appear in
  // full although the maximum is two seconds.
  const Case cases[] = {
      {1, true, false, 1234567, "1.235mS"},
      {1, false, false, 1234567, "1.235"},
      {0, true, false, 1234567, "0.001S"},
      {0, true, false, 1500000000, "1.500S"},
      {2, true, false, 1234567, "1235uS"},
      {3, true, false, 1234567, "1234567nS"},
      {4, true, false, 1234567, "0.42m"},
      {5, true, false, 1234567, "1.39f"},
      {6, true, false, 1234567, "1.2mS"},
      {7, true, false, 1234567, ""},
      {1, true, false, -1000000, ""},
      {1, true, true, -1000000, "-1.000mS"},
      {3, false, true, INT64_MIN, "-9223372036854775808"},
      {0, false, false, INT64_MAX, "9223372036.855"},
  };
  for (const Case& c : cases) {
    const DelayDisplayNormalizer n = Delay(c.units, c.showUnits, c.allowNegative);
    EXPECT_EQ(Text(n.Normalize(I64(c.delay), kAbsolute)), c.text) << "units " << c.units << ", " << c.delay;
  }
  // A delay has to be an int64; an int32 shows as empty text.
  ExpectConversions(Delay(1), {N(I32(5), S(""))});
}

TEST(DelayDisplayNormalizerTest, TypedDelaysAreReadInTheUnitsWithinTheRange) {
  // A unit suffix is optional. 3000 mS is above the range and becomes two seconds, and -1 becomes
  // 0 as an absolute value but stays -1000000 as a relative one. Text without a number and values
  // that are not strings give 0.
  ExpectConversions(Delay(1), {
                                  D("1.5", I64(1500000)),
                                  D("1.5mS", I64(1500000)),
                                  D("3000", I64(kTwoSeconds)),
                                  D("-1", I64(0)),
                                  D("-1", I64(-1000000), kRelative),
                                  D("x", I64(0)),
                                  D(I32(9), I64(0)),
                              });
  ExpectConversions(Delay(0), {D("0.5S", I64(500000000))});
  ExpectConversions(Delay(2), {D("250", I64(250000))});
  // Nanoseconds are read as a whole number that ends at the first other character, so "1e3" gives
  // 1 and not 1000.
  ExpectConversions(Delay(3), {D("1234567nS", I64(1234567)), D("1e3", I64(1))});
  // One metre takes 2912055 ns, which is sound at about 343.4 m/s. The foot on the next line is
  // 0.3048 of that, or 887594 ns.
  ExpectConversions(Delay(4), {D("1", I64(2912055))});
  ExpectConversions(Delay(5), {D("1", I64(887594))});
  // Typed text keeps more precision than this unit shows: 1.25 is stored in full although only one
  // decimal is displayed.
  ExpectConversions(Delay(6), {D("1.25", I64(1250000))});
  ExpectConversions(Delay(7), {D("1.25", I64(0))});
  // In milliseconds an exponent does count: "-1e30" is far out of range and ends at the minimum,
  // where reading just "-1" would give -1000000.
  ExpectConversions(Delay(1, true, true), {D("-1", I64(-1000000)), D("-1e30", I64(-kTwoSeconds))});
}

TEST(DelayDisplayNormalizerTest, DelayTypingTakesOneDecimalPointExceptInNanoseconds) {
  // Each row holds the text so far, the key, the expected status and the text afterwards. A plain
  // digit also returns kError and leaves the text alone, so that status does not mean only a
  // second decimal point.
  ExpectKeyPresses(Delay(1), {
                                 {"1", ".", zorbel::kOK, "1."},
                                 {"1.2", ".", zorbel::kError, "1.2"},
                                 {"1", "5", zorbel::kError, "1"},
                             });
  ExpectKeyPresses(Delay(3), {{"1", ".", zorbel::kError, "1"}});
}

TEST(DelayDisplayNormalizerTest, DelayArchiveHoldsWhatDiffersFromTheDefaults) {
  zorbel::Message plain;
  // An instance with default settings writes no fields, so its archive is nothing but the type
  // code.
  ASSERT_EQ(DelayDisplayNormalizer().SaveToArchive(plain), zorbel::kOK);
  EXPECT_EQ(plain.What(), uint32(NORMALIZER_TYPE_DELAY_DISPLAY));
  EXPECT_EQ(plain.CountFields(), 0u);

  // All five settings differ from their defaults, so all five fields have to be written.
  const DelayDisplayNormalizer custom(0, false, true, -5, 10);
  zorbel::Message archive;
  ASSERT_EQ(custom.SaveToArchive(archive), zorbel::kOK);
  for (const char* field : {"dd_max", "dd_min", "dd_trm", "dd_u", "dd_s"})
    EXPECT_NE(archive.LookupField(field), nullptr) << field;
  DelayDisplayNormalizer back;
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetUnits(), 0u);
  EXPECT_FALSE(back.ShowsUnits());
  EXPECT_TRUE(back.AllowsNegative());
  EXPECT_EQ(back.GetMinimum(), -5);
  EXPECT_EQ(back.GetMaximum(), 10);
  EXPECT_EQ(back.CalculateChecksum(), custom.CalculateChecksum());
  // Guards the comparison above: a checksum that ignored the settings would pass there but fail
  // here.
  EXPECT_NE(back.CalculateChecksum(), DelayDisplayNormalizer().CalculateChecksum());

  // Missing fields are the defaults again.
  ASSERT_EQ(back.SetFromArchive(plain), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), DelayDisplayNormalizer().CalculateChecksum());
  EXPECT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_WAIT_FADE_DISPLAY)), zorbel::kTypeMismatch);
}

TEST(DelayDisplayNormalizerTest, RoomAcousticsDelaysShowInMilliseconds) {
  const QREVERDelayDisplayNormalizer reverb;
  // Text has five decimals and no unit. 700 is cut to the maximum of 682.65625 ms, and empty text
  // gives an unset value, not a delay of 0.
  ExpectConversions(reverb, {
                                N(I64(1500000), S("1.50000")),
                                N(I32(1500000), S("")),
                                D("700", I64(682656250)),
                                D("1.5", I64(1500000)),
                                D("-3", I64(0)),
                                D("-3", I64(-3000000), kRelative),
                                D("", Unset()),
                            });
  ExpectKeyPresses(reverb, {{"1", ".", zorbel::kOK, "1."}, {"1.", ".", zorbel::kError, "1."}});
}

TEST(DelayDisplayNormalizerTest, WaitAndFadeTimesShowInSeconds) {
  const WaitFadeDisplayNormalizer longForm(false);
  const WaitFadeDisplayNormalizer shortForm(true);
  // Values are int32 milliseconds, cut and not rounded when shown: 12345 gives 12.34, and -5 keeps
  // its sign as -0.00. Typed text is rounded, since 2.01 and 8.03 have no exact binary form and
  // cutting could lose a millisecond. The largest time is 999990, which also catches 1e12 before
  // it can overflow.
  ExpectConversions(longForm, {
                                  N(I32(1234), S("1.23")),
                                  N(I32(12345), S("12.34")),
                                  N(I32(-1234), S("-1.23")),
                                  N(I32(-5), S("-0.00")),
                                  N(F(3.0f), S("0.00")),
                                  D("2.5", I32(2500)),
                                  D("2.01", I32(2010)),
                                  D("8.03", I32(8030)),
                                  D("2000", I32(999990)),
                                  D("-1", I32(0)),
                                  D("-1", I32(-1000), kRelative),
                                  D("", I32(0)),
                                  D("1e12", I32(999990)),
                              });
  // The short form drops the decimals of 12345 but keeps them for 9999, which shows 9.99 and not
  // 10.00, and for the negative time.
  ExpectConversions(shortForm, {N(I32(12345), S("12")), N(I32(9999), S("9.99")), N(I32(-12345), S("-12.34"))});
  EXPECT_EQ(Presets(longForm, 3), (std::vector<CPV>{I32(0), I32(10), I32(50)}));
  // Asking for more presets than there are returns the eight that exist.
  EXPECT_EQ(Presets(longForm, 30).size(), 8u);
  ExpectKeyPresses(longForm, {{"2", ".", zorbel::kOK, "2."}, {"2.", ".", zorbel::kError, "2."}});
}

TEST(DelayDisplayNormalizerTest, CueChordsPackListAndEntry) {
  const CueListEntryIDChordDisplayNormalizer cue;
  EXPECT_EQ(cue.GetKey(), 75);
  const CPV chord = I32((3 << 16) | 7);
  // The list is in the upper 16 bits and the entry in the lower 16, read as signed, so 0xFFFF
  // shows as -1. Parsing picks two numbers out of the text and ignores words and minus signs. A
  // missing number, or one such as 40000 that does not fit a signed 16-bit half, makes the whole
  // chord -1.
  ExpectConversions(cue, {
                             N(chord, S("3,7")),
                             N(I32((3 << 16) | 0xFFFF), S("3,-1")),
                             N(I32(-1), S("Unset")),
                             N(F(1.0f), Unset()),
                             D("3,7", chord),
                             D("cue 3 entry 7", chord),
                             D("-3, -7", chord),
                             D("3", I32(-1)),
                             D("none", I32(-1)),
                             D("40000,1", I32(-1)),
                             D("", Unset()),
                         });
}

TEST(DelayDisplayNormalizerTest, IndicesShowOneBasedWithAnOptionalPrefix) {
  const IndexDisplayNormalizer index("Ch ", 31);
  const uint32 withPrefix = IndexDisplayNormalizer::kShowPrefixFlag;
  // Absolute indices are stored from 0 and shown from 1, while relative ones get no offset. The
  // prefix is optional in typed text and its case does not matter. 40 would be index 39 and is cut
  // to 31, as is a number too large for an int32, and 0 or empty text gives -1.
  ExpectConversions(index, {
                               N(I32(0), S("1")),
                               N(I32(0), S("Ch 1"), withPrefix),
                               N(I32(-1), S("")),
                               N(I32(3), S("3"), kRelative),
                               N(F(3.0f), S("")),
                               N(F(3.0f), S("0"), kRelative),
                               D("ch 5", I32(4)),
                               D("5", I32(4)),
                               D("40", I32(31)),
                               D("0", I32(-1)),
                               D("", I32(-1)),
                               D("-2", I32(-2), kRelative),
                               D("99999999999", I32(31)),
                           });
  zorbel::Message archive;
  ASSERT_EQ(index.SaveToArchive(archive), zorbel::kOK);
  // Both sides are built with the maximum 31, so the prefix is the only setting this round trip
  // has to restore.
  IndexDisplayNormalizer back("", 31);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetPrefix(), "Ch ");
  zorbel::Message plain;
  ASSERT_EQ(IndexDisplayNormalizer("", 31).SaveToArchive(plain), zorbel::kOK);
  EXPECT_EQ(plain.LookupField("id_pf"), nullptr);
}

TEST(DelayDisplayNormalizerTest, InputModesAreNamedAndParsedPerGroup) {
  struct NameCase {
    int32 group;
    uint32 mode;
    const char* name;
  };
  const NameCase names[] = {{0, 0, "None"}, {0, 3, "AES3R"}, {0, 4, "AVB"}, {1, 3, "(default)"}, {0, 9, "???"}};
  for (const NameCase& c : names) EXPECT_EQ(GetInputModeName(c.group, c.mode), c.name) << c.group << "/" << c.mode;

  struct ParseCase {
    int32 group;
    const char* text;
    uint32 mode;
  };
  // Matching ignores case and outer spaces and accepts the start of a name, so "av" finds AVB.
  // "aes3" gives mode 2 although AES3R begins the same way. Text that matches nothing gives 0,
  // while "?" gives 5, one past the last named mode.
  const ParseCase parses[] = {{0, "aes3", 2}, {0, "av", 4},      {0, "", 0},   {0, "x", 0},
                              {0, "?", 5},    {0, " AES3R ", 3}, {1, "AVB", 0}};
  for (const ParseCase& c : parses) EXPECT_EQ(ParseInputModeName(c.group, c.text), c.mode) << c.text;
  EXPECT_EQ(GetNumInputModes(0), 5u);
  EXPECT_EQ(GetNumInputModes(-1), 1u);
}
