/*
 * Turns lists of inclusive token ranges into text, archive words, raw bytes and sorted index
 * lists, and back. Text is cut into items, each of which becomes a range or, one-based, the zero
 * token plus a run from index 0; writing joins that pair again. Single tokens go through the
 * default address translator in both directions, with names tried before numbers. The stored list
 * keeps its order, which the text, the bytes, the hash and equality depend on. The archive and
 * byte readers store words unchecked, so a reversed range can get in and the index functions have
 * to cope with it.
 */
#include "controlpoints/IndexRangeSet.h"

#include <cstdio>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/CoreAddressProtocolTranslator.h"
#include "util/CoreUtilityFunctions.h"
#include "util/StringTokenizer.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::Queue;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr char kNoneText[] = "None";
constexpr char kAllText[] = "*";
constexpr char kUnnamedKeywordText[] = "???";
constexpr char kOneBasedZeroText[] = "0";
constexpr char kRangeSeparatorText[] = ",";
constexpr char kItemSeparators[] = ",";

constexpr int16 kUnknownToken = static_cast<int16>(CPK_Unknown);

bool IsDigit(char c) { return (c >= '0') && (c <= '9'); }

// The one-based zero rule: an item "0-n" (or "n-0") stands for the one-based zero plus the
// zero-based indices 0 to at least 1. A side reads as a decimal number from its start, and one
// without digits counts as 0, so a word on either side also takes this rule. Answers false when
// the item is not of that kind.
bool AddOneBasedZeroRun(const String& item, Queue<IndexRange>& ranges, status_t& ret) {
  // The search starts at 1 so that a leading "-" is not taken as the separator.
  const int32 dash = item.IndexOf('-', 1);
  if (dash < 1) return false;
  const String before = item.Substring(0, uint32(dash));
  const int32 numberBefore = ParseLeadingDecimal(before.GetChars());
  const int32 numberAfter = ParseLeadingDecimal(item.GetChars() + dash + 1);
  if ((numberBefore != 0) && (numberAfter != 0)) return false;

  ret = ranges.AddTail(IndexRange(IndexRangeSet::kOneBasedZeroToken, IndexRangeSet::kOneBasedZeroToken));
  // True with an error in ret still means that the item was handled here; the caller has to check
  // ret.
  if (ret.IsError()) return true;
  // "0-5" gives a = -1, b = 4 and the run (0, 4); "0-1" gives m = 0, raised to 1, so (0, 1); "0-0"
  // has equal sides and adds only the zero.
  const int16 a = static_cast<int16>(numberBefore - 1);
  const int16 b = static_cast<int16>(numberAfter - 1);
  if (a != b) {
    int16 m = (a > b) ? a : b;
    if (m < 1) m = 1;
    ret = ranges.AddTail(IndexRange(0, m));
  }
  return true;
}

}  // namespace

// ---- Ranges -------------------------------------------------------------------------------------

bool IndexRangeSet::AreAllRangesValid() const {
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++)
    if (!mRanges[i].IsValid()) return false;
  return true;
}

bool IndexRangeSet::IsNoneSet() const {
  return (mRanges.GetNumItems() == 1) && (mRanges[0] == IndexRange(kNoneToken, kNoneToken));
}

// ---- Text ---------------------------------------------------------------------------------------

String IndexRangeSet::TokenToString(int16 token, bool oneBased) {
  const IAddressProtocolTranslator& translator = GetDefaultAddressProtocolTranslator();
  String name;
  if (translator.TokenToName(uint16(token), name).IsOK()) return name;
  if (token < 0) {
    if (translator.TokenToName(uint16(kUnknownToken), name).IsOK()) return name;
    return String(kUnnamedKeywordText);
  }
  if (oneBased && (token == kOneBasedZeroToken)) return String(kOneBasedZeroText);
  char buf[16];
  // The sum is made as int, so one-based 0x7FFF prints 32768 instead of overflowing.
  snprintf(buf, sizeof(buf), "%i", int(token) + (oneBased ? 1 : 0));
  return String(buf);
}

int16 IndexRangeSet::TokenFromString(const String& text, bool oneBased) {
  const IAddressProtocolTranslator& translator = GetDefaultAddressProtocolTranslator();
  String word = text;
  // Ends for any text, since each pass either returns or drops one character, and an empty word
  // returns.
  while (true) {
    uint16 token = 0;
    if (translator.NameToToken(word, token).IsOK()) return static_cast<int16>(token);
    if (word.IsEmpty()) return kUnknownToken;
    if (IsDigit(word[0])) {
      // Keeps the low 16 bits as a signed number: "40000" becomes -25536, which one-based is
      // raised to 1 and gives index 0.
      const int16 n = static_cast<int16>(ParseLeadingDecimal(word.GetChars()));
      if (!oneBased) return n;
      if (n == 0) return kOneBasedZeroToken;
      return static_cast<int16>(((n < 1) ? 1 : n) - 1);
    }
    // A plural or a word with something stuck to it ("Inputs"): try again one character shorter.
    word = word.Substring(0, word.Length() - 1);
  }
}

String IndexRangeSet::ToString(bool emptyAsStar, bool oneBased) const {
  if (IsNoneSet()) return String(kNoneText);
  const uint32 count = mRanges.GetNumItems();
  if (count == 0) return emptyAsStar ? String(kAllText) : String();

  String result;
  for (uint32 i = 0; i < count; i++) {
    if (i > 0) result += kRangeSeparatorText;
    const IndexRange& r = mRanges[i];
    // Only a following range that starts at 0 makes a run; a zero token at the end of the set is
    // written by itself below.
    if (oneBased && (r == IndexRange(kOneBasedZeroToken, kOneBasedZeroToken)) && (i + 1 < count) &&
        (mRanges[i + 1].first == 0)) {
      // The zero and the run from index 0 form one one-based run: the run's text with its leading
      // "1" turned into "0", so (0, 4) gives "0-5" and (0, 0) gives "0".
      const String run = mRanges[i + 1].ToString(true);
      result += kOneBasedZeroText;
      result += run.Substring(1);
      i++;
      continue;
    }
    result += r.ToString(oneBased);
  }
  return result;
}

status_t IndexRangeSet::SetFromString(const String& text, bool oneBased) {
  mRanges.Clear();
  if (text.EqualsIgnoreCase(kNoneText)) return mRanges.AddTail(IndexRange(kNoneToken, kNoneToken));
  if (text == kAllText) return zorbel::kOK;

  zorbel::StringTokenizer items(NormalizeIndexListText(text).GetChars(), kItemSeparators);
  while (const char* token = items.NextToken()) {
    const String item(token);
    status_t ret;
    // Has to come before the plain reading, which would turn the sides of "0-5" into the tokens
    // 0x7FFD and 4 instead of the zero and (0, 4).
    if (oneBased && AddOneBasedZeroRun(item, mRanges, ret)) {
      ZRETURN_ON_ERROR(ret);
      continue;
    }
    IndexRange range;
    range.SetFromString(item, oneBased);
    ZRETURN_ON_ERROR(mRanges.AddTail(range));
  }
  return zorbel::kOK;
}

// ---- Archive and byte forms ---------------------------------------------------------------------

status_t IndexRangeSet::SaveToArchive(const String& fieldName, zorbel::Message& archive) const {
  const uint32 count = mRanges.GetNumItems();
  // SetFromArchive finds no int32 item under this bool and so reads the set back as empty.
  if (count == 0) return archive.AddBool(fieldName, true);
  for (uint32 i = 0; i < count; i++)
    ZRETURN_ON_ERROR(archive.AddInt32(fieldName, static_cast<int32>(mRanges[i].GetWord())));
  return zorbel::kOK;
}

status_t IndexRangeSet::SetFromArchive(const String& fieldName, const zorbel::Message& archive) {
  mRanges.Clear();
  int32 word = 0;
  for (uint32 i = 0; archive.FindInt32(fieldName, i, word).IsOK(); i++)
    ZRETURN_ON_ERROR(mRanges.AddTail(IndexRange::FromWord(uint32(word))));
  return zorbel::kOK;
}

void IndexRangeSet::GetRanges(uint32* outWords) const {
  // Goes through Flatten because the words must hold little-endian bytes on every host; GetWord
  // values would differ on a big-endian one.
  uint8* out = reinterpret_cast<uint8*>(outWords);
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++) mRanges[i].Flatten(out + IndexRange::kFlattenedSize * i);
}

status_t IndexRangeSet::Unflatten(const uint8* bytes, uint32 numBytes) {
  if ((numBytes % IndexRange::kFlattenedSize) != 0) return zorbel::kBadData;
  const uint32 count = numBytes / IndexRange::kFlattenedSize;
  // Resized before any range is overwritten, so a failure keeps the old ranges; the loop writes by
  // index and needs count items to exist.
  ZRETURN_ON_ERROR(mRanges.EnsureSize(count, true));
  for (uint32 i = 0; i < count; i++) mRanges[i].Unflatten(bytes + IndexRange::kFlattenedSize * i);
  return zorbel::kOK;
}

// ---- Indices ------------------------------------------------------------------------------------

int32 IndexRangeSet::GetNumIndices() const {
  uint32 sum = 0;  // unsigned, so that a huge or reversed sum wraps instead of overflowing
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++) sum += uint32(mRanges[i].GetNumIndices());
  return static_cast<int32>(sum);
}

status_t IndexRangeSet::GetIndices(Queue<int16>& indices) const {
  // Counted in 64 bits so that the limit check sees the true total. A reversed range such as (5,
  // 3) counts -1, which would spoil an unsigned sum, so it is left out.
  uint64 total = indices.GetNumItems();
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++)
    if (mRanges[i].IsValid()) total += uint64(mRanges[i].GetNumIndices());
  if (total > 0xFFFFFFFFu) return zorbel::kOutOfMemory;  // beyond what any queue can index
  ZRETURN_ON_ERROR(indices.EnsureSize(uint32(total)));

  for (uint32 i = 0; i < mRanges.GetNumItems(); i++) {
    const IndexRange& r = mRanges[i];
    // int32 steps: a range ending at 0x7FFF stops there instead of wrapping to negative tokens.
    for (int32 v = r.first; v <= r.last; v++) ZRETURN_ON_ERROR(indices.AddTail(static_cast<int16>(v)));
  }
  indices.Sort();
  return zorbel::kOK;
}

status_t IndexRangeSet::SetFromIndices(Queue<int16>& indices, uint32 startIndex, uint32 maxCount) {
  mRanges.Clear();
  const uint32 n = indices.GetNumItems();
  if (startIndex >= n) return zorbel::kOK;
  // Comparing with what is left keeps the sum from wrapping: with 15 items, start 10 and maxCount
  // 0xFFFFFFFF, end is 15.
  const uint32 available = n - startIndex;
  const uint32 end = startIndex + ((maxCount < available) ? maxCount : available);
  if (end == startIndex) return zorbel::kOK;
  // The single pass below finds runs only in sorted items; this reorders the caller's queue.
  indices.Sort(startIndex, end);

  int32 runStart = indices[startIndex];
  int32 runEnd = runStart;
  int32 previous = runStart;
  // For 1, 2, 3, 5, 5, 6, 9: the first 5 is not 3 + 1, so (1, 3) is stored and a run opens at 5;
  // the second 5 is skipped, 6 extends the run and 9 stores (5, 6).
  for (uint32 i = startIndex + 1; i < end; i++) {
    const int32 item = indices[i];
    if (item == previous) continue;
    if (item == runEnd + 1) {
      runEnd = item;
    } else {
      ZRETURN_ON_ERROR(mRanges.AddTail(IndexRange(int16(runStart), int16(runEnd))));
      runStart = runEnd = item;
    }
    previous = item;
  }
  // The loop stores a run only when a gap follows, so the last one, (9, 9) in the example, is
  // added here.
  return mRanges.AddTail(IndexRange(int16(runStart), int16(runEnd)));
}

// ---- Comparing ----------------------------------------------------------------------------------

uint32 IndexRangeSet::CalculateChecksum() const {
  uint32 sum = 0;
  // A range (0, 0) adds 0, so equal sums do not prove equal sets.
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++) sum += mRanges[i].GetWord();
  return sum;
}

uint32 IndexRangeSet::HashCode() const {
  uint32 sum = 0;
  // The factor makes order count: (1, 1), (2, 2) gives 5 * 65537, the reverse order 4 * 65537.
  for (uint32 i = 0; i < mRanges.GetNumItems(); i++) sum += (i + 1) * mRanges[i].GetWord();
  return (sum == 0xFFFFFFFFu) ? 0 : sum;
}

bool IndexRangeSet::operator==(const IndexRangeSet& o) const {
  const uint32 count = mRanges.GetNumItems();
  if (count != o.mRanges.GetNumItems()) return false;
  for (uint32 i = 0; i < count; i++)
    if (mRanges[i] != o.mRanges[i]) return false;
  return true;
}

}  // namespace orvacommon
