// Time codes: names and rates of the formats, pack and unpack, and the conversions between
// nanoseconds and time-code fields (drop frame, the slowed 29.97 clock, times near 64 bits).
#include <gtest/gtest.h>

#include <string>

#include "util/TimeCodeUtilityFunctions.h"
#include "zorbel/message/LogCapture.h"

using namespace orvacommon;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

// Checks format names and rates, the packed 32-bit form, and the conversions between nanoseconds
// and time-code fields. The fields of one time are kept together so that a result can be compared
// and printed whole. Conversions are checked against worked values, and then, for times up to the
// largest 64-bit number, against a second calculation done in 128 bits. Formats are plain numbers
// from 0 to 8, and the name and rate tables are indexed by them.
struct Fields {
  uint32 hours, minutes, seconds, frames, hundredths;
  bool operator==(const Fields& o) const {
    return hours == o.hours && minutes == o.minutes && seconds == o.seconds && frames == o.frames &&
           hundredths == o.hundredths;
  }
};

// Lets the test library print readable fields when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << f.hours << ":" << f.minutes << ":" << f.seconds << " frame " << f.frames << " ." << f.hundredths;
}

Fields ToTimeCode(uint64 nanos, uint32 format) {
  Fields f;
  NanosecondsToTimeCode(nanos, format, f.hours, f.minutes, f.seconds, f.frames, f.hundredths);
  return f;
}

uint64 ToNanos(uint32 format, const Fields& f) {
  return TimeCodeToNanoseconds(format, f.hours, f.minutes, f.seconds, f.frames, f.hundredths);
}

// The conversion written out plainly in 128-bit arithmetic, where nothing can overflow: the
// 64-bit implementation must agree with it for every time.
Fields ReferenceTimeCode(uint64 nanos, uint32 format) {
  typedef unsigned __int128 u128;
  // Formats 5 and 6 run on a clock slowed to 999/1000, so 60 s of real time counts as 59.94 s.
  const u128 t = (format == 5 || format == 6) ? u128(nanos) * 999 / 1000 : u128(nanos);
  const u128 fps = GetNominalFPS(format);
  // Three frame lengths in nanoseconds. One frame at 30 fps is not a whole number of nanoseconds,
  // but three are exactly 100000000, so times are multiplied by 3 instead of rounding the frame.
  const u128 p = 3000000000u / fps;
  u128 q = 3 * t / p;
  // Nanoseconds left over after the last whole frame. For 1.5 s at 25 fps, q is 37 and 20000000 ns
  // remain, half a frame.
  const u128 rns = (3 * t % p) / 3;
  u128 k = 0, hundredths = 0;
  if (format >= 3) {
    // A frame is p / 3, so p / 600 is half a hundredth of it, and adding that rounds to the
    // nearest hundredth. Rounding up to 100 carries one frame through k.
    hundredths = (p / 600 + rns) * 100 / (p / 3);
    if (hundredths >= 100) {
      hundredths -= 100;
      k = 1;
    }
  }
  if (format == 6 || format == 8) {
    // Signed on purpose, since d is negative for the first frames: q = 0 gives -2, and the
    // divisions below then yield 0 instead of a huge number.
    const int64 d = int64(q) + int64(k) - (2 * (int64(q) / 17980) + 2);
    // Skips two frame numbers at each minute except every tenth. At 30 fps, 60 s is q = 1800, d =
    // 1798, so q becomes 1802, read as 0:01:00 frame 2; 600 s is 18000, d = 17996, which adds 2 *
    // (10 - 1) = 18.
    q = u128(int64(q) + 2 * (d / 1798 - d / 17980));
  }
  const u128 s = q / fps;
  u128 frames = k + q % fps;
  // Samples have no hundredths, so the remainder rounds the sample count instead: half of 10416 ns
  // or more counts as one more.
  if (format == 2 && rns >= (1000000000u / fps) / 2) frames++;
  u128 c = 0;
  // The comma keeps both assignments under the if. The carry may run on through seconds and
  // minutes into hours, which are not wrapped at 24.
  if (frames >= fps) frames -= fps, c = 1;
  u128 sec = s % 60 + c;
  c = 0;
  if (sec >= 60) sec -= 60, c = 1;
  u128 min = (s / 60) % 60 + c;
  c = 0;
  if (min >= 60) min -= 60, c = 1;
  return Fields{uint32(s / 3600 + c), uint32(min), uint32(sec), uint32(frames), uint32(hundredths)};
}

}  // namespace

TEST(TimeCodeUtilityFunctionsTest, NamesRatesAndParsing) {
  const char* const longNames[] = {"Invalid",          "Nanos", "Samples",         "24fps", "25fps", "29.97",
                                   "29.97 drop frame", "30fps", "30fps drop frame"};
  const char* const shortNames[] = {"Invalid", "Nanos",   "Samples", "24fps", "25fps",
                                    "29.97",   "29.97DF", "30fps",   "30DF"};
  // The nominal rate is a whole number, so the 29.97 formats count 30 frames to the second.
  const uint32 rates[] = {1, 1000000000, 96000, 24, 25, 30, 30, 30, 30};
  for (uint32 f = 0; f < NUM_TIME_CODE_FORMATS; f++) {
    EXPECT_STREQ(GetTimeCodeFormatName(f, false), longNames[f]);
    EXPECT_STREQ(GetTimeCodeFormatName(f, true), shortNames[f]);
    EXPECT_EQ(GetNominalFPS(f), rates[f]);
  }
  EXPECT_STREQ(GetTimeCodeFormatName(12, true), "Unknown");

  struct Case {
    const char* text;
    uint32 format;
  };
  // A whole name wins: "29.97" is format 5 although it also begins the names of 6. Otherwise the
  // start of a name is enough and the highest format wins, so "30" and the empty text both give 8.
  // Case is ignored, and text longer than a name does not match.
  const Case cases[] = {{"30fps drop frame", 8},
                        {"29.97df", 6},
                        {"29.97", 5},
                        {"30", 8},
                        {"", 8},
                        {"xyz", 0},
                        {"SAMPLES", 2},
                        {"24", 3},
                        {"nan", 1},
                        {"invalid", 0},
                        {"30fps drop frames", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTimeCodeFormatName(c.text), c.format);
  }
}

TEST(TimeCodeUtilityFunctionsTest, BadFormatIsReportedAndSurvived) {
  testsupport::LogCapture capture;
  // One past the last format, 8. The call must return a rate that can still be divided by.
  EXPECT_EQ(GetNominalFPS(9), 1u);
  const std::vector<std::string>& lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // Finding the text at position 0 means the line starts with it; what stands between the two
  // checked parts is left open.
  EXPECT_EQ(lines[0].rfind("ASSERTION FAILED: (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(") Bad format to GetNominalFPS!\n"), std::string::npos) << lines[0];
}

TEST(TimeCodeUtilityFunctionsTest, PackAndUnpack) {
  const uint32 packed = PackTimeCode(7, 1, 2, 3, 4, 0);
  // From the top: 7 bits of hours, 6 of minutes, 6 of seconds, 5 of frames, 5 of format and 3 of
  // flags.
  EXPECT_EQ(packed, (1u << 25) | (2u << 19) | (3u << 13) | (4u << 8) | (7u << 3));
  // Starts as true so that the false expected below must have been written by the call.
  bool dropFrame = true;
  EXPECT_EQ(PackedTimeCodeToFrameCount(packed, &dropFrame), ((1 * 60 + 2) * 60 + 3) * 30 + 4);
  EXPECT_FALSE(dropFrame);
  // The flag is only reported; the count stays 3723 * 30 + 4 = 111694, with no frame numbers
  // skipped.
  EXPECT_EQ(PackedTimeCodeToFrameCount(packed | TIME_CODE_FLAG_DROP_FRAME, &dropFrame),
            ((1 * 60 + 2) * 60 + 3) * 30 + 4);
  EXPECT_TRUE(dropFrame);
  EXPECT_EQ(PackedTimeCodeToFrameCount(packed), ((1 * 60 + 2) * 60 + 3) * 30 + 4);

  uint8 format, hours, minutes, seconds, frames, flags;
  UnpackTimeCode(PackTimeCode(8, 127, 59, 59, 29, 7), format, hours, minutes, seconds, frames, flags);
  // As ints the bytes are printed as numbers, not characters, on a failure.
  EXPECT_EQ((std::vector<int>{format, hours, minutes, seconds, frames, flags}),
            (std::vector<int>{8, 127, 59, 59, 29, 7}));
  EXPECT_EQ(PackTimeCode(0, 255, 0, 0, 0, 0), 0xFE000000u);  // hours wider than 7 bits fall off the top
}

TEST(TimeCodeUtilityFunctionsTest, NanosecondsToTimeCodeAndBack) {
  struct Case {
    const char* name;
    uint64 nanos;
    uint32 format;
    Fields fields;
    bool exactBack;
  };
  // For 61 s at 29.97 drop frame, the slowed clock gives 60.939 s, or 1828.17 frames; two skipped
  // numbers make it 1830, which is 1 min 1 s frame 0 and 17 hundredths.
  const Case cases[] = {
      {"1.5 s 24fps", 1500000000, 3, {0, 0, 1, 12, 0}, true},
      {"1.5 s 25fps", 1500000000, 4, {0, 0, 1, 12, 50}, true},
      {"1.5 s 30fps", 1500000000, 7, {0, 0, 1, 15, 0}, true},
      {"1.5 s Samples", 1500000000, 2, {0, 0, 1, 48000, 0}, true},
      {"1.5 s Nanos", 1500000000, 1, {0, 0, 1, 500000000, 0}, true},
      {"1.5 s 29.97", 1500000000, 5, {0, 0, 1, 14, 95}, false},
      {"60 s 29.97DF", 60000000000, 6, {0, 0, 59, 28, 20}, false},
      {"61 s 29.97DF", 61000000000, 6, {0, 1, 1, 0, 17}, false},
      {"600 s 29.97DF", 600000000000, 6, {0, 10, 0, 0, 0}, false},
      {"60 s 30DF", 60000000000, 8, {0, 1, 0, 2, 0}, true},
      {"600 s 30DF", 600000000000, 8, {0, 10, 0, 18, 0}, true},
      {"25 h Nanos", 90000000000007, 1, {25, 0, 0, 7, 0}, true},
      {"format 0", 1500000000, 0, {0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToTimeCode(c.nanos, c.format), c.fields);
    const uint64 back = ToNanos(c.format, c.fields);
    if (c.exactBack) {
      EXPECT_EQ(back, c.nanos);
    } else if (c.format != 0) {
      // The allowance is added on either side rather than subtracted, as unsigned values would
      // wrap below zero.
      EXPECT_LE(back, c.nanos + 1000000);  // within a millisecond
      EXPECT_GE(back + 1000000, c.nanos);
    }
  }
  // 29.97 comes back a little short.
  EXPECT_LT(ToNanos(5, ToTimeCode(1500000000, 5)), 1500000000u);
  EXPECT_EQ(TimeCodeToNanoseconds(0, 1, 2, 3, 4, 5), 0u);
}

TEST(TimeCodeUtilityFunctionsTest, EveryTimeConvertsWithoutOverflow) {
  // Chosen around overflow: 18446744073709551 is the 64-bit maximum divided by 1000, and
  // 6148914691236517206 is the first number whose triple no longer fits 64 bits.
  const uint64 times[] = {0,
                          999,
                          1000000000ull * 3600 * 24 * 365,
                          18446744073709551ull,
                          6148914691236517206ull,
                          18446744073709551615ull - 1,
                          18446744073709551615ull};
  for (uint32 format = 2; format < NUM_TIME_CODE_FORMATS; format++) {
    for (uint64 t : times) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(t));
      EXPECT_EQ(ToTimeCode(t, format), ReferenceTimeCode(t, format));
    }
  }
}

TEST(TimeCodeUtilityFunctionsTest, TimesBeyond64BitsSaturate) {
  const uint64 kMax = ~uint64(0);
  // Even at one hour's 3600000000000 ns, this many hours is far beyond 64 bits, so the result must
  // stick at the maximum and not wrap.
  EXPECT_EQ(TimeCodeToNanoseconds(7, 0xFFFFFFFF, 59, 59, 29, 99), kMax);
  EXPECT_EQ(TimeCodeToNanoseconds(6, 0xFFFFFFFF, 0, 0, 0, 0), kMax);
  EXPECT_EQ(TimeCodeToNanoseconds(1, 0xFFFFFFFF, 0, 0, 999999999, 0), kMax);
  EXPECT_EQ(TimeCodeToNanoseconds(2, 0, 0xFFFFFFFF, 0, 0, 0), kMax);
  // Just inside: the largest whole hour count whose time fits.
  const uint64 fits = TimeCodeToNanoseconds(7, 5124095, 0, 0, 0, 0);
  // One hour more would pass the maximum, which is about 5124095.58 hours; this time must come
  // back exact and not saturated.
  EXPECT_EQ(fits, 5124095ull * 3600 * 1000000000);
  // The time of the largest 64-bit value's fields comes back (it is below the maximum).
  const Fields top = ToTimeCode(kMax, 7);
  EXPECT_LE(ToNanos(7, top), kMax);
  // The fields may lose a little, but less than 40 ms, slightly more than one frame at 30 fps.
  EXPECT_GT(ToNanos(7, top), kMax - 40000000);
}
