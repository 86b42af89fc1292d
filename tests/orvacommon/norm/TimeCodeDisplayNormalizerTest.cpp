// The time-code display normalizers: nanosecond times in each time-code format, packed MIDI time
// codes and frame counts; texts both ways, typing and archives.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "NormTestSupport.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/MTCCountDisplayNormalizer.h"
#include "norm/display/MTCDisplayNormalizer.h"
#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"
#include "support/LogLineCatcher.h"
#include "util/TimeCodeUtilityFunctions.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

// The fraction was picked to be easy to check: half a second is 15 frames at 30 fps and 12 frames
// at 24 fps.
constexpr int64 kOneAndAHalfSeconds = 1500000000;

// The MTC normalizer takes packed codes as int32 values, hence the cast of the packed word. Each
// argument is narrowed to 8 bits, so fields must stay below 256.
CPV Packed(uint32 format, uint32 h, uint32 m, uint32 s, uint32 f, uint32 flags) {
  return I32(int32(PackTimeCode(zorbel::uint8(format), zorbel::uint8(h), zorbel::uint8(m), zorbel::uint8(s),
                                zorbel::uint8(f), zorbel::uint8(flags))));
}

}  // namespace

// The last field is frames with hundredths, and further digits are cut off, not rounded: 1.5 s at
// 29.97 fps is 44.955 frames, so one second of 30 and 14.95. Drop-frame formats use semicolons.
// The samples format counts 96000 per second, so half a second shows as 48000. INT64_MIN is
// 9223372036.85 s, which gives 2562047 hours, 47 minutes, 16 seconds and 25 frames; its magnitude
// does not fit in int64, so a plain negation would overflow.
TEST(TimeCodeDisplayNormalizerTest, NanosecondTimesShowInEveryFormat) {
  struct Case {
    uint32 format;
    int64 time;
    const char* text;
  };
  const Case cases[] = {
      {TIME_CODE_FORMAT_30FPS, kOneAndAHalfSeconds, "00:00:01:15.00"},
      {TIME_CODE_FORMAT_30FPS, -kOneAndAHalfSeconds, "-00:00:01:15.00"},
      {TIME_CODE_FORMAT_2997_DROP_FRAME, kOneAndAHalfSeconds, "00;00;01;14.95"},
      {TIME_CODE_FORMAT_30_DROP_FRAME, 0, "00;00;00;00.00"},
      {TIME_CODE_FORMAT_24FPS, 3600000000000, "01:00:00:00.00"},
      {TIME_CODE_FORMAT_NANOS, kOneAndAHalfSeconds, "00:00:01.500000000"},
      {TIME_CODE_FORMAT_SAMPLES, kOneAndAHalfSeconds, "00:00:01.48000"},
      {TIME_CODE_FORMAT_INVALID, kOneAndAHalfSeconds, "00:00:00.00000"},
      {TIME_CODE_FORMAT_30FPS, INT64_MAX, ""},  // no time
  };
  for (const Case& c : cases) {
    const NanosecondSMPTEDisplayNormalizer n(c.format);
    EXPECT_EQ(Text(n.Normalize(I64(c.time), kAbsolute)), c.text) << "format " << c.format << ", " << c.time;
  }
  // The most negative time has a magnitude too.
  EXPECT_EQ(
      Text(NanosecondSMPTEDisplayNormalizer().Normalize(I64(INT64_MIN), kAbsolute)).rfind("-2562047:47:16:25.", 0), 0u);
  const NanosecondSMPTEDisplayNormalizer thirty;
  EXPECT_EQ(thirty.GetFormat(), uint32(TIME_CODE_FORMAT_30FPS));
  // The default key is 30 and does not follow the format; the archive test finds the same key with
  // format 6.
  EXPECT_EQ(thirty.GetKey(), 30);
  ExpectConversions(thirty, {N(I32(5), S("")), N(F(1.0f), S(""))});
}

// Without a frame part, fields count from the right as seconds, minutes and hours, so "1:02" is 62
// s. With a fraction the last field is frames, so "01:15.00" is one second and 15 frames. A minus
// sign in front of any field makes the whole time negative. A rate in parentheses replaces the
// normalizer's own format, the last one winning, and an unknown one gives 0. Input that is no
// string also gives an int64 0, not the unset value.
TEST(TimeCodeDisplayNormalizerTest, NanosecondTimesReadBackFromTypedTimeCodes) {
  const NanosecondSMPTEDisplayNormalizer thirty;
  ExpectConversions(thirty, {
                                D("00:00:01:15.00", I64(kOneAndAHalfSeconds)),
                                D("1:02", I64(62000000000)),
                                D("5", I64(5000000000)),
                                D("1 2 3", I64(3723000000000)),
                                D("01:15.00", I64(kOneAndAHalfSeconds)),
                                D("-00:00:01:15.00", I64(-kOneAndAHalfSeconds)),
                                D("00:00:-01:15", I64(-kOneAndAHalfSeconds)),
                                D("(24fps) 00:00:01:12", I64(kOneAndAHalfSeconds)),
                                D("(Nanos)(24fps) 00:00:01:12", I64(kOneAndAHalfSeconds)),
                                D("(xyz) 00:00:01:12", I64(0)),
                                D("", I64(0)),
                                D(I32(7), I64(0)),
                            });
  // Hours are limited, and a time beyond 64 bits saturates instead of wrapping to a negative one.
  const NanosecondSMPTEDisplayNormalizer nanos(TIME_CODE_FORMAT_NANOS);
  // 99999999 hours are about 3.6e20 ns, far above the int64 maximum of about 9.2e18. The negative
  // side stops at -INT64_MAX, the mirror of the positive limit, not at INT64_MIN.
  ExpectConversions(nanos, {D("00:00:01.500000000", I64(kOneAndAHalfSeconds)), D("99999999:00:00.0", I64(INT64_MAX)),
                            D("-99999999:00:00.0", I64(-INT64_MAX))});

  // The first frame after a dropped pair reads back to the time that shows it.
  for (uint32 format : {TIME_CODE_FORMAT_30_DROP_FRAME, TIME_CODE_FORMAT_2997_DROP_FRAME}) {
    const NanosecondSMPTEDisplayNormalizer n(format);
    // Drop-frame counting skips frame labels 00 and 01 at the start of each minute except every
    // tenth, so 00;01;00;02 directly follows 00;00;59;29, while 00;10;00;00 exists.
    for (const char* text : {"00;01;00;02.00", "00;10;00;00.00", "01;23;45;10.50"}) {
      // Since display cuts digits off, a time read even slightly too early would show the previous
      // hundredth of a frame. The trip back to the same text therefore checks the rounding in
      // Denormalize.
      EXPECT_EQ(Text(n.Normalize(n.Denormalize(S(text), kAbsolute), kAbsolute)), text) << "format " << format;
    }
  }
}

TEST(TimeCodeDisplayNormalizerTest, AFormatBeyondTheTableShowsAsInvalidWithoutComplaint) {
  testsupport::LogLineCatcher& catcher = testsupport::LogLineCatcher::Get();
  // Taking the lines here discards what was logged earlier, so the check at the end sees only
  // output from this normalizer.
  catcher.Take();
  const NanosecondSMPTEDisplayNormalizer n(12);
  EXPECT_EQ(Text(n.Normalize(I64(kOneAndAHalfSeconds), kAbsolute)), "00:00:00.00000");
  // Reading in an unknown format gives time 0, matching the zeros it shows.
  EXPECT_EQ(n.Denormalize(S("00:00:01:15.00"), kAbsolute), I64(0));
  EXPECT_TRUE(catcher.Take().empty());
}

// An accepted key is appended to the text. Digits, colon, semicolon and space are taken as they
// come, but a point only if the text has none yet. A refused key, the empty one included, returns
// kError and leaves the text alone.
TEST(TimeCodeDisplayNormalizerTest, NanosecondTypingAcceptsTimeCodeCharacters) {
  ExpectKeyPresses(NanosecondSMPTEDisplayNormalizer(), {
                                                           {"01:0", "2", zorbel::kOK, "01:02"},
                                                           {"01:02", ":", zorbel::kOK, "01:02:"},
                                                           {"01", ";", zorbel::kOK, "01;"},
                                                           {"01", " ", zorbel::kOK, "01 "},
                                                           {"01:02", ".", zorbel::kOK, "01:02."},
                                                           {"01:02.5", ".", zorbel::kError, "01:02.5"},
                                                           {"01:0", "a", zorbel::kError, "01:0"},
                                                           {"01:0", "", zorbel::kError, "01:0"},
                                                       });
}

// Format 6 is written under "ssm_f" and is part of the checksum, while 30 fps is the default and
// leaves no field.
TEST(TimeCodeDisplayNormalizerTest, NanosecondArchiveHoldsTheFormatUnlessItIsThirtyFps) {
  zorbel::Message archive;
  ASSERT_EQ(NanosecondSMPTEDisplayNormalizer(6).SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), uint32(NORMALIZER_TYPE_NANOSECOND_SMPTE_DISPLAY));
  int32 format = 0, key = 0;
  EXPECT_EQ(archive.FindInt32("ssm_f", format), zorbel::kOK);
  EXPECT_EQ(format, 6);
  EXPECT_EQ(archive.FindInt32("_dtk", key), zorbel::kOK);
  EXPECT_EQ(key, 30);
  NanosecondSMPTEDisplayNormalizer back;
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.GetFormat(), 6u);
  EXPECT_EQ(back.CalculateChecksum(), NanosecondSMPTEDisplayNormalizer(6).CalculateChecksum());

  zorbel::Message thirty;
  ASSERT_EQ(NanosecondSMPTEDisplayNormalizer().SaveToArchive(thirty), zorbel::kOK);
  EXPECT_EQ(thirty.LookupField("ssm_f"), nullptr);
  // The receiver still has format 6 from the first restore, so a missing field must actively set
  // it back to 30 fps.
  ASSERT_EQ(back.SetFromArchive(thirty), zorbel::kOK);
  EXPECT_EQ(back.GetFormat(), uint32(TIME_CODE_FORMAT_30FPS));
}

// The first constructor flag shows the time, the second the rate, which gets parentheses only when
// it follows a time. The semicolon flag changes the separators between hours, minutes and seconds
// but not the point before the frames. The invalid format hides the digits behind "N/A", whereas
// an unknown format number such as 20 keeps them and only names the rate "Unknown".
TEST(TimeCodeDisplayNormalizerTest, MTCShowsTimeAndFormatAsItsFlagsSay) {
  const CPV code = Packed(TIME_CODE_FORMAT_30FPS, 1, 2, 3, 4, 0);
  ExpectConversions(
      MTCDisplayNormalizer(true, true),
      {
          N(code, S("01:02:03.04 (30fps)")),
          N(Packed(TIME_CODE_FORMAT_30FPS, 1, 2, 3, 4, TIME_CODE_FLAG_SEMICOLON_SEPARATORS), S("01;02;03.04 (30fps)")),
          N(Packed(TIME_CODE_FORMAT_2997_DROP_FRAME, 0, 0, 0, 0, 0), S("00:00:00.00 (29.97DF)")),
          N(Packed(TIME_CODE_FORMAT_INVALID, 1, 2, 3, 4, 0), S("N/A")),
          N(Packed(20, 1, 2, 3, 4, 0), S("01:02:03.04 (Unknown)")),
          N(F(1.0f), S("N/A")),
      });
  ExpectConversions(MTCDisplayNormalizer(true, false), {N(code, S("01:02:03.04"))});
  ExpectConversions(MTCDisplayNormalizer(false, true), {N(code, S("30fps"))});
  // With both flags off a valid code gives the empty text, yet a value of the wrong type is still
  // reported as "N/A".
  ExpectConversions(MTCDisplayNormalizer(false, false), {N(code, S("")), N(F(1.0f), S("N/A"))});
}

// A missing or unknown rate such as 60fps falls back to 30 fps, and "drop" without a rate does not
// select a drop-frame format. Fields too large are cut to their maximum: "25:70:99.45" becomes
// 23:59:59 and frame 29. Semicolons in the text set the separator flag in the code. Two fields are
// minutes and seconds. The time has to come before the rate, so "fps 1:2:3" reads as all zeros.
TEST(TimeCodeDisplayNormalizerTest, MTCReadsTypedCodesWithTheirRate) {
  ExpectConversions(
      MTCDisplayNormalizer(true, true),
      {
          D("01:02:03.04 (30fps)", Packed(TIME_CODE_FORMAT_30FPS, 1, 2, 3, 4, 0)),
          D("01:02:03:04 24fps", Packed(TIME_CODE_FORMAT_24FPS, 1, 2, 3, 4, 0)),
          D("1:2:3:4 25FPS", Packed(TIME_CODE_FORMAT_25FPS, 1, 2, 3, 4, 0)),
          D("00:00:01.05 29.97fps drop frame", Packed(TIME_CODE_FORMAT_2997_DROP_FRAME, 0, 0, 1, 5, 0)),
          D("00:00:01.05 29.97fps", Packed(TIME_CODE_FORMAT_2997, 0, 0, 1, 5, 0)),
          D("00:00:01 30fps drop frame", Packed(TIME_CODE_FORMAT_30_DROP_FRAME, 0, 0, 1, 0, 0)),
          D("00:00:01 60fps", Packed(TIME_CODE_FORMAT_30FPS, 0, 0, 1, 0, 0)),
          D("25:70:99.45", Packed(TIME_CODE_FORMAT_30FPS, 23, 59, 59, 29, 0)),
          D("-1:-2:-3:-4", Packed(TIME_CODE_FORMAT_30FPS, 0, 0, 0, 29, 0)),
          D("00;00;10 drop", Packed(TIME_CODE_FORMAT_30FPS, 0, 0, 10, 0, TIME_CODE_FLAG_SEMICOLON_SEPARATORS)),
          D("2:3", Packed(TIME_CODE_FORMAT_30FPS, 0, 2, 3, 0, 0)),
          D("fps 1:2:3", Packed(TIME_CODE_FORMAT_30FPS, 0, 0, 0, 0, 0)),
          D(I32(5), Unset()),
      });
}

TEST(TimeCodeDisplayNormalizerTest, MTCArchivesBothFlags) {
  zorbel::Message archive;
  ASSERT_EQ(MTCDisplayNormalizer(false, true).SaveToArchive(archive), zorbel::kOK);
  // Both variables start opposite to the stored values, so the later checks cannot pass by
  // accident.
  bool showTime = true, showFormat = false;
  // Both flags share one field name and are told apart by position alone: item 0 is the time, item
  // 1 the rate.
  EXPECT_EQ(archive.FindBool("sdn_b", 0, showTime), zorbel::kOK);
  EXPECT_EQ(archive.FindBool("sdn_b", 1, showFormat), zorbel::kOK);
  EXPECT_FALSE(showTime);
  EXPECT_TRUE(showFormat);
  MTCDisplayNormalizer back(true, false);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_FALSE(back.ShowsTime());
  EXPECT_TRUE(back.ShowsFormat());
  EXPECT_EQ(back.CalculateChecksum(), MTCDisplayNormalizer(false, true).CalculateChecksum());

  // Missing items read as true.
  ASSERT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_MTC_DISPLAY)), zorbel::kOK);
  EXPECT_TRUE(back.ShowsTime() && back.ShowsFormat());
  // The frame-count class has its own type code, so its archives are refused here although both
  // classes show similar texts.
  EXPECT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_MTC_COUNT_DISPLAY)), zorbel::kTypeMismatch);
}

// The raw value is a plain count at 30 frames per second, with no rate or flags in it. Shown hours
// are not limited: INT32_MIN is 2147483648 frames, or 71582788 s and 8 frames, which gives
// 19884:06:28.08, and its magnitude needs more than an int32. Typed fields are limited to
// 23:59:59.29, or 2591999 frames, so a count of a day or more does not come back from its own
// text.
TEST(TimeCodeDisplayNormalizerTest, FrameCountsShowAsClockTimes) {
  // This is 3723 seconds times 30 plus 4, or 111694 frames.
  const int32 count = ((1 * 60 + 2) * 60 + 3) * 30 + 4;
  ExpectConversions(MTCCountDisplayNormalizer(), {
                                                     N(I32(count), S("01:02:03.04")),
                                                     N(I32(-30), S("-00:00:01.00")),
                                                     N(I32(0), S("00:00:00.00")),
                                                     N(I32(INT32_MIN), S("-19884:06:28.08")),
                                                     N(F(1.0f), S("N/A")),
                                                     D("-00:00:01.00", I32(-30)),
                                                     D("1:2:3:4", I32(count)),
                                                     D("01:02:03.04", I32(count)),
                                                     D("99:99:99.99", I32(((23 * 60 + 59) * 60 + 59) * 30 + 29)),
                                                     D(I32(5), Unset()),
                                                 });
}
