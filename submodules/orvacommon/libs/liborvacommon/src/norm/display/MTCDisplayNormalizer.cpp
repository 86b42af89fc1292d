/*
 * Converts between a time code packed into an int32 and text holding the time, the frame format
 * name or both. Reading goes in steps that shorten one working string: TakeFormat removes the
 * rate, ParseClockFields splits off the frames and reads the rest, and the fields are packed
 * again. Two archived switches choose what Normalize shows.
 */
#include "norm/display/MTCDisplayNormalizer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kFlagsField = "sdn_b";
const char* const kNotAvailableText = "N/A";
const char* const kFramesPerSecondWord = "fps";
const char* const kDropFrameWords = "drop frame";  // exact case, as the long format names write it
const char* const kDropWord = "drop";
// A comma or semicolon separates fields just like a colon, so text shown with either separator can
// be typed back.
const char* const kFieldSeparators = ":;,";
const char* const kBlanks = " \t\r\n";

// Positions of the two flags under their shared field name; they must match the order of the adds
// in SaveToArchive.
enum : uint32 { kShowTimeItem = 0, kShowFormatItem = 1 };

constexpr uint32 kMaxFrame = 29;
constexpr int32 kMaxSecond = 59;
constexpr int32 kMaxMinute = 59;
constexpr int32 kMaxHour = 23;

uint8 ClampField(int32 v, int32 maximum) { return static_cast<uint8>(std::clamp(v, 0, maximum)); }

// The format a typed rate selects ("24fps" ... "30fps drop frame"), 30 fps for any other; the
// text is cut to what precedes the rate.
uint32 TakeFormat(zorbel::String& text) {
  const int32 fps = text.IndexOfIgnoreCase(kFramesPerSecondWord);
  if (fps < 0) return TIME_CODE_FORMAT_30FPS;
  // This has to be looked up before the text is cut below, because the words follow the rate.
  const bool dropFrame = text.IndexOf(kDropFrameWords) >= 0;
  // Walks back from "fps" over digits and points to the start of the rate. In "01:02:03 29.97fps"
  // it stops at the blank, so "29.97" is the rate and "01:02:03" remains.
  uint32 start = uint32(fps);
  while ((start > 0) && (isdigit(static_cast<unsigned char>(text[start - 1])) || (text[start - 1] == '.'))) start--;
  uint32 format = TIME_CODE_FORMAT_30FPS;
  // Reading a whole number is enough to tell the rates apart: "29.97" gives 29.
  switch (ReadDecimalInt32(text.Substring(start, uint32(fps)).GetChars())) {
    case 24:
      format = TIME_CODE_FORMAT_24FPS;
      break;
    case 25:
      format = TIME_CODE_FORMAT_25FPS;
      break;
    case 29:
      format = dropFrame ? TIME_CODE_FORMAT_2997_DROP_FRAME : TIME_CODE_FORMAT_2997;
      break;
    case 30:
      format = dropFrame ? TIME_CODE_FORMAT_30_DROP_FRAME : TIME_CODE_FORMAT_30FPS;
      break;
    default:
      break;
  }
  text = text.Substring(0, start).Trimmed();
  return format;
}

}  // namespace

// Reads up to four numbers plus an optional frame part after the first ".", and clamps each field
// to its range. The caller's text is changed: it loses the "." and what follows.
MTCDisplayNormalizer::ClockFields MTCDisplayNormalizer::ParseClockFields(zorbel::String& text) {
  bool haveFrames = false;
  uint32 frames = 0;
  const int32 dot = text.IndexOf('.');
  if (dot >= 0) {
    // The narrowing makes a small negative number large, for example -1 becomes 255, which the
    // limit below turns into 29.
    frames = static_cast<uint8>(ReadDecimalInt32(text.GetChars() + dot + 1));
    haveFrames = true;
    text = text.Substring(0, uint32(dot)).Trimmed();
  }

  int32 numbers[4] = {0, 0, 0, 0};
  uint32 count = 0;
  {
    zorbel::StringTokenizer tokenizer(text.GetChars(), kFieldSeparators, kBlanks);
    const char* token;
    while ((count < 4) && ((token = tokenizer.NextToken()) != nullptr)) numbers[count++] = ReadDecimalInt32(token);
  }
  // The fields are counted from the right: two numbers are minutes and seconds.
  int32 hours = 0, minutes = 0, seconds = 0;
  switch (count) {
    case 4:
      // A fourth number serves as frames just when there was no ".": "1:02:03:04" gives frame 4,
      // but "1:02:03:04.05" gives frame 5.
      if (!haveFrames) frames = static_cast<uint32>(numbers[3]);
      [[fallthrough]];
    case 3:
      hours = numbers[0];
      minutes = numbers[1];
      seconds = numbers[2];
      break;
    case 2:
      minutes = numbers[0];
      seconds = numbers[1];
      break;
    case 1:
      seconds = numbers[0];
      break;
    default:
      break;
  }

  ClockFields fields;
  fields.frames = static_cast<uint8>((frames > kMaxFrame) ? kMaxFrame : frames);  // negative counts as large
  // Excess is cut off and not carried over: 75 seconds become 59 and leave the minutes alone.
  fields.seconds = ClampField(seconds, kMaxSecond);
  fields.minutes = ClampField(minutes, kMaxMinute);
  fields.hours = ClampField(hours, kMaxHour);
  return fields;
}

status_t MTCDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  // Both flags are written even when they hold their defaults, because they are told apart by
  // position. Leaving out the first would make the second load in its place.
  ZRETURN_ON_ERROR(archive.AddBool(kFlagsField, mShowTime));
  return archive.AddBool(kFlagsField, mShowFormat);
}

status_t MTCDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  bool showTime = true;
  bool showFormat = true;
  // An absent item means true, so an archive without the field shows both time and format.
  if (archive.FindBool(kFlagsField, kShowTimeItem, showTime).IsError()) showTime = true;
  if (archive.FindBool(kFlagsField, kShowFormatItem, showFormat).IsError()) showFormat = true;
  mShowTime = showTime;
  mShowFormat = showFormat;
  return zorbel::kOK;
}

ControlPointValue MTCDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue(kNotAvailableText);
  uint8 format, hours, minutes, seconds, frames, codeFlags;
  UnpackTimeCode(static_cast<uint32>(raw.GetInt32()), format, hours, minutes, seconds, frames, codeFlags);
  // The packed value carries its own format, and an invalid one makes the other fields meaningless
  // for display.
  if (format == TIME_CODE_FORMAT_INVALID) return ControlPointValue(kNotAvailableText);

  // The separator depends on a flag inside the value, not on its format; the frames follow a "."
  // in either case.
  const char sep = (codeFlags & TIME_CODE_FLAG_SEMICOLON_SEPARATORS) ? ';' : ':';
  const char* name = GetTimeCodeFormatName(format, true);
  // With both switches off, the last return gives empty text.
  if (mShowTime && mShowFormat)
    return FormattedText("%02u%c%02u%c%02u.%02u (%s)", hours, sep, minutes, sep, seconds, frames, name);
  if (mShowTime) return FormattedText("%02u%c%02u%c%02u.%02u", hours, sep, minutes, sep, seconds, frames);
  return ControlPointValue(mShowFormat ? name : "");
}

ControlPointValue MTCDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  if (value.GetType() != CPV_TYPE_STRING) return ControlPointValue();
  zorbel::String text = value.GetString();
  // The format must be taken first: the "." in a rate such as "29.97fps" would otherwise be
  // mistaken for the start of the frames.
  const uint32 format = TakeFormat(text);
  const ClockFields f = ParseClockFields(text);
  const uint8 codeFlags = (text.IndexOfIgnoreCase(kDropWord) >= 0) ? TIME_CODE_FLAG_SEMICOLON_SEPARATORS : 0;
  return ControlPointValue(
      static_cast<int32>(PackTimeCode(static_cast<uint8>(format), f.hours, f.minutes, f.seconds, f.frames, codeFlags)));
}

uint32 MTCDisplayNormalizer::CalculateChecksum() const {
  return IControlPointValueNormalizer::CalculateChecksum() + (mShowTime ? 1 : 0) + (mShowFormat ? 1 : 0);
}

}  // namespace orvacommon
