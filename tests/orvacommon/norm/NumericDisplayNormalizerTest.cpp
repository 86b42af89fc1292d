// The numeric display normalizers: decibel levels, make-up gain, repetitions, normalized
// fractions and dynamics times.
#include <gtest/gtest.h>

#include <vector>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/valueparse/DecibelStringNormalizer.h"
#include "norm/valueparse/DynamicsTimeDisplayNormalizer.h"
#include "norm/valueparse/MakeupGainDecibelStringNormalizer.h"
#include "norm/valueparse/NormFloatStringControlPointValueNormalizer.h"
#include "norm/valueparse/RepetitionsDisplayNormalizer.h"
#include "support/HashFunctions.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int64;
using zorbel::uint32;

// In absolute mode a number without a sign is a cut, so "6" gives -6 and only "+6" gives 6; in
// relative mode "6" stays 6. Absolute results are clamped to -90..10, relative ones to plus or
// minus the span of 100, which turns -150 into -100. Showing a level at or below the minimum gives
// "-inf", but a relative -90 is a plain difference and prints as a number.
TEST(NumericDisplayNormalizerTest, DecibelLevelsReadUnsignedNumbersAsCutsAndWordsAsEnds) {
  const DecibelStringNormalizer level(-90.0f, 10.0f);
  ExpectConversions(level, {
                               N(F(-90.0f), S("-inf")),
                               N(F(-95.0f), S("-inf")),
                               N(F(-10.5f), S("-10.5dB")),
                               N(F(0.0f), S("+0.0dB")),
                               N(F(-90.0f), S("-90.0dB"), kRelative),
                               N(I32(3), S("")),
                               D("6", F(-6.0f)),
                               D("+6", F(6.0f)),
                               D(" -3.5dB ", F(-3.5f)),
                               D("-inf", F(-90.0f)),
                               D("min", F(-90.0f)),
                               D("zero", F(0.0f)),
                               D("MAX", F(10.0f)),
                               D("+50", F(10.0f)),
                               D("6", F(6.0f), kRelative),
                               D("-150", F(-100.0f), kRelative),
                           });
  EXPECT_EQ(level.TypeCode(), uint32(NORMALIZER_TYPE_DECIBEL_STRING));
  // Steps of 5 run from the maximum down to -35 and then widen to -45, -60 and -90.
  EXPECT_EQ(Presets(level, 15), (std::vector<CPV>{F(10.0f), F(5.0f), F(0.0f), F(-5.0f), F(-10.0f), F(-15.0f), F(-20.0f),
                                                  F(-25.0f), F(-30.0f), F(-35.0f), F(-45.0f), F(-60.0f), F(-90.0f)}));
  // Candidates above the maximum use up the count too. They start at 20, so a count of 3 covers
  // 20, 15 and 10, of which only 10 fits this range; with a maximum of 20 a count of 2 returns
  // both 20 and 15.
  EXPECT_EQ(Presets(level, 3), std::vector<CPV>{F(10.0f)});
  EXPECT_EQ(Presets(DecibelStringNormalizer(-90.0f, 20.0f), 2), (std::vector<CPV>{F(20.0f), F(15.0f)}));
}

// The default range clamps typed gains to -90..50. Unlike the level normalizer, this one shows
// "-inf" for low values in relative mode as well, and it reads "inf" with or without the minus
// sign as the minimum, in either case. An unsigned "12" is still a cut in absolute mode and a
// plain 12 in relative mode.
TEST(NumericDisplayNormalizerTest, MakeupGainKeepsTypedGainsWithinItsRange) {
  const MakeupGainDecibelStringNormalizer gain;
  ExpectConversions(gain, {
                              N(F(-95.0f), S("-inf")),
                              N(F(-90.0f), S("-inf")),
                              N(F(-95.0f), S("-inf"), kRelative),
                              N(F(12.0f), S("+12.0dB")),
                              D("12", F(-12.0f)),
                              D("+12", F(12.0f)),
                              D("+70", F(50.0f)),
                              D("-95", F(-90.0f)),
                              D("inf", F(-90.0f)),
                              D("-INF", F(-90.0f)),
                              D("12", F(12.0f), kRelative),
                          });
}

TEST(NumericDisplayNormalizerTest, RepetitionsNameTheEndlessCount) {
  // The lower bound must be -1, since that value stands for the endless count and has to survive
  // the range clamp. The value type is float, so an int32 of -1 shows the empty text, not
  // "Infinite".
  const RepetitionsDisplayNormalizer repetitions("%.02f", F(-1.0f), F(1000.0f));
  ExpectConversions(repetitions, {
                                     N(F(-1.0f), S("Infinite")),
                                     N(F(3.0f), S("3.00")),
                                     N(I32(-1), S("")),
                                     D("inf", F(-1.0f)),
                                     D("Infinite", F(-1.0f)),
                                     D("4", F(4.0f)),
                                     D("5000", F(1000.0f)),
                                 });
  // Typing i in either case replaces the whole edit text rather than adding to it. The digit gets
  // kUnimplemented and leaves the text untouched.
  ExpectKeyPresses(repetitions, {{"12", "i", zorbel::kOK, "Infinite"},
                                 {"12", "I", zorbel::kOK, "Infinite"},
                                 {"12", "3", zorbel::kUnimplemented, "12"}});
  EXPECT_EQ(Presets(repetitions, 3), (std::vector<CPV>{F(1.0f), F(2.0f), F(3.0f)}));
  // The list ends by itself after 8 values even when 20 are allowed, and the endless count comes
  // last, so a short request such as 3 does not include it.
  EXPECT_EQ(Presets(repetitions, 20).size(), 8u);
  EXPECT_EQ(Presets(repetitions, 20).back(), F(-1.0f));
}

TEST(NumericDisplayNormalizerTest, NormalizedFractionsMayBeIndeterminate) {
  NormFloatStringControlPointValueNormalizer fraction("%.2f%%", F(0.0f), F(1.0f));
  // The scale multiplies when showing and divides when reading: 0.45 shows as 45.00%, "50" reads
  // as 0.5, and "250" gives 2.5 before the clamp to 1. The bool false stands for the indeterminate
  // state in both directions, while true and int32 values have no display and give the unset
  // value, not an empty text.
  fraction.SetScale(F(100.0f));
  ExpectConversions(fraction, {
                                  N(B(false), S("indeterminate")),
                                  N(B(true), Unset()),
                                  N(F(0.45f), S("45.00%")),
                                  N(I32(1), Unset()),
                                  D("Indet", B(false)),
                                  D("  indeterminate", B(false)),
                                  D("", Unset()),
                                  D("50", F(0.5f)),
                                  D("250", F(1.0f)),
                              });
}

TEST(NumericDisplayNormalizerTest, DynamicsTimesSitOnTheirGrid) {
  // Both arguments are nanoseconds, while the text is in milliseconds: a grid of 0.1 ms and a
  // minimum of 0.2 ms. Values round to the nearest grid point, so 12345678 is 123.46 steps and
  // shows 12.300ms, while 12350000 is 123.5 steps and goes up to 12.400ms. Absolute input is held
  // between the minimum and 5 seconds, which also catches "1e300"; relative input keeps its sign
  // and is not raised to the minimum. INT64_MAX rounds up past the int64 range and must still
  // print without wrapping.
  const DynamicsTimeDisplayNormalizer attack(100000, 200000);
  ExpectConversions(attack, {
                                N(I64(12345678), S("12.300ms")),
                                N(I64(12350000), S("12.400ms")),
                                N(I64(0), S("0.000ms")),
                                N(I64(-1), S("")),
                                N(I32(5), S("")),
                                N(I64(INT64_MAX), S("9223372036854.800ms")),
                                D("12.34", I64(12300000)),
                                D("12.35", I64(12400000)),
                                D("0.05", I64(200000)),
                                D("9000", I64(5000000000)),
                                D("1e300", I64(5000000000)),
                                D("-1", I64(-1000000), kRelative),
                                D("-0.96", I64(-1000000), kRelative),
                                D("-0.94", I64(-900000), kRelative),
                                D("", I64(200000)),
                            });
  // The normalizer appends a first decimal point itself. A second point and the digit get
  // kBadArgument, and in both cases the text stays as it was.
  ExpectKeyPresses(attack, {{"12", ".", zorbel::kOK, "12."},
                            {"12.5", ".", zorbel::kBadArgument, "12.5"},
                            {"12", "5", zorbel::kBadArgument, "12"}});
  // A resolution of 0 would divide by zero: it is taken as 1 ns.
  ExpectConversions(DynamicsTimeDisplayNormalizer(0, 0), {N(I64(1234567), S("1.235ms")), D("1.5", I64(1500000))});
}

TEST(NumericDisplayNormalizerTest, DynamicsTimeArchiveHoldsOnlyAMinimumOtherThanZero) {
  zorbel::Message plain;
  ASSERT_EQ(DynamicsTimeDisplayNormalizer(100000, 0).SaveToArchive(plain), zorbel::kOK);
  EXPECT_EQ(plain.What(), uint32(NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY));
  // Neither the default key of -1 nor a minimum of 0 is written, and the resolution is not stored
  // either.
  EXPECT_EQ(plain.CountFields(), 0u);

  const DynamicsTimeDisplayNormalizer attack(100000, 200000);
  zorbel::Message archive;
  ASSERT_EQ(attack.SaveToArchive(archive), zorbel::kOK);
  // Because the archive carries no resolution, the receiver has to be built with the right one;
  // only the minimum comes from the archive.
  DynamicsTimeDisplayNormalizer back(100000, 0);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetMinimum(), 200000);
  EXPECT_EQ(back.CalculateChecksum(), attack.CalculateChecksum());
  // The hash runs over the eight bytes of the minimum, so this must be an int64 variable. Type
  // code, key (-1, wrapping in uint32) and hash are added up; the resolution has no part in the
  // sum.
  const int64 minimum = 200000;
  EXPECT_EQ(attack.CalculateChecksum(),
            NORMALIZER_TYPE_DYNAMICS_TIME_DISPLAY + uint32(-1) + zorbel::MurmurHash2(&minimum, sizeof(minimum), 0));

  // The receiver still holds 200000 here, so this shows that a missing minimum is reset to 0 while
  // the resolution is kept.
  ASSERT_EQ(back.SetFromArchive(plain), zorbel::kOK);
  EXPECT_EQ(back.GetMinimum(), 0);
  EXPECT_EQ(back.GetResolution(), 100000);
  EXPECT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_DECIBEL_STRING)), zorbel::kTypeMismatch);
}
