#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "norm/DisplayNormalizerSupport.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kFormatField = "ssm_f";
const char* const kFieldSeparators = ":;";
const char* const kBlanks = " \t\r\n";

// The fields of a typed time code: hours, minutes, seconds, frames, hundredths.
constexpr uint32 kNumFields = 5;
// Fields a time code has before its "." in the sample formats (hours, minutes, seconds) and in
// the frame formats (and frames).
constexpr uint32 kSampleFormatFields = 3;
constexpr uint32 kFrameFormatFields = 4;
constexpr uint32 kMaximumHours = 40000000;

bool IsFrameFormat(uint32 format) { return format >= TIME_CODE_FORMAT_24FPS; }

char SeparatorOf(uint32 format) {
  return ((format == TIME_CODE_FORMAT_2997_DROP_FRAME) || (format == TIME_CODE_FORMAT_30_DROP_FRAME)) ? ';' : ':';
}

uint32 ConversionFormatOf(uint32 format) { return (format < NUM_TIME_CODE_FORMATS) ? format : 0; }

// The time of the fields of a time code without a format name (see Denormalize).
int64 ParseFields(zorbel::String text, uint32 format) {
  const bool negative = text.IndexOf('-') >= 0;
  text.Replace("-", "");

  zorbel::Queue<zorbel::String> tokens;
  bool endsWithFraction = false;
  {
    zorbel::StringTokenizer tokenizer(text.GetChars(), kFieldSeparators, kBlanks);
    while (const char* token = tokenizer.NextToken()) {
      if (tokens.AddTail(zorbel::String(token)).IsError()) return 0;
      if (strchr(token, '.') != nullptr) {
        endsWithFraction = true;
        break;
      }
    }
  }
  // Missing leading fields are 0: "1:02" is one minute and two seconds.
  const uint32 needed =
      endsWithFraction ? (IsFrameFormat(format) ? kFrameFormatFields : kSampleFormatFields) : kSampleFormatFields;
  while (tokens.GetNumItems() < needed) {
    if (tokens.AddHead(zorbel::String("0")).IsError()) return 0;
  }
  // The part after a "." is the next field ("15.00": frame 15, hundredths 0).
  uint32 fields[kNumFields] = {0, 0, 0, 0, 0};
  uint32 numFields = 0;
  for (uint32 i = 0; (i < tokens.GetNumItems()) && (numFields < kNumFields); i++) {
    const char* part = tokens[i].GetChars();
    const char* dot;
    while ((numFields < kNumFields) && ((dot = strchr(part, '.')) != nullptr)) {
      fields[numFields++] = static_cast<uint32>(ReadDecimalInt32(part));  // the digits before the "."
      part = dot + 1;
    }
    if (numFields < kNumFields) fields[numFields++] = static_cast<uint32>(ReadDecimalInt32(part));
  }
  if (fields[0] > kMaximumHours) fields[0] = kMaximumHours;

  const uint64 nanos = TimeCodeToNanoseconds(format, fields[0], fields[1], fields[2], fields[3], fields[4]);
  const int64 time = (nanos > static_cast<uint64>(INT64_MAX)) ? INT64_MAX : static_cast<int64>(nanos);
  return negative ? -time : time;
}

}  // namespace

uint32 NanosecondSMPTEDisplayNormalizer::ConversionFormat() const { return ConversionFormatOf(mFormat); }

status_t NanosecondSMPTEDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  return (mFormat != TIME_CODE_FORMAT_30FPS) ? archive.AddInt32(kFormatField, static_cast<int32>(mFormat))
                                             : zorbel::kOK;
}

status_t NanosecondSMPTEDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  int32 format = TIME_CODE_FORMAT_30FPS;
  if (archive.FindInt32(kFormatField, format).IsError()) format = TIME_CODE_FORMAT_30FPS;
  mFormat = static_cast<uint32>(format);
  return zorbel::kOK;
}

ControlPointValue NanosecondSMPTEDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if ((raw.GetType() != CPV_TYPE_INT64) || (raw.GetInt64() == INT64_MAX)) return ControlPointValue("");
  const int64 time = raw.GetInt64();
  const char* sign = (time < 0) ? "-" : "";
  // The magnitude in unsigned arithmetic, so that the most negative time has one too.
  const uint64 magnitude = (time < 0) ? (uint64(0) - static_cast<uint64>(time)) : static_cast<uint64>(time);

  const uint32 format = ConversionFormat();
  uint32 hours, minutes, seconds, frames, hundredths;
  NanosecondsToTimeCode(magnitude, format, hours, minutes, seconds, frames, hundredths);
  if (IsFrameFormat(format)) {
    const char sep = SeparatorOf(format);
    return FormattedText("%s%02u%c%02u%c%02u%c%02u.%02u", sign, hours, sep, minutes, sep, seconds, sep, frames,
                         hundredths);
  }
  return FormattedText("%s%02u:%02u:%02u.%05u", sign, hours, minutes, seconds, frames);
}

ControlPointValue NanosecondSMPTEDisplayNormalizer::Denormalize(const ControlPointValue& value,
                                                                const uint32& flags) const {
  (void)flags;
  zorbel::String text = TextOf(value);
  uint32 format = ConversionFormat();
  // "(name) time": the named format reads the rest. A loop rather than a call of the named
  // format's instance, so that a text of many nested names cannot exhaust the stack.
  int32 close;
  while (text.StartsWith('(') && ((close = text.IndexOf(')')) >= 0)) {
    format = ParseTimeCodeFormatName(text.Substring(1, uint32(close)).Trimmed());
    if (format >= NUM_TIME_CODE_FORMATS) format = TIME_CODE_FORMAT_INVALID;
    text = text.Substring(uint32(close) + 1).Trimmed();
  }
  return ControlPointValue(ParseFields(text, format));
}

status_t NanosecondSMPTEDisplayNormalizer::HandleKeyPress(zorbel::String& editText,
                                                          const zorbel::String& typedKey) const {
  if (typedKey.IsEmpty()) return zorbel::kError;
  const char c = typedKey[0];
  const bool accepted = isdigit(static_cast<unsigned char>(c)) || (c == ' ') || (c == '\t') || (c == ':') ||
                        (c == ';') || ((c == '.') && (editText.IndexOf('.') < 0));
  if (!accepted) return zorbel::kError;
  editText += typedKey;
  return zorbel::kOK;
}

uint32 NanosecondSMPTEDisplayNormalizer::CalculateChecksum() const {
  return IControlPointValueNormalizer::CalculateChecksum() + mFormat;
}

}  // namespace orvacommon
