/*
 * Turns text into numbers, rounds numbers to integers, builds display text and fills preset lists.
 * The text readers give 0 for null or unreadable text, and the integer conversions saturate, so an
 * out-of-range number ends at a limit. The list fillers return the first error they meet.
 */
#include "norm/DisplayNormalizerSupport.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "util/DefaultObject.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr size_t kTextBufferSize = 256;
const char* const kUnknownNameText = "???";

// Stops at the first failed AddTail; items added before it stay in the queue.
template <class T>
status_t AppendItems(zorbel::Queue<ControlPointValue>& values, const T* items, uint32 count) {
  for (uint32 i = 0; i < count; i++) ZRETURN_ON_ERROR(values.AddTail(ControlPointValue(items[i])));
  return zorbel::kOK;
}

}  // namespace

int64 ReadDecimalInteger(const char* text) {
  if (text == nullptr) return 0;
  errno = 0;
  return static_cast<int64>(strtoll(text, nullptr, 10));  // strtoll saturates at the limits
}

int32 ReadDecimalInt32(const char* text) {
  const int64 v = ReadDecimalInteger(text);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32>(v);
}

// Text that parses as NaN gives 0.0, but "inf" stays infinite; TruncateToInt64 turns that into a
// limit.
double ReadDecimalNumber(const char* text) {
  if (text == nullptr) return 0.0;
  const double v = strtod(text, nullptr);
  return std::isnan(v) ? 0.0 : v;
}

// A sign is skipped like any other non-digit, so "-5" yields "5". Without a digit the result
// points at the terminator. The text must not be null.
const char* SkipToFirstDigit(const char* text) {
  while (*text && !isdigit(static_cast<unsigned char>(*text))) text++;
  return text;
}

int64 TruncateToInt64(double value) {
  // NaN fails both range tests below and would otherwise reach the cast, which is undefined for
  // it.
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; every double below it converts without overflow.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64>(value);
}

// Halves go away from zero: 2.5 gives 3, and -2.5 becomes 0.5 + 2.5 = 3, negated to -3.
int64 RoundToInt64(double value) {
  return (value >= 0.0) ? TruncateToInt64(value + 0.5) : -TruncateToInt64(0.5 - value);
}

// The table needs at least one entry. A tie keeps the earlier one: 15 against {10, 20} gives 10.
int32 NearestOf(int64 value, const int32* table, uint32 count) {
  // Distances in unsigned arithmetic, so that no pair of 64-bit numbers overflows.
  auto distance = [value](int64 entry) {
    return (value > entry) ? uint64(value) - uint64(entry) : uint64(entry) - uint64(value);
  };
  int32 nearest = table[0];
  for (uint32 i = 1; i < count; i++) {
    if (distance(table[i]) < distance(nearest)) nearest = table[i];
  }
  return nearest;
}

// Text beyond 255 characters is cut.
ControlPointValue FormattedText(const char* format, ...) {
  char buffer[kTextBufferSize] = {0};
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  (void)vsnprintf(buffer, sizeof(buffer), format, args);
#pragma GCC diagnostic pop
  va_end(args);
  return ControlPointValue(buffer);
}

const zorbel::String& TextOf(const ControlPointValue& value) {
  return (value.GetType() == CPV_TYPE_STRING) ? value.GetString() : zorbel::GetDefaultObject<zorbel::String>();
}

ControlPointValue NameOfIndex(const ControlPointValue& raw, const char* const* names, uint32 count) {
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  const uint32 index = static_cast<uint32>(raw.GetInt32());  // negative numbers are far beyond count
  return ControlPointValue((index < count) ? names[index] : kUnknownNameText);
}

// True means the key was consumed: "12" becomes "12.", while "1.2" is left alone and gives false.
bool AppendFirstDecimalPoint(zorbel::String& editText, const zorbel::String& typedKey) {
  if ((typedKey != ".") || (editText.IndexOf('.') >= 0)) return false;
  editText += typedKey;
  return true;
}

status_t AppendPresetValues(zorbel::Queue<ControlPointValue>& values, const int32* items, uint32 count) {
  return AppendItems(values, items, count);
}

status_t AppendPresetValues(zorbel::Queue<ControlPointValue>& values, const float* items, uint32 count) {
  return AppendItems(values, items, count);
}

// Adds 0 to count - 1 as int32, the type NameOfIndex requires.
status_t AppendIndexPresetValues(zorbel::Queue<ControlPointValue>& values, uint32 count) {
  for (uint32 i = 0; i < count; i++) ZRETURN_ON_ERROR(values.AddTail(ControlPointValue(static_cast<int32>(i))));
  return zorbel::kOK;
}

uint32 PresetRoomBelowLimit(const zorbel::Queue<ControlPointValue>& values, uint32 limit, uint32 available) {
  const uint32 held = values.GetNumItems();
  // Keeps limit - held from wrapping around. With limit 10, 7 held and 5 available, the result is
  // 3.
  if (held >= limit) return 0;
  return (limit - held < available) ? (limit - held) : available;
}

}  // namespace orvacommon
