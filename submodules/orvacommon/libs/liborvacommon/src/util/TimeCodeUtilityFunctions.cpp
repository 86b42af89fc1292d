#include "util/TimeCodeUtilityFunctions.h"

#include <strings.h>

#include "syslog/FailureReports.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

const char* const kBadFormatText = "Bad format to GetNominalFPS!";
const char* const kUnknownFormatName = "Unknown";

struct FormatInfo {
  const char* longName;
  const char* shortName;
  uint32 unitsPerSecond;
};

const FormatInfo kFormats[NUM_TIME_CODE_FORMATS] = {
    {"Invalid", "Invalid", 1},
    {"Nanos", "Nanos", 1000000000},
    {"Samples", "Samples", 96000},
    {"24fps", "24fps", 24},
    {"25fps", "25fps", 25},
    {"29.97", "29.97", 30},
    {"29.97 drop frame", "29.97DF", 30},
    {"30fps", "30fps", 30},
    {"30fps drop frame", "30DF", 30},
};

constexpr uint64 kNanosPerSecond = 1000000000;
constexpr uint64 kMaxNanos = ~uint64(0);

// Drop-frame numbering at 30 frames per second: 17982 frames per ten minutes, 1798 in each
// minute but the first.
constexpr int64 kFramesPerTenMinutes = 17980;
constexpr int64 kFramesPerDroppedMinute = 1798;

// Shift and width of each packed field.
constexpr uint32 kHoursShift = 25;
constexpr uint32 kMinutesShift = 19;
constexpr uint32 kSecondsShift = 13;
constexpr uint32 kFramesShift = 8;
constexpr uint32 kFormatShift = 3;

bool IsSlowedClock(uint32 format) {
  return (format == TIME_CODE_FORMAT_2997) || (format == TIME_CODE_FORMAT_2997_DROP_FRAME);
}

bool IsDropFrame(uint32 format) {
  return (format == TIME_CODE_FORMAT_2997_DROP_FRAME) || (format == TIME_CODE_FORMAT_30_DROP_FRAME);
}

// Saturating arithmetic: a time past the 64-bit range reads as the largest one, not as a small
// wrapped-around time.
uint64 SaturatingMultiply(uint64 a, uint64 b) { return ((a != 0) && (b > kMaxNanos / a)) ? kMaxNanos : a * b; }
uint64 SaturatingAdd(uint64 a, uint64 b) { return (b > kMaxNanos - a) ? kMaxNanos : a + b; }

}  // namespace

uint32 GetNominalFPS(uint32 format) {
  if (format >= NUM_TIME_CODE_FORMATS) {
    zorbel::LogAssertionFailure(__FILE__, __func__, __LINE__, kBadFormatText);
    return 1;
  }
  return kFormats[format].unitsPerSecond;
}

const char* GetTimeCodeFormatName(uint32 format, bool shortName) {
  if (format >= NUM_TIME_CODE_FORMATS) return kUnknownFormatName;
  return shortName ? kFormats[format].shortName : kFormats[format].longName;
}

uint32 ParseTimeCodeFormatName(const zorbel::String& text) {
  const char* t = text.GetChars();
  for (uint32 f = NUM_TIME_CODE_FORMATS; f-- > 0;) {
    if ((strcasecmp(t, kFormats[f].longName) == 0) || (strcasecmp(t, kFormats[f].shortName) == 0)) return f;
  }
  for (uint32 f = NUM_TIME_CODE_FORMATS; f-- > 0;) {
    if ((strncasecmp(kFormats[f].longName, t, text.Length()) == 0) ||
        (strncasecmp(kFormats[f].shortName, t, text.Length()) == 0))
      return f;
  }
  return TIME_CODE_FORMAT_INVALID;
}

uint32 PackTimeCode(uint8 format, uint8 hours, uint8 minutes, uint8 seconds, uint8 frames, uint8 flags) {
  return (uint32(hours) << kHoursShift) | (uint32(minutes) << kMinutesShift) | (uint32(seconds) << kSecondsShift) |
         (uint32(frames) << kFramesShift) | (uint32(format) << kFormatShift) | uint32(flags);
}

void UnpackTimeCode(uint32 packed, uint8& format, uint8& hours, uint8& minutes, uint8& seconds, uint8& frames,
                    uint8& flags) {
  hours = static_cast<uint8>(packed >> kHoursShift);
  minutes = static_cast<uint8>((packed >> kMinutesShift) & 0x3F);
  seconds = static_cast<uint8>((packed >> kSecondsShift) & 0x3F);
  frames = static_cast<uint8>((packed >> kFramesShift) & 0x1F);
  format = static_cast<uint8>((packed >> kFormatShift) & 0x1F);
  flags = static_cast<uint8>(packed & 0x07);
}

int32 PackedTimeCodeToFrameCount(uint32 packed, bool* optDropFrame) {
  uint8 format, hours, minutes, seconds, frames, flags;
  UnpackTimeCode(packed, format, hours, minutes, seconds, frames, flags);
  if (optDropFrame) *optDropFrame = (flags & TIME_CODE_FLAG_DROP_FRAME) != 0;
  return ((int32(hours) * 60 + minutes) * 60 + seconds) * 30 + frames;
}

void NanosecondsToTimeCode(uint64 nanos, uint32 format, uint32& hours, uint32& minutes, uint32& seconds, uint32& frames,
                           uint32& hundredths) {
  hours = minutes = seconds = frames = hundredths = 0;
  if (format == TIME_CODE_FORMAT_INVALID) return;

  if (format == TIME_CODE_FORMAT_NANOS) {
    const uint64 s = nanos / kNanosPerSecond;
    frames = static_cast<uint32>(nanos - s * kNanosPerSecond);
    seconds = static_cast<uint32>(s % 60);
    minutes = static_cast<uint32>((s / 60) % 60);
    hours = static_cast<uint32>(s / 3600);
    return;
  }

  // t * 999 / 1000 and 3t are taken apart so that no time overflows: t = 1000a + b gives
  // 999a + 999b / 1000, and with t = aP + b, 3t / P = 3a + 3b / P (b < P is small).
  const uint64 t = IsSlowedClock(format) ? (nanos / 1000) * 999 + (nanos % 1000) * 999 / 1000 : nanos;
  const uint64 fps = GetNominalFPS(format);
  const uint64 period3 = 3 * kNanosPerSecond / fps;  // three frame periods
  const uint64 rest3 = 3 * (t % period3);
  uint64 q = 3 * (t / period3) + rest3 / period3;  // whole frames
  const uint64 intoFrame = (rest3 % period3) / 3;  // nanoseconds into the frame

  uint64 carry = 0;
  if (format >= TIME_CODE_FORMAT_24FPS) {
    uint64 h = (period3 / 600 + intoFrame) * 100 / (period3 / 3);
    if (h >= 100) {
      h -= 100;
      carry = 1;
    }
    hundredths = static_cast<uint32>(h);
  }

  if (IsDropFrame(format)) {
    const int64 frameCount = static_cast<int64>(q);
    const int64 d = frameCount + static_cast<int64>(carry) - (2 * (frameCount / kFramesPerTenMinutes) + 2);
    q = static_cast<uint64>(frameCount + 2 * (d / kFramesPerDroppedMinute - d / kFramesPerTenMinutes));
  }

  const uint64 s = q / fps;
  uint64 f = carry + q % fps;
  if ((format == TIME_CODE_FORMAT_SAMPLES) && (intoFrame >= (kNanosPerSecond / fps) / 2)) f++;

  uint64 carrySeconds = 0;
  if (f >= fps) {
    f -= fps;
    carrySeconds = 1;
  }
  uint64 sec = s % 60 + carrySeconds;
  uint64 carryMinutes = 0;
  if (sec >= 60) {
    sec -= 60;
    carryMinutes = 1;
  }
  uint64 min = (s / 60) % 60 + carryMinutes;
  uint64 carryHours = 0;
  if (min >= 60) {
    min -= 60;
    carryHours = 1;
  }
  frames = static_cast<uint32>(f);
  seconds = static_cast<uint32>(sec);
  minutes = static_cast<uint32>(min);
  hours = static_cast<uint32>(s / 3600 + carryHours);
}

uint64 TimeCodeToNanoseconds(uint32 format, uint32 hours, uint32 minutes, uint32 seconds, uint32 frames,
                             uint32 hundredths) {
  if (format == TIME_CODE_FORMAT_INVALID) return 0;
  const uint64 wholeSeconds = (uint64(hours) * 60 + minutes) * 60 + seconds;  // at most about 1.5e13
  if (format == TIME_CODE_FORMAT_NANOS) return SaturatingAdd(SaturatingMultiply(wholeSeconds, kNanosPerSecond), frames);

  const uint64 fps = GetNominalFPS(format);
  const uint64 dropped = IsDropFrame(format) ? 2 * (54 * uint64(hours) + minutes - minutes / 10) : 0;
  // At most about 1.4e18 frames (the sample format), and never fewer than the dropped ones.
  const uint64 frameCount = wholeSeconds * fps - dropped + frames;
  // (hundredths * 1e9 / 100 + frameCount * 1e9) / fps, with frameCount = a * fps + b taken apart so
  // that only a result that really is beyond 64 bits saturates: a * 1e9 + (h + b * 1e9) / fps.
  const uint64 wholeSecondsOfFrames = frameCount / fps;
  const uint64 rest = (uint64(hundredths) * kNanosPerSecond / 100 + (frameCount % fps) * kNanosPerSecond) / fps;
  const uint64 nanos = SaturatingAdd(SaturatingMultiply(wholeSecondsOfFrames, kNanosPerSecond), rest);
  // nanos * 1000 / 999 without the overflow of the product: nanos = 999a + b gives 1000a + b.
  return IsSlowedClock(format) ? SaturatingAdd(nanos, nanos / 999) : nanos;
}

}  // namespace orvacommon
