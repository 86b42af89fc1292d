#include "db/FreeReelsUtilityFunctions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "support/ByteOrder.h"
#include "support/HashFunctions.h"
#include "norm/CoreDisplayNormalizers.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::String;
using zorbel::uint32;

namespace {

// The fader law's corners: the dB value at which each segment starts, and its travel per dB.
constexpr float kTopLevel = 10.0f;
constexpr float kBottomLevel = -100.0f;
constexpr float kTopPosition = 1000.0f;
constexpr float kBottomPosition = 0.0f;
constexpr float kFullTravel = 100.0f;  // the law's own scale; positions are 10 times finer


const char* const kLevelFormat = "%+.01fdB";
const char* const kSilentLevelText = "-inf";
constexpr float kSilentLevel = -90.0f;

constexpr size_t kTextBufferSize = 256;

template <class T>
T Limited(T value, T low, T high) {
  return (value < low) ? low : ((value > high) ? high : value);
}

}  // namespace

float LevelToFaderPosition(float levelDB) {
  float x;
  if (levelDB > -10.0f)
    x = 2.4f * (10.0f - levelDB);
  else if (levelDB > -40.0f)
    x = 48.0f - 1.2f * (levelDB + 10.0f);
  else if (levelDB > -60.0f)
    x = 84.0f - 0.6f * (levelDB + 40.0f);
  else if (levelDB > -100.0f)
    x = 96.0f - 0.1f * (levelDB + 60.0f);
  else
    x = kFullTravel;
  return Limited((kFullTravel - x) * 10.0f, kBottomPosition, kTopPosition);
}

float FaderPositionToLevel(float position) {
  const float x = kFullTravel - position / 10.0f;
  float level;
  if (x <= 0.0f)
    level = kTopLevel;
  else if (x < 48.0f)
    level = 10.0f - 0.41666666f * x;
  else if (x < 84.0f)
    level = -10.0f - 0.8333333f * (x - 48.0f);
  else if (x < 96.0f)
    level = -40.0f - 1.6666666f * (x - 84.0f);
  else if (x < 100.0f)
    level = -60.0f - 10.0f * (x - 96.0f);
  else
    level = kBottomLevel;
  return Limited(level, kBottomLevel, kTopLevel);
}

int64 GetFreeReelsEntryPlayDuration(int64 loopStart, int64 crossfade, int64 loopCount, int64 loopLength,
                                    int64 afterLoopLength) {
  if (loopCount < 0) return (loopLength > 0) ? INT64_MAX : SaturatingAdd(loopStart, afterLoopLength);
  if (loopCount == 0) {
    if (loopLength <= 0) return std::max<int64>(0, SaturatingAdd(loopStart, afterLoopLength));
    // Without a pass the part before the loop crossfades straight into the part after it.
    const int64 overlap = std::min(crossfade, std::min(loopStart / 2, afterLoopLength / 2));
    return std::max<int64>(0, SaturatingAdd(SaturatingSubtract(loopStart, overlap), afterLoopLength));
  }
  if (loopCount == 1) return SaturatingAdd(SaturatingAdd(loopStart, loopLength), afterLoopLength);
  // Each pass after the first begins while the one before fades out.
  const int64 overlap = std::min(crossfade, loopLength / 2);
  const int64 passes = SaturatingMultiply(SaturatingSubtract(loopLength, overlap), loopCount);
  return SaturatingAdd(SaturatingAdd(SaturatingAdd(overlap, passes), loopStart), afterLoopLength);
}

uint32 ChecksumOfInt64(int64 value) { return zorbel::MurmurHash2OfInt64(value); }

uint32 ChecksumOfFloat(float value) { return zorbel::MurmurHash2OfFloat(value); }

uint32 ChecksumOfText(const String& text) { return zorbel::MurmurHash2(text.GetChars(), text.Length(), 0); }

String FormatFreeReelsText(const char* format, ...) {
  char buffer[kTextBufferSize];
  va_list args;
  va_start(args, format);
  const int written = vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return (written < 0) ? String() : String(buffer);
}

String FreeReelsLevelText(float levelDB) {
  return (levelDB > kSilentLevel) ? FormatFreeReelsText(kLevelFormat, double(levelDB)) : String(kSilentLevelText);
}

// The pattern of the formats without frames (0 to 2), the only ones the deck texts use: hours,
// minutes, seconds and the five-digit sample or nanosecond field.
String FreeReelsTimeText(int64 nanos, uint32 timeCodeFormat) {
  if (nanos == INT64_MAX) return String();  // no time
  return FormatNanosecondsAsTimeCode(nanos, timeCodeFormat);
}

}  // namespace orvacommon
