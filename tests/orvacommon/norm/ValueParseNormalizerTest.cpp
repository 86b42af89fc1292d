// The word and structured-text display normalizers: points, keywords, deck tracks, colours,
// address facts, time-code hints, serial settings, taper types, channel tests, index lists,
// input modes and meter geometries.
#include <gtest/gtest.h>

#include <vector>

#include "NormTestSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/MeterGeometry.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "message/Point.h"
#include "norm/valueparse/AddressInfoStringNormalizer.h"
#include "norm/valueparse/CategoryControlPointValueNormalizer.h"
#include "norm/valueparse/ChannelTestAudioTypeStringNormalizer.h"
#include "norm/valueparse/ChannelTestCategoryStringNormalizer.h"
#include "norm/valueparse/ChannelTestStatusStringNormalizer.h"
#include "norm/valueparse/FRLXTrackStringNormalizer.h"
#include "norm/valueparse/IndexSequenceStringNormalizer.h"
#include "norm/valueparse/InputModeDisplayNormalizer.h"
#include "norm/valueparse/MeterGeometryDisplayNormalizer.h"
#include "norm/valueparse/PointStringNormalizer.h"
#include "norm/valueparse/RGBStringNormalizer.h"
#include "norm/valueparse/SerialSettingsStringNormalizer.h"
#include "norm/valueparse/TaperTypeStringNormalizer.h"
#include "norm/valueparse/TimeCodeHintStringNormalizer.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int16;
using zorbel::int32;
using zorbel::uint32;

namespace {

// Colours travel as signed 32-bit values, so a colour with 0xFF in its top byte becomes negative:
// 0xFFFF0000 is held as -65536. The cast keeps the bit pattern, and expected values have to be
// built the same way to compare equal.
CPV Color(uint32 argb) { return I32(int32(argb)); }
// The token goes through int16 before it is widened, so one with its top bit set is sign-extended:
// 0x8001 would become -32767, not 32769. Dropping the inner cast would change the expected value
// of such tokens.
CPV Token(zorbel::uint16 token) { return I32(int32(int16(token))); }
CPV P(float x, float y) { return CPV(zorbel::Point(x, y)); }

}  // namespace

TEST(ValueParseNormalizerTest, PointsShowAsCoordinatePairs) {
  // False stands for an indeterminate point in both directions, while true has no text. A missing
  // coordinate reads as zero, so "7" gives x 7 and y 0, and a lone comma gives the origin. Empty
  // text is kept apart from that: it gives no value, so it can't be taken for a point at the
  // origin.
  ExpectConversions(PointStringNormalizer(), {
                                                 N(P(0.5f, 2.0f), S("0.5, 2")),
                                                 N(B(false), S("indeterminate")),
                                                 N(B(true), Unset()),
                                                 N(F(1.0f), Unset()),
                                                 D("1.5, -2", P(1.5f, -2.0f)),
                                                 D("7", P(7.0f, 0.0f)),
                                                 D("Indeterminate", B(false)),
                                                 D(" , ", P(0.0f, 0.0f)),
                                                 D("", Unset()),
                                             });
}

TEST(ValueParseNormalizerTest, KeywordTokensShowAsKeywordNames) {
  // Reading ignores case and surrounding spaces. A number that is no keyword token, such as 5, and
  // a word that is no keyword both give no value instead of falling back to some default token.
  ExpectConversions(CategoryControlPointValueNormalizer(), {
                                                               N(Token(CPK_Input), S("Input")),
                                                               N(Token(CPK_MatrixRow), S("MatrixRow")),
                                                               N(I32(5), Unset()),
                                                               N(F(1.0f), Unset()),
                                                               D("input", Token(CPK_Input)),
                                                               D(" Output ", Token(CPK_Output)),
                                                               D("nonsense", Unset()),
                                                           });
}

TEST(ValueParseNormalizerTest, DeckTracksShowOneBasedWithSubTracks) {
  // The low byte holds the zero-based track and the byte above it the sub-track, which is left out
  // of the text when it is zero. In 0x0203 the low 3 shows as 4 and the 2 stays 2, giving "4.2".
  // The value -1 means no track and shows as 0. Reading limits both parts to 63 and drops the
  // sub-track when the track is below one, so "0.5" gives -1. The lowest int32 is tried because
  // taking one from it, to get back to a zero-based track, would overflow.
  ExpectConversions(FRLXTrackStringNormalizer(), {
                                                     N(I32(0), S("1")),
                                                     N(I32(0x0203), S("4.2")),
                                                     N(I32(-1), S("0")),
                                                     N(F(2.0f), S("0")),
                                                     D("4.2", I32(0x0203)),
                                                     D("0", I32(-1)),
                                                     D("0.5", I32(-1)),
                                                     D("99", I32(63)),
                                                     D("1.99", I32(63 << 8)),
                                                     D("-7", I32(-1)),
                                                     D("-2147483648", I32(-1)),
                                                 });
}

TEST(ValueParseNormalizerTest, ColoursShowByNameOrChannels) {
  // Names compare all four bytes, so 0xFFFF0000 is Red but the same channels under a zero top byte
  // show as "255,0,0". Text that is neither a name nor a shade is read as three channels under a
  // top byte of 0xFF. There 300 keeps its low byte, 44 or 0x2C, and a missing channel is 0, which
  // is why "purple" and "darkred" end as black.
  const RGBStringNormalizer rgb;
  // A shade shifts each channel by a fixed amount, keeps it within 0 to 255 and leaves the top
  // byte zero. Light adds 64, a quarter of 255 rounded, so red's 255,0,0 becomes 255,64,64. The
  // "very" forms use 85, a third of 255, so very dark takes the 127,127,255 of blue to 42,42,170.
  // "light gray" is a colour name of its own and keeps its full top byte, so names have to be
  // tried before shades.
  ExpectConversions(rgb, {
                             N(Color(0xFFFF0000), S("Red")),
                             N(Color(0), S("None")),
                             N(Color(0xFF7F7FFF), S("Blue")),
                             N(Color(0x00FF0000), S("255,0,0")),
                             N(Color(0x00FF4040), S("255,64,64")),
                             N(F(1.0f), Unset()),
                             D("red", Color(0xFFFF0000)),
                             D("  RED ", Color(0xFFFF0000)),
                             D("light gray", Color(0xFFC0C0C0)),
                             D("light red", Color(0x00FF4040)),
                             D("very light red", Color(0x00FF5555)),
                             D("very dark Blue", Color(0x002A2AAA)),
                             D("dark black", Color(0)),
                             D("darkred", Color(0xFF000000)),
                             D("12, 300, 7", Color(0xFF0C2C07)),
                             D("rgb 1 2", Color(0xFF010200)),
                             D("purple", Color(0xFF000000)),
                         });
  // Shading black darker leaves all channels zero under a zero top byte, which is the very value
  // of None. The text therefore doesn't come back as Black, unlike the unknown word in the next
  // check, whose top byte is 0xFF.
  EXPECT_EQ(Text(rgb.Normalize(rgb.Denormalize(S("dark black"), kAbsolute), kAbsolute)), "None");
  EXPECT_EQ(Text(rgb.Normalize(rgb.Denormalize(S("purple"), kAbsolute), kAbsolute)), "Black");

  // The result starts with a marker value, so a failed parse that wrote to it would show up in the
  // last of these three checks.
  ControlPointValue result = S("untouched");
  // Both texts fail for different reasons: the first lacks the space that belongs to the prefix,
  // the second has the full prefix but no known colour after it.
  EXPECT_EQ(RGBStringNormalizer::ParseShadedColor("light", "light ", 0.25f, result), zorbel::kBadArgument);
  EXPECT_EQ(RGBStringNormalizer::ParseShadedColor("light mauve", "light ", 0.25f, result), zorbel::kBadArgument);
  EXPECT_EQ(result, S("untouched"));

  // A request for no presets still gives one, None, which also leads the longer lists.
  EXPECT_EQ(Presets(rgb, 0), std::vector<CPV>{Color(0)});
  EXPECT_EQ(Presets(rgb, 3), (std::vector<CPV>{Color(0), Color(0xFFC0C0C0), Color(0xFFFFFFFF)}));
  // The list stops at twenty however many are asked for, and opaque black closes it.
  EXPECT_EQ(Presets(rgb, 100).size(), 20u);
  EXPECT_EQ(Presets(rgb, 100).back(), Color(0xFF000000));
}

TEST(ValueParseNormalizerTest, AddressFactsAndMeterGeometriesShowTheirTextOnly) {
  zorbel::Message facts;
  ASSERT_EQ(GetControlPointAddressInfo(ControlPointAddress(CPK_Input, CPK_Level, 3)).SaveToArchive(facts), zorbel::kOK);
  // The expected text is taken from facts that went through the archive, not from the table entry
  // itself. The normalizer is handed just the message, so anything the archive doesn't carry can't
  // be part of what it shows.
  ControlPointAddressInfo expected;
  ASSERT_EQ(expected.SetFromArchive(facts), zorbel::kOK);
  const zorbel::MessageRef factsRef = zorbel::GetMessageFromPool(facts);
  // An empty reference here would turn the first row below into the same case as the second, which
  // expects no value.
  ASSERT_TRUE(factsRef());

  testsupport::LogLineCatcher::Get().Take();
  // The conversion runs one way. Even the exact text that was shown gives no value when read back,
  // and a value that isn't a filled message has no text.
  ExpectConversions(AddressInfoStringNormalizer(), {
                                                       N(CPV(factsRef), CPV(expected.ToString())),
                                                       N(CPV(zorbel::MessageRef()), Unset()),
                                                       N(S("facts"), Unset()),
                                                       D(CPV(expected.ToString()), Unset()),
                                                   });

  MeterGeometry geometry;
  zorbel::Message geometryArchive;
  ASSERT_EQ(geometry.SaveToArchive(geometryArchive), zorbel::kOK);
  // Unlike the address facts above, a missing message or a value of another type gets a fixed
  // placeholder text here. Reading text gives no value in either case.
  ExpectConversions(MeterGeometryDisplayNormalizer(),
                    {
                        N(CPV(zorbel::GetMessageFromPool(geometryArchive)), CPV(geometry.ToString())),
                        N(CPV(zorbel::MessageRef()), S("(no meter Geometry present)")),
                        N(I32(3), S("(no meter Geometry present)")),
                        D("anything", Unset()),
                    });
}

TEST(ValueParseNormalizerTest, TimeCodeHintsNameRateAndDropFrame) {
  // The low byte chooses the rate, 1 for 29.97 and 2 for 30, and the byte above it the counting, 1
  // for drop and 2 for non-drop. So 0x0202 is "30 non-drop". The space after the rate stays even
  // when no counting word follows, as in "30 ", while without a rate the whole text is empty.
  // Since "non-drop" also contains "drop", reading has to tell the two apart and not merely search
  // for the shorter word.
  ExpectConversions(TimeCodeHintStringNormalizer(), {
                                                        N(I32(0x0101), S("29.97 drop")),
                                                        N(I32(0x0202), S("30 non-drop")),
                                                        N(I32(0x0002), S("30 ")),
                                                        N(I32(0x0300), S("")),
                                                        N(I32(0), S("")),
                                                        N(F(1.0f), Unset()),
                                                        D("30 non-drop", I32(0x0202)),
                                                        D("29.97 DROP", I32(0x0101)),
                                                        D("", I32(0)),
                                                    });
}

TEST(ValueParseNormalizerTest, SerialSettingsBecomeCanonical) {
  // Showing writes the flow control as a word and puts spaces after the commas; reading gives the
  // compact form with one letter. Parts that are absent fall back to 8N1 and H. Parts out of range
  // move to a supported value: 6 data bits become 7, 9 become 8, and 3 stop bits become 2. Rates
  // do the same, from 1200 at the low end to 230400 at the top, and the twenty-digit rate, too
  // large even for 64 bits, must land on the top one and not wrap.
  ExpectConversions(SerialSettingsStringNormalizer(), {
                                                          N(S("38400,8N1,N"), S("38400, 8N1, None")),
                                                          N(S("38400,8N1,H"), S("38400, 8N1, Hardware")),
                                                          N(S("9600,7e2,s"), S("9600, 7E2, Software")),
                                                          N(S(""), S("")),
                                                          N(I32(1), S("")),
                                                          D("100000", S("115200,8N1,H")),
                                                          D("1800,8N1", S("1200,8N1,H")),
                                                          D("9600,9X3,q", S("9600,8N2,H")),
                                                          D("9600,6", S("9600,7N1,H")),
                                                          D("9600,,N", S("9600,8N1,N")),
                                                          D("-5", S("1200,8N1,H")),
                                                          D("99999999999999999999", S("230400,8N1,H")),
                                                          D("38400, 8N1, None", S("38400,8N1,N")),
                                                      });
  // The helper takes uncorrected text too: 115000 moves to 115200, the missing parts are filled
  // in, and the flag set to true selects the spaced form with the flow control as a word.
  EXPECT_EQ(CanonicalSerialSettingsString("115000", true), "115200, 8N1, Hardware");
}

TEST(ValueParseNormalizerTest, TaperTypesAndChannelTestWords) {
  const TaperTypeStringNormalizer taper;
  ExpectConversions(taper, {N(I32(0), S("Default")), N(I32(1), S("Alternate")), N(I32(2), S("???")),
                            N(F(0.0f), Unset()), D("alt", I32(1)), D("DEFAULT", I32(0)), D("other", Unset())});
  // Both taper types come back even for a request of zero, so the count passed in is no upper
  // limit here.
  EXPECT_EQ(Presets(taper, 0), (std::vector<CPV>{I32(0), I32(1)}));

  const ChannelTestAudioTypeStringNormalizer audio;
  // Several names share the word Pink, so the word beside it has to decide: with voice it is 1,
  // with noise 2 and with pulse 4. Spacing, case and the plus sign don't matter, and "sweep" alone
  // is enough for 3.
  ExpectConversions(audio, {
                               N(I32(1), S("Voice+Pink")),
                               N(I32(4), S("Pink Pulse")),
                               N(I32(5), S("???")),
                               D("Voice + Pink", I32(1)),
                               D("voice pink", I32(1)),
                               D("Log Sweep", I32(3)),
                               D("sweep", I32(3)),
                               D("pink pulse", I32(4)),
                               D("Pink Noise", I32(2)),
                               D("Voice", I32(0)),
                               D("8", I32(2)),
                               D("none", Unset()),
                           });
  EXPECT_EQ(Presets(audio, 3), (std::vector<CPV>{I32(0), I32(1), I32(2)}));
  EXPECT_EQ(Presets(audio, 9).size(), 5u);

  const ChannelTestStatusStringNormalizer status;
  // Reading accepts other forms of the words than the ones shown: "Playing" gives 2, which shows
  // as "Start". An unknown number shows as question marks, but an unknown or empty word gives no
  // value, so it can't start or stop a test by accident.
  ExpectConversions(status,
                    {N(I32(2), S("Start")), N(I32(7), S("???")), N(F(1.0f), Unset()), D("Playing", I32(2)),
                     D("STOPPED", I32(0)), D("paused", I32(1)), D("loop", I32(3)), D("", Unset()), D("run", Unset())});
  EXPECT_EQ(Presets(status, 9).size(), 4u);

  const ChannelTestCategoryStringNormalizer category;
  // Being a keyword isn't enough: Level is one, yet it is no test category, so it shows as "None"
  // and reads as 0. Only the category word of "MatrixRow 3" counts; the number after it is
  // dropped.
  ExpectConversions(category, {
                                  N(Token(CPK_Input), S("Input")),
                                  N(Token(CPK_Bus), S("Bus")),
                                  N(Token(CPK_Level), S("None")),
                                  N(F(1.0f), Unset()),
                                  D("Output", Token(CPK_Output)),
                                  D("MatrixRow 3", Token(CPK_MatrixRow)),
                                  D("Level", I32(0)),
                                  D("!!", I32(0)),
                              });
  // A request for one preset still brings these three, in this order.
  EXPECT_EQ(Presets(category, 1), (std::vector<CPV>{Token(CPK_MatrixRow), Token(CPK_Input), Token(CPK_Output)}));
}

TEST(ValueParseNormalizerTest, IndexListsKeepTheirCompactForm) {
  const IndexSequenceStringNormalizer sequence;
  // Lists are rewritten as runs joined by commas, and a descending run such as "5-3" is kept as it
  // stands. The limit counts entries with their repeats: 16384 + 16383 + 1 makes 32768, which
  // still passes, while 32768 + 1 makes 32769 and gives no value. That differs from a value that
  // isn't text, which shows as an empty list.
  ExpectConversions(sequence, {
                                  N(S("3 4 5"), S("3-5")),
                                  D("3 4 5", S("3-5")),
                                  D("[1:4 7]", S("1-4,7")),
                                  D("5-3", S("5-3")),
                                  D("", S("")),
                                  N(I32(4), S("")),
                                  // Every channel once, the largest list a system sends.
                                  N(S("1-16384,16385-32767,7"), S("1-32767,7")),
                                  // More than any channel list holds: nothing to show.
                                  N(S("1-32768,1"), Unset()),
                                  D("1-32767,1-32767", Unset()),
                              });
}

TEST(ValueParseNormalizerTest, InputModesShowByNameAndReadByBeginning) {
  const InputModeDisplayNormalizer modes;
  // The single letter "a" begins both Analog and AVB, and the lower mode, 1, wins. Text that
  // matches no mode, even if it is just spaces, reads as mode 0, whereas empty text gives no
  // value.
  ExpectConversions(modes, {
                               N(I32(1), S("Analog")),
                               N(I32(4), S("AVB")),
                               N(I32(9), S("???")),
                               N(F(1.0f), Unset()),
                               D("a", I32(1)),
                               D("aes3r", I32(3)),
                               D("xyz", I32(0)),
                               D("  ", I32(0)),
                               D("", Unset()),
                           });
  EXPECT_EQ(Presets(modes, 2), (std::vector<CPV>{I32(0), I32(1)}));
  EXPECT_EQ(Presets(modes, 10).size(), 5u);
}
