#include "settings/SoftwareVersion.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "syslog/CalendarTime.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kPvMarker[] = " pv";
constexpr char kBuiltMarker[] = "built ";
constexpr char kBetaMarker[] = "beta";
constexpr char kDateSeparator = '/';
constexpr char kNumberSeparator = '.';
constexpr uint32 kMaxVersionNumbers = 4;

constexpr char kStampHardSeparators[] = ",;:";
constexpr char kStampSoftSeparators[] = " \t\r\n";
const char* const kMonthWords[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};

// The pv field of the cached local version.
constexpr uint64 kLocalVersionPvBits = 0x30000;
// Bits 33 to 63: the four number fields.
constexpr uint64 kNumberFieldsMask = ~((uint64(1) << 33) - 1);
constexpr uint64 kBuildDayMask = 0xFFFF;

bool IsDigit(char c) { return (c >= '0') && (c <= '9'); }

/** The decimal digits at text, modulo 2^32 (the fields keep only their low bits anyway); *pos moves
 *  past them. */
uint32 ReadDigits(const char* text, uint32* pos) {
  uint32 value = 0;
  while (IsDigit(text[*pos])) value = value * 10 + uint32(text[(*pos)++] - '0');
  return value;
}

/** Microseconds since 1970 of local midnight (or the given time) of a calendar date; 0 when the
 *  fields are negative or cannot be converted. month and day count from 0. */
int64 LocalTimeToMicros(int32 year, int32 month, int32 day, int32 hour, int32 minute, int32 second) {
  if ((year < 0) || (month < 0) || (day < 0)) return 0;
  uint64 micros = 0;
  // kTimeTypeUTC: the count is universal time, the fields are read as this machine's local time.
  if (zorbel::CalendarTimeToMicros(zorbel::CalendarTime(year, month, day, 0, hour, minute, second, 0), micros,
                                   zorbel::kTimeTypeUTC)
          .IsError())
    return 0;
  return int64(micros);
}

/** The build time of "built m/d/y" at text, 0 when the date is incomplete or invalid. */
int64 ParseBuiltDate(const char* text) {
  const char* firstSlash = strchr(text, kDateSeparator);
  const char* secondSlash = firstSlash ? strchr(firstSlash + 1, kDateSeparator) : nullptr;
  if (secondSlash == nullptr) return 0;
  return LocalTimeToMicros(atoi(secondSlash + 1), atoi(text) - 1, atoi(firstSlash + 1) - 1, 0, 0, 0);
}

}  // namespace

uint64 ParseSoftwareVersionString(const zorbel::String& text) {
  const zorbel::String lower = text.ToLowerCase();
  const char* chars = lower.GetChars();

  uint32 numbers[kMaxVersionNumbers] = {0, 0, 0, 0};
  uint32 pos = 0;
  while ((chars[pos] != '\0') && !IsDigit(chars[pos])) pos++;
  if (chars[pos] != '\0') {
    numbers[0] = ReadDigits(chars, &pos);
    for (uint32 i = 1; (i < kMaxVersionNumbers) && (chars[pos] == kNumberSeparator) && IsDigit(chars[pos + 1]); i++) {
      pos++;
      numbers[i] = ReadDigits(chars, &pos);
    }
  }

  uint32 pv = 0;
  int64 buildTime = 0;
  bool notBeta = true;
  const int32 pvAt = lower.IndexOf(kPvMarker, pos);
  if (pvAt >= 0) pv = uint32(atoi(chars + pvAt + strlen(kPvMarker)));
  const int32 builtAt = lower.IndexOf(kBuiltMarker, pos);
  if (builtAt >= 0) buildTime = ParseBuiltDate(chars + builtAt + strlen(kBuiltMarker));
  if (lower.IndexOf(kBetaMarker, pos) >= 0) notBeta = false;

  const uint64 buildDay = uint64(buildTime / kMicrosPerDay) & kBuildDayMask;
  return buildDay | (uint64(pv & 0xFFFF) << 16) | (uint64(notBeta ? 1 : 0) << 32) |
         (uint64(numbers[3] & 0xFF) << 33) | (uint64(numbers[2] & 0xFF) << 41) | (uint64(numbers[1] & 0xFF) << 49) |
         (uint64(numbers[0] & 0x7F) << 57);
}

int64 ParseBuildTimeStamps(const char* dateStamp, const char* timeStamp) {
  const zorbel::String lowerDate = zorbel::String(dateStamp).ToLowerCase();
  zorbel::StringTokenizer dateTokens(lowerDate.GetChars(), kStampHardSeparators, kStampSoftSeparators);
  const char* monthWord = dateTokens.NextToken();
  const char* day = monthWord ? dateTokens.NextToken() : nullptr;
  const char* year = day ? dateTokens.NextToken() : nullptr;
  if (year == nullptr) return 0;

  int32 month = -1;
  for (int32 i = 0; (i < 12) && (month < 0); i++)
    if (strstr(monthWord, kMonthWords[i]) != nullptr) month = i;
  if (month < 0) return 0;

  zorbel::StringTokenizer timeTokens(timeStamp, kStampHardSeparators, kStampSoftSeparators);
  const char* hour = timeTokens.NextToken();
  const char* minute = hour ? timeTokens.NextToken() : nullptr;
  const char* second = minute ? timeTokens.NextToken() : nullptr;
  if (second == nullptr) return 0;

  return LocalTimeToMicros(atoi(year), month, atoi(day) - 1, atoi(hour), atoi(minute), atoi(second));
}

int64 GetBuildTimeMicros() { return ParseBuildTimeStamps(__DATE__, __TIME__); }

uint64 GetLocalSoftwareVersion() {
  // Never 0 once computed (the pv bits are set), so 0 means "not yet"; concurrent first callers
  // compute the same value.
  static std::atomic<uint64> sCached{0};
  const uint64 cached = sCached.load(std::memory_order_acquire);
  if (cached != 0) return cached;

  const uint64 parsed = ParseSoftwareVersionString(kLibraryVersionString);
  int64 buildTime = int64(parsed & kBuildDayMask) * kMicrosPerDay;
  if (buildTime == 0) buildTime = GetBuildTimeMicros();
  const uint64 result =
      (parsed & kNumberFieldsMask) | kLocalVersionPvBits | (uint64(buildTime / kMicrosPerDay) & kBuildDayMask);
  sCached.store(result, std::memory_order_release);
  return result;
}

}  // namespace orvacommon
