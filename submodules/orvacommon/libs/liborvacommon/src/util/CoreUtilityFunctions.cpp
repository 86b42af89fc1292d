#include "util/CoreUtilityFunctions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "controlpoints/ControlPointKeywords.h"
#include "regex/NumericQueryFilter.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::Queue;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kIndexListItemSeparators[] = ",";
constexpr char kIndexListSoftSeparators[] = " \t\r\n";
// Inside an item the numbers of a run are joined by "-"; runs of "-" count as one, and a "-" at
// the end of an item adds no number (so "4-" is just 4).
constexpr char kRunSeparators[] = "-";

constexpr uint32 kLetterStringLength = 16;

constexpr uint64 kTimeFlagBit = uint64(1) << 62;
constexpr uint64 kTimeSignBit = uint64(1) << 63;

constexpr char kCueProjectPathPrefix[] = "default/";
constexpr char kCueProjectPathFormat[] = "%1/%2";

bool IsLeadingSpace(char c) { return (c == ' ') || ((c >= '\t') && (c <= '\r')); }

// An index of the list for one number of the text: -1 for every number below the offset.
int16 IndexForNumber(int32 number, uint16 offset) {
  const int16 index = static_cast<int16>(int64(number) - offset);
  return (index < 0) ? int16(-1) : index;
}

// Walks the items of an index-list text (normalized already) and hands each number to
// sink.One(index) and each run, from..to inclusive in either direction, to sink.Run(from, to);
// false as soon as the sink answers false.
template <class Sink>
bool WalkIndexList(const char* text, uint16 offset, Sink& sink) {
  zorbel::StringTokenizer items(text, kIndexListItemSeparators, kIndexListSoftSeparators);
  while (const char* item = items.NextToken()) {
    // A "-" only in front is the sign of a single number. An empty item is a number too (0, so
    // -1 with the usual offset): spaces turn into separators, so "1, 2" names three indices. The
    // search starts behind the first character only when there is one: an empty item is the
    // tokenizer's final NUL, and nothing behind it belongs to the text.
    if ((item[0] == '\0') || (strchr(item + 1, '-') == nullptr)) {
      if (!sink.One(IndexForNumber(ParseLeadingDecimal(item), offset))) return false;
      continue;
    }

    zorbel::StringTokenizer parts(item, nullptr, kRunSeparators);
    const char* part = parts.NextToken();
    if (part == nullptr) continue;  // only dashes: nothing to add
    int32 previous = ParseLeadingDecimal(part);
    bool isFirstPair = true;
    while ((part = parts.NextToken()) != nullptr) {
      const int32 next = ParseLeadingDecimal(part);
      int32 start = IndexForNumber(previous, offset);
      int32 end = static_cast<int16>(int64(next) - offset);
      if (end < -1) end = -1;
      // The previous pair appended its end already: continue one step past it.
      if (!isFirstPair) start += (end > start) ? 1 : ((end < start) ? -1 : 0);
      if (!sink.Run(start, end)) return false;
      previous = next;
      isFirstPair = false;
    }
    if (isFirstPair && !sink.One(IndexForNumber(previous, offset))) return false;  // "4-": one number
  }
  return true;
}

// Counts what a text names, and stops past the bound: the count costs no memory, so a text whose
// runs add up to more than any list holds is refused before anything grows.
struct IndexCounter {
  bool One(int16) { return ++count <= kMaxIndexListEntries; }
  bool Run(int32 from, int32 to) {
    count += uint32((to < from) ? (from - to) : (to - from)) + 1;
    return count <= kMaxIndexListEntries;
  }
  uint32 count = 0;
};

// Appends to a list that has room already. int32 steps, so that 32767 ends a run instead of
// wrapping to -32768.
struct IndexAppender {
  bool One(int16 index) { return list.AddTail(index).IsOK(); }
  bool Run(int32 from, int32 to) {
    const int32 step = (to < from) ? -1 : 1;
    for (int32 v = from;; v += step) {
      if (list.AddTail(static_cast<int16>(v)).IsError()) return false;
      if (v == to) return true;
    }
  }
  Queue<int16>& list;
};

String IndexText(int16 index, uint16 offset) {
  char buf[16];
  snprintf(buf, sizeof(buf), "%i", int(int16(index + offset)));
  return String(buf);
}

}  // namespace

// ---- Index lists ------------------------------------------------------------------------------

int32 ParseLeadingDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (IsLeadingSpace(*text)) text++;
  bool negative = false;
  if ((*text == '+') || (*text == '-')) negative = (*text++ == '-');
  // Unsigned arithmetic: an overlong number wraps instead of overflowing a signed value.
  uint32 value = 0;
  while ((*text >= '0') && (*text <= '9')) value = value * 10 + uint32(*text++ - '0');
  if (negative) value = uint32(0) - value;
  return static_cast<int32>(value);
}

String NormalizeIndexListText(const String& text) {
  String result;
  (void)result.ReserveBuffer(text.Length() + 1);
  const char* chars = text.GetChars();
  for (uint32 i = 0; i < text.Length(); i++) {
    switch (chars[i]) {
      case ':': result += '-'; break;
      case ' ': result += ','; break;
      case '[':
      case ']': break;
      default: result += chars[i]; break;
    }
  }
  return result;
}

zorbel::status_t ParseIndexList(const String& text, uint16 offset, Queue<int16>& list) {
  list.Clear();
  const String normalized = NormalizeIndexListText(text);
  IndexCounter counter;
  if (!WalkIndexList(normalized.GetChars(), offset, counter)) return zorbel::kBadData;
  if (counter.count == 0) return zorbel::kOK;
  // One growth to the size counted: a list of the bound's size costs its 64 KB once.
  ZRETURN_ON_ERROR(list.EnsureSize(counter.count));
  IndexAppender appender{list};
  if (!WalkIndexList(normalized.GetChars(), offset, appender)) {
    list.Clear();
    return zorbel::kOutOfMemory;
  }
  return zorbel::kOK;
}

String IndexListToString(const Queue<int16>& list, uint16 offset) {
  const uint32 count = list.GetNumItems();
  if (count == 0) return String();

  enum class Run { kNone, kAscending, kDescending };
  Run run = Run::kNone;
  String result = IndexText(list[0], offset);
  for (uint32 i = 1; i < count; i++) {
    const int32 prev = list[i - 1];
    const int32 cur = list[i];
    bool continues = false;
    if ((prev >= 0) && (cur >= 0)) {
      if ((cur == prev + 1) && (run != Run::kDescending)) {
        continues = true;
        run = Run::kAscending;
      } else if ((cur == prev - 1) && (run != Run::kAscending)) {
        continues = true;
        run = Run::kDescending;
      }
    }
    if (continues) {
      if (i + 1 == count) result += String("-") + IndexText(int16(cur), offset);
    } else {
      if (run != Run::kNone) result += String("-") + IndexText(int16(prev), offset);
      result += String(",") + IndexText(int16(cur), offset);
      run = Run::kNone;
    }
  }
  return result;
}

// ---- Letter strings ---------------------------------------------------------------------------

String UInt64ToLetterString(uint64 value) {
  char letters[kLetterStringLength + 1];
  for (uint32 i = 0; i < 8; i++) {
    const uint32 byte = uint32(value >> (8 * i)) & 0xFF;
    letters[2 * i] = static_cast<char>('A' + (byte & 0x0F));
    letters[2 * i + 1] = static_cast<char>('A' + (byte >> 4));
  }
  letters[kLetterStringLength] = '\0';
  return String(letters);
}

uint64 LetterStringToUInt64(const String& text) {
  if (text.Length() < kLetterStringLength) return 0;
  const char* ch = text.GetChars();
  uint64 value = 0;
  for (uint32 i = 0; i < 8; i++) {
    const uint32 low = uint32(ch[2 * i] - 'A');
    const uint32 high = uint32(ch[2 * i + 1] - 'A');
    value |= uint64(((high << 4) | low) & 0xFF) << (8 * i);
  }
  return value;
}

// ---- Time and flag ----------------------------------------------------------------------------

int64 PackTimeAndFlag(int64 time, bool flag) {
  return flag ? static_cast<int64>(uint64(time) ^ kTimeFlagBit) : time;
}

void UnpackTimeAndFlag(int64 packed, int64& time, bool& flag) {
  const uint64 bits = uint64(packed);
  const bool bit62 = (bits & kTimeFlagBit) != 0;
  if (bits & kTimeSignBit) {
    // Negative times have bit 62 set of their own, so the flag is stored inverted there.
    flag = !bit62;
    time = static_cast<int64>(bits | kTimeFlagBit);
    return;
  }
  const uint64 t = bits & ~kTimeFlagBit;
  if (t == kTimeFlagBit - 1) {
    // INT64_MAX, the "no time" marker, itself has bit 62 set: it too stores the flag inverted.
    time = INT64_MAX;
    flag = !bit62;
  } else {
    time = static_cast<int64>(t);
    flag = bit62;
  }
}

// ---- Cue-project node paths -------------------------------------------------------------------

String GetCueProjectNodePath(uint16 keywordToken, int16 index) {
  const char* folder = nullptr;
  switch (keywordToken) {
    case CPK_ZoneGram: folder = "maps"; break;
    case CPK_Trajectory: folder = "traj"; break;
    case CPK_CueList: folder = "cuelists"; break;
    case CPK_Cue: folder = "cues"; break;
    case CPK_Subcue: folder = "subcues"; break;
    default: break;
  }
  if ((folder == nullptr) || (index < 0)) return String();
  return String(kCueProjectPathFormat).SubstituteArg(String(folder)).SubstituteArg(index, "%i").WithPrepended(
      kCueProjectPathPrefix);
}

namespace {

const char* const kPermissionsField = "o_per";
constexpr zorbel::uint8 kPermissionsOperatorEqual = 0;
constexpr zorbel::uint8 kPermissionsMaskAnd = 1;
constexpr zorbel::int32 kPermissionsVisibleBit = 4;
constexpr zorbel::int32 kPermissionsWhenMissing = -1;  // all bits set: objects without the word pass

zorbel::Int32QueryFilter* MakePermissionsQueryFilter() {
  // Never deleted: callers keep plain references until the library unloads.
  static zorbel::Int32QueryFilter sFilter(kPermissionsField, kPermissionsOperatorEqual, kPermissionsVisibleBit, 0);
  sFilter.SetMask(kPermissionsMaskAnd, kPermissionsVisibleBit);
  sFilter.SetAssumedDefault(kPermissionsWhenMissing);
  return &sFilter;
}

}  // namespace

const zorbel::QueryFilter& GetPermissionsQueryFilter() {
  // The set-up runs once, under the compiler's guard for function statics.
  static zorbel::Int32QueryFilter* const sFilter = MakePermissionsQueryFilter();
  return *sFilter;
}

}  // namespace orvacommon
