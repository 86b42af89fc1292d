// The channel-setting display normalizers: pan and crossfade, EQ gain and type, preamp gain,
// analog scale and the ANZ5 tap location; their texts both ways, typing filters and presets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/ANZ5LocationDisplayNormalizer.h"
#include "norm/display/AnalogScaleDisplayNormalizer.h"
#include "norm/display/EQGainDisplayNormalizer.h"
#include "norm/display/EQTypeDisplayNormalizer.h"
#include "norm/display/PanDisplayNormalizer.h"
#include "norm/display/PreampGainDisplayNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;

// Pins down how six display normalizers turn channel-setting values into text and typed text back
// into values, how they filter key presses, which presets they offer and what survives an archive
// or a clone. The tests are table driven: N rows go from value to text and D rows from text to
// value, with kRelative marking text read as a change instead of a position. Unset marks input
// that yields no value at all, which differs from rows expecting -1 or an empty text. Each test
// builds its own normalizers, so none depends on another having run.
TEST(AudioDisplayNormalizerTest, PanShowsSideAndPercentAndReadsThemBack) {
  const PanDisplayNormalizer pan(true);
  // Positions round to whole percent, so 0.004 is still the centre while 0.005, half a percent,
  // already reads R1. A number without a side or sign goes left: "50" gives -0.5 and only "+50" or
  // R50 gives 0.5. The clamp depends on the mode: R150 stops at 1.0 as a position but passes as
  // 1.5 as a change, whose limit is twice as wide, so L300 stops at -2.0.
  ExpectConversions(pan, {
                             N(F(0.004f), S("C")),
                             N(F(0.005f), S("R1")),
                             N(F(-0.005f), S("L1")),
                             N(F(-1.0f), S("L100")),
                             N(F(0.0f), S("C")),
                             N(I32(1), Unset()),
                             D("R50", F(0.5f)),
                             D(" l50 ", F(-0.5f)),
                             D("50", F(-0.5f)),
                             D("+50", F(0.5f)),
                             D("C", F(0.0f)),
                             D("R150", F(1.0f)),
                             D("R150", F(1.5f), kRelative),
                             D("L300", F(-2.0f), kRelative),
                             D("", Unset()),
                             D(I32(5), Unset()),
                         });
  const PanDisplayNormalizer crossfade(false);
  // With the flag off, A takes the negative side and B the positive one; the arithmetic is the
  // same, so 0.25 is B25 and A40 is -0.4.
  ExpectConversions(crossfade, {N(F(0.25f), S("B25")), N(F(-1.0f), S("A100")), D("b25", F(0.25f)), D("A40", F(-0.4f))});
}

TEST(AudioDisplayNormalizerTest, PanTypingSwitchesSidesAndStartsPositions) {
  const PanDisplayNormalizer pan(true);
  // A row holds the text before, the key, the expected status and the text after. Switching sides
  // keeps the number, while "c" drops it. Status and text must be checked together: "." and "x"
  // both leave R12 alone, but the first is accepted and the second is an error.
  ExpectKeyPresses(pan, {
                            {"", "5", zorbel::kOK, "L5"},
                            {"C", "5", zorbel::kOK, "L5"},
                            {"L2", "5", zorbel::kError, "L2"},
                            {"L30", "+", zorbel::kOK, "R30"},
                            {"R30", "l", zorbel::kOK, "L30"},
                            {"C", "-", zorbel::kOK, "L"},
                            {"L30", "c", zorbel::kOK, "C"},
                            {"R12", ".", zorbel::kOK, "R12"},
                            {"R12", "x", zorbel::kError, "R12"},
                        });
}

TEST(AudioDisplayNormalizerTest, PanArchivesItsLabelsAndOffersNinePositions) {
  const PanDisplayNormalizer pan(true);
  zorbel::Message archive;
  ASSERT_EQ(pan.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), uint32_t(NORMALIZER_TYPE_PAN_DISPLAY));
  // Starts with the opposite labels, so that IsLeftRight() can turn true only through the archive.
  PanDisplayNormalizer back(false);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_TRUE(back.IsLeftRight());
  EXPECT_EQ(Text(back.Normalize(F(-0.3f), kAbsolute)), "L30");
  EXPECT_EQ(back.CalculateChecksum(), pan.CalculateChecksum());

  // An A/B archive has no flag at all, and restores the A/B labels.
  zorbel::Message ab;
  // The normalizer restored next still has its left/right labels from the first archive. A missing
  // flag must therefore reset them, not leave them as they were.
  ASSERT_EQ(PanDisplayNormalizer(false).SaveToArchive(ab), zorbel::kOK);
  EXPECT_EQ(ab.LookupField("pd_p"), nullptr);
  ASSERT_EQ(back.SetFromArchive(ab), zorbel::kOK);
  EXPECT_EQ(Text(back.Normalize(F(0.3f), kAbsolute)), "B30");

  // Nine positions whatever the limit.
  const std::vector<CPV> all = {F(-1.0f), F(-0.75f), F(-0.5f), F(-0.25f), F(0.0f),
                                F(0.25f), F(0.5f),   F(0.75f), F(1.0f)};
  EXPECT_EQ(Presets(pan, 3), all);
  EXPECT_EQ(Presets(pan, 0), all);
}

TEST(AudioDisplayNormalizerTest, EQGainReadsUnsignedNumbersAsCuts) {
  const EQGainDisplayNormalizer wide(false);
  const EQGainDisplayNormalizer narrow(true);
  EXPECT_EQ(wide.TypeCode(), uint32_t(NORMALIZER_TYPE_EQ_GAIN_DISPLAY));
  EXPECT_EQ(narrow.TypeCode(), uint32_t(NORMALIZER_TYPE_EQ_GAIN_DISPLAY_NARROW));
  // An absolute number without a sign is a cut, so "6" gives -6, yet the same text as a change is
  // +6. Absolute input stops at 18 and a change at 36, the full width of the range. A value of the
  // wrong type shows an empty text here, not Unset, and "nan" becomes 0 so that it can't slip past
  // the clamp.
  ExpectConversions(wide, {
                              N(F(3.0f), S("+3.0")),
                              N(F(-12.5f), S("-12.5")),
                              N(F(0.0f), S("+0.0")),
                              N(I32(3), S("")),
                              D("6", F(-6.0f)),
                              D("+6", F(6.0f)),
                              D("-6", F(-6.0f)),
                              D("+25", F(18.0f)),
                              D("6", F(6.0f), kRelative),
                              D("+40", F(36.0f), kRelative),
                              D("nan", F(0.0f)),
                              D("", Unset()),
                          });
  // The narrow type has limits of 15 and, for a change, 30.
  ExpectConversions(narrow, {D("+25", F(15.0f)), D("-40", F(-30.0f), kRelative)});
  const std::vector<CPV> gains = {F(-15.0f), F(-10.0f), F(-5.0f), F(0.0f), F(5.0f), F(10.0f), F(15.0f)};
  // Both types offer the same seven gains and ignore the limit, here 2 and 100. The wide one
  // therefore has no preset at its own end of 18.
  EXPECT_EQ(Presets(wide, 2), gains);
  EXPECT_EQ(Presets(narrow, 100), gains);
}

TEST(AudioDisplayNormalizerTest, EQTypeNamesTypesInFourStyles) {
  const EQTypeDisplayNormalizer console(0);
  // Codes 13 and 14 mark the upper edge: 13 still has a text, 14 has none. Text that matches no
  // name gives -1, a real value, while empty text gives Unset, so callers can tell a bad name from
  // no input.
  ExpectConversions(console, {
                                 N(I32(7), S("NOTCH")),
                                 N(I32(13), S("UNKNWN")),
                                 N(I32(14), Unset()),
                                 N(I32(-1), Unset()),
                                 N(F(7.0f), Unset()),
                                 D("par", I32(8)),
                                 D("  notch ", I32(7)),
                                 D("xyz", I32(-1)),
                                 D("", Unset()),
                             });
  const EQTypeDisplayNormalizer words(2);
  ExpectConversions(words, {N(I32(8), S("Parametric")), D("low", I32(3)), D("n", I32(7)), D("LowShelfX", I32(-1))});
  const EQTypeDisplayNormalizer full(3);
  // Both names begin with "1st Order", so the typed "h" is what gets past the low pass at 11 and
  // finds 12.
  ExpectConversions(full, {N(I32(11), S("1st Order Low Pass")), D("1st order h", I32(12))});
  // A style from a foreign archive that names nothing shows nothing and finds nothing.
  ExpectConversions(EQTypeDisplayNormalizer(4), {N(I32(1), Unset()), D("Notch", I32(-1))});

  // Presets stop once the list holds the limit.
  EXPECT_EQ(Presets(console, 3), (std::vector<CPV>{I32(8), I32(9), I32(10)}));
  // The presets come in a fixed order of their own, not by number, and end after seven although
  // the limit is 20.
  EXPECT_EQ(Presets(console, 20), (std::vector<CPV>{I32(8), I32(9), I32(10), I32(7), I32(3), I32(4), I32(6)}));
  // With two entries already counted, a limit of 3 leaves room for one more.
  EXPECT_EQ(Presets(console, 3, zorbel::kOK, 2), (std::vector<CPV>{I32(8)}));

  zorbel::Message archive;
  ASSERT_EQ(console.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.LookupField("eqt_v"), nullptr) << "style 0 is the default";
  // Saves into the same message again. Style 0 wrote no eqt_v, so the style read back below can
  // only come from this save.
  ASSERT_EQ(words.SaveToArchive(archive), zorbel::kOK);
  EQTypeDisplayNormalizer back(0);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetStyle(), 2);
  EXPECT_EQ(back.CalculateChecksum(), words.CalculateChecksum());
}

TEST(AudioDisplayNormalizerTest, PreampGainAndAnalogScaleShowWholeNumbersWithTheirUnit) {
  const PreampGainDisplayNormalizer preamp("dBu");
  // Values are shown rounded, 44.6 as 45, and typed ones are held between 10 and 65. Empty text
  // gives the low end, 10, whereas text without a number, such as "none", gives Unset. A typed
  // unit after the number is accepted.
  ExpectConversions(preamp, {
                                N(F(45.0f), S("45dBu")),
                                N(F(44.6f), S("45dBu")),
                                N(S("45"), S("N/A")),
                                D("70", F(65.0f)),
                                D("5", F(10.0f)),
                                D(" 32dBu ", F(32.0f)),
                                D("none", Unset()),
                                D("N/A", Unset()),
                                D("", F(10.0f)),
                            });
  ExpectConversions(PreampGainDisplayNormalizer(""), {N(F(45.0f), S("45"))});
  const AnalogScaleDisplayNormalizer scale("dB");
  // Only two results are possible, 16 and 26, and the switch lies between 19 and 20 instead of at
  // the midpoint 21.
  ExpectConversions(scale, {N(F(16.0f), S("16dB")), N(B(true), S("N/A")), D("+24", F(26.0f)), D("19", F(16.0f)),
                            D("20", F(26.0f)), D("", F(16.0f)), D("n/a", Unset())});
  EXPECT_EQ(preamp.TypeCode(), uint32_t(NORMALIZER_TYPE_PREAMP_GAIN));
  EXPECT_EQ(scale.TypeCode(), uint32_t(NORMALIZER_TYPE_ANALOG_SCALE));

  ExpectKeyPresses(preamp, {{"4", ".", zorbel::kOK, "4"}, {"4", "-", zorbel::kUnimplemented, "4"}});
  // The scale accepts "-" and drops it, where the preamp answers kUnimplemented.
  ExpectKeyPresses(
      scale, {{"2", "-", zorbel::kOK, "2"}, {"2", ".", zorbel::kOK, "2"}, {"2", "x", zorbel::kUnimplemented, "2"}});
  EXPECT_TRUE(Presets(preamp, 5, zorbel::kUnimplemented).empty());
}

TEST(AudioDisplayNormalizerTest, SuffixIsTheNormalizersOwnCopy) {
  // The caller's text is gone (overwritten, then freed) before the normalizer is used.
  char* unit = new char[8];
  strcpy(unit, "dBV");
  const PreampGainDisplayNormalizer preamp(unit);
  const AnalogScaleDisplayNormalizer scale(unit);
  // Overwriting before the delete matters: a normalizer that had kept the pointer would show XXX
  // instead of perhaps still finding the old text in freed memory.
  strcpy(unit, "XXX");
  delete[] unit;
  EXPECT_EQ(Text(preamp.Normalize(F(40.0f), kAbsolute)), "40dBV");
  EXPECT_EQ(Text(scale.Normalize(F(26.0f), kAbsolute)), "26dBV");
  // Clone() returns an object the caller owns, and the suffix has to come along with it.
  std::unique_ptr<IControlPointValueNormalizer> clone(preamp.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Text(clone->Normalize(F(40.0f), kAbsolute)), "40dBV");
  // A null suffix is no suffix.
  EXPECT_EQ(Text(PreampGainDisplayNormalizer(nullptr).Normalize(F(40.0f), kAbsolute)), "40");
}

TEST(AudioDisplayNormalizerTest, ANZ5LocationFindsTheNameThatHoldsTheText) {
  const ANZ5LocationDisplayNormalizer location;
  ExpectConversions(location, {
                                  N(I32(0), S("Input Post Source Select")),
                                  N(I32(5), S("Output Post Processing")),
                                  N(I32(6), S("???")),
                                  N(I32(-1), S("???")),
                                  N(F(1.0f), Unset()),
                                  D("post eq", I32(4)),
                                  D("post", I32(0)),
                                  D("OUTPUT PRE DELAY", I32(3)),
                                  D("outputpostm", I32(2)),
                                  D("xyz", I32(-1)),
                                  D("   ", Unset()),
                              });
  EXPECT_EQ(Presets(location, 3), (std::vector<CPV>{I32(0), I32(1), I32(2)}));
  // Location 3 is left out of the presets even when the limit has room, although it can be typed.
  EXPECT_EQ(Presets(location, 9), (std::vector<CPV>{I32(0), I32(1), I32(2), I32(4), I32(5)}));
}
