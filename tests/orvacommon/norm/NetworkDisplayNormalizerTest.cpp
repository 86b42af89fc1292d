// The network and clock display normalizers: sample rates, AES clock sources, AVB path names and
// UDP output rates.
#include <gtest/gtest.h>

#include <vector>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/AESClockSourceDisplayNormalizer.h"
#include "norm/display/AVBPathNameDisplayNormalizer.h"
#include "norm/display/SampleRateDisplayNormalizer.h"
#include "norm/display/UDPOutputRateDisplayNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::uint32;

TEST(NetworkDisplayNormalizerTest, SampleRatesInRoundedKilohertzSnapToSupportedRates) {
  const SampleRateDisplayNormalizer kHz(false);
  EXPECT_EQ(kHz.GetKey(), 73);
  // Raw values round to whole kilohertz, so 44500 shows as 45; a negative or non-integer value
  // shows an empty text, not an unset value. Typed numbers go to the nearest of 48, 64, 96 and 192
  // kHz, the lower one on a tie: 80 is 16 away from both 64 and 96 and becomes 64. Huge numbers
  // end at the top rate instead of overflowing.
  ExpectConversions(kHz, {
                             N(I32(44099), S("44 kHz")),
                             N(I32(44500), S("45 kHz")),
                             N(I32(96000), S("96 kHz")),
                             N(I32(-1), S("")),
                             N(F(48000.0f), S("")),
                             D("192", I32(192000)),
                             D("150", I32(192000)),
                             D("80", I32(64000)),
                             D("56", I32(48000)),
                             D("0", I32(48000)),
                             D("44.1", I32(48000)),
                             D("99999999999", I32(192000)),
                             D("", Unset()),
                         });
  // This form shows whole kilohertz, so a typed period is refused and the text stays as it was.
  ExpectKeyPresses(kHz, {{"44", ".", zorbel::kError, "44"}});
  EXPECT_EQ(Presets(kHz, 2), (std::vector<CPV>{I32(48000), I32(64000)}));
  // Asking for more than the four supported rates returns just those four.
  EXPECT_EQ(Presets(kHz, 10), (std::vector<CPV>{I32(48000), I32(64000), I32(96000), I32(192000)}));
}

TEST(NetworkDisplayNormalizerTest, SampleRatesInTheDecimalFormKeepTheirFraction) {
  const SampleRateDisplayNormalizer decimal(true);
  EXPECT_EQ(decimal.GetKey(), 73);
  // Typed rates are not snapped here: 44.05 stays 44050 although no preset has it. Display uses
  // two decimals, but input keeps three: 44.1234 is 44123.4 Hz and becomes 44123. A trailing
  // period is accepted, since it occurs while a number is being typed.
  ExpectConversions(decimal, {
                                 N(I32(44100), S("44.10")),
                                 N(I32(48000), S("48.00")),
                                 N(I32(88200), S("88.20")),
                                 D("44.1", I32(44100)),
                                 D("44.10", I32(44100)),
                                 D("88.2", I32(88200)),
                                 D("44.05", I32(44050)),
                                 D("44.1234", I32(44123)),
                                 D("96", I32(96000)),
                                 D("96.", I32(96000)),
                             });
  // One period is allowed and a second is refused. A refused key leaves the text unchanged.
  ExpectKeyPresses(
      decimal,
      {{"44", ".", zorbel::kOK, "44."}, {"44.1", ".", zorbel::kError, "44.1"}, {"44", "1", zorbel::kError, "44"}});
}

TEST(NetworkDisplayNormalizerTest, AESClockSourcesNamePairsAndClocks) {
  const AESClockSourceDisplayNormalizer clock;
  EXPECT_EQ(clock.GetKey(), 40);
  // Raw values count pairs from 0 while the texts count from 1, so pair 3 is raw 2. A bare "13" is
  // not taken as raw value 13 and gives an unset result, as does "0". The two clocks can be
  // shortened in any case: "ext" finds 13 and "int" finds 12.
  ExpectConversions(clock, {
                               N(I32(0), S("AES Input Pair 1")),
                               N(I32(11), S("AES Input Pair 12")),
                               N(I32(12), S("Internal 96kHz")),
                               N(I32(13), S("External (local)")),
                               N(I32(14), Unset()),
                               N(I32(-1), Unset()),
                               N(F(1.0f), Unset()),
                               D("AES Input Pair 3", I32(2)),
                               D("96", I32(12)),
                               D("13", Unset()),
                               D("0", Unset()),
                               D("External (local)", I32(13)),
                               D("ext", I32(13)),
                               D("int", I32(12)),
                               D("Internal", I32(12)),
                               D("Internal 96kHz", I32(12)),
                               D("xyz", Unset()),
                               D("", Unset()),
                           });
  EXPECT_EQ(Presets(clock, 3), (std::vector<CPV>{I32(0), I32(1), I32(2)}));
  // There are 14 sources, twelve pairs and two clocks, so a larger limit adds nothing.
  EXPECT_EQ(Presets(clock, 30).size(), 14u);
}

TEST(NetworkDisplayNormalizerTest, AVBPathNamesKeepTheirLimitsOfEntriesAndParts) {
  const CPV path = S(" Stage . Left . 3 ,Main.Right");
  // The first argument limits the entries, which commas separate; the second limits the parts of
  // an entry, which periods separate.
  const AVBPathNameDisplayNormalizer unlimited(AVBPathNameDisplayNormalizer::kNoLimit,
                                               AVBPathNameDisplayNormalizer::kNoLimit);
  // Two parts cut ".3" from the first entry and leave the second whole. Spaces around entries and
  // parts are trimmed before the text is joined again with ", ".
  ExpectConversions(AVBPathNameDisplayNormalizer(AVBPathNameDisplayNormalizer::kNoLimit, 2),
                    {N(path, S("Stage.Left, Main.Right"))});
  ExpectConversions(AVBPathNameDisplayNormalizer(AVBPathNameDisplayNormalizer::kNoLimit, 3),
                    {N(path, S("Stage.Left.3, Main.Right"))});
  ExpectConversions(AVBPathNameDisplayNormalizer(1, AVBPathNameDisplayNormalizer::kNoLimit),
                    {N(S("a.b, c.d"), S("a.b"))});
  // Zero is a real limit, distinct from kNoLimit: no part remains, and the result is an empty
  // string, not an unset value.
  ExpectConversions(AVBPathNameDisplayNormalizer(AVBPathNameDisplayNormalizer::kNoLimit, 0), {N(path, S(""))});
  // Empty parts and entries vanish, so "a,,b," becomes "a, b". Denormalizing trims nothing and
  // returns the typed text unchanged.
  ExpectConversions(unlimited, {
                                   N(S(".x."), S("x")),
                                   N(S("a,,b,"), S("a, b")),
                                   N(S(""), S("")),
                                   N(I32(1), Unset()),
                                   D(" as typed ", S(" as typed ")),
                               });

  const AVBPathNameDisplayNormalizer limited(5, 2);
  // Spells out the sum so that a change of its formula is noticed. Adding uint32(-1) wraps and
  // takes 1 away, so the result is the type code plus 85 + 2 - 1 = 86. The factor 17 keeps swapped
  // limits, such as 5 and 2, apart.
  EXPECT_EQ(limited.CalculateChecksum(), NORMALIZER_TYPE_AVB_PATH_NAME_DISPLAY + uint32(-1) + 17 * 5 + 2);
  zorbel::Message archive;
  ASSERT_EQ(limited.SaveToArchive(archive), zorbel::kOK);
  AVBPathNameDisplayNormalizer back(1, 1);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetMaxEntries(), 5u);
  EXPECT_EQ(back.GetMaxParts(), 2u);
  zorbel::Message none;
  // Without limits nothing is written at all. `back` still holds 5 and 2 from the restore above,
  // so the missing fields must actively reset both to kNoLimit.
  ASSERT_EQ(unlimited.SaveToArchive(none), zorbel::kOK);
  EXPECT_EQ(none.CountFields(), 0u);
  ASSERT_EQ(back.SetFromArchive(none), zorbel::kOK);
  EXPECT_EQ(back.GetMaxEntries(), AVBPathNameDisplayNormalizer::kNoLimit);
  EXPECT_EQ(back.GetMaxParts(), AVBPathNameDisplayNormalizer::kNoLimit);
}

TEST(NetworkDisplayNormalizerTest, UDPOutputRatesShowInTheLargestWholeUnit) {
  // A unit is used if it divides the rate evenly: 3145728 is 3 * 1048576 and shows as MB, while
  // 1536 is 1.5 * 1024 and stays in bytes. -1 means unlimited; other negative numbers show as
  // unsigned, so -2 is 4294967294. On the way back 4096 MB is 2^32, which does not fit in 32 bits
  // and gives 0. The empty text gives 0 too, not an unset value.
  ExpectConversions(UDPOutputRateDisplayNormalizer(), {
                                                          N(I32(0), S("0 MB/sec")),
                                                          N(I32(3145728), S("3 MB/sec")),
                                                          N(I32(2048), S("2 kB/sec")),
                                                          N(I32(1500), S("1500 bytes/sec")),
                                                          N(I32(1536), S("1536 bytes/sec")),
                                                          N(I32(-1), S("Unlimited")),
                                                          N(I32(-2), S("4294967294 bytes/sec")),
                                                          N(F(1.0f), S("")),
                                                          D("unlimited", I32(-1)),
                                                          D("3 MB/sec", I32(3145728)),
                                                          D("2 kB/sec", I32(2048)),
                                                          D("1500", I32(1500)),
                                                          D("5 bytes/sec", I32(5)),
                                                          D("4096 MB", I32(0)),
                                                          D("", I32(0)),
                                                      });
}
