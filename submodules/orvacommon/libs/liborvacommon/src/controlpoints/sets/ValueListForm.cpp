#include "controlpoints/sets/ValueListForm.h"

#include "controlpoints/sets/IControlPointValueSet.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint8 kRepeatBit = 0x80;
// Values a reader makes room for before it has read them.
constexpr uint32 kMaxValuesReservedAhead = 4096;

uint32 MinU32(uint32 a, uint32 b) { return (a < b) ? a : b; }

// A repeat needs the very same time information, not just an equal payload: operator== ignores
// the time stamp, the cue-list-player index and the subcue.
bool IsRepeatOf(const ControlPointValue& v, const ControlPointValue& prev) {
  return (v.GetTimeStamp() == prev.GetTimeStamp()) && (v.GetCueListPlayerIndex() == prev.GetCueListPlayerIndex()) &&
         (v.GetSubcueIndex() == prev.GetSubcueIndex()) && (v == prev);
}

// The one walk behind FlattenValues and ValuesFlattenedSize, so that both always agree. With a
// null buffer it only counts. Returns 0 when nothing could be walked.
uint32 WalkValues(const IControlPointValueSet& set, uint8* out, status_t* valueStatus) {
  if (valueStatus) *valueStatus = zorbel::kOK;
  uint32 count = 0;
  ControlPointValueSetIteratorRef it;
  if (set.GetSize(count).IsError() || set.GetIterator(it).IsError()) {
    if (out) WriteValueSetInt32(out, 0);
    return 0;
  }
  if (out) WriteValueSetInt32(out, count);
  uint32 pos = kValueListCountSize;
  // A copy, not a pointer: an iterator's value is only valid until its next call.
  ControlPointValue prev;
  uint32 copiesInLastByte = 0;  // copies the byte written last stands for; 0: it was no repeat byte
  for (uint32 i = 0; i < count; i++) {
    const ControlPointValue* v = it()->GetNext();
    if (v == nullptr) break;
    if ((i > 0) && IsRepeatOf(*v, prev)) {
      if ((copiesInLastByte > 0) && (copiesInLastByte < kValueListMaxCopiesPerRepeatByte)) {
        if (out) out[pos - 1]++;
        copiesInLastByte++;
      } else {
        if (out) out[pos] = kValueListRepeatByte;
        pos++;
        copiesInLastByte = 1;
      }
      continue;
    }
    const uint32 n = v->FlattenedSize();
    if (out) {
      const status_t ret = v->Flatten(out + pos);
      if (valueStatus) *valueStatus |= ret;
    }
    pos += n;
    prev = *v;
    copiesInLastByte = 0;
  }
  return pos;
}

}  // namespace

uint32 IControlPointValueSet::FlattenValues(uint8* buffer, status_t* valueStatus) const {
  return WalkValues(*this, buffer, valueStatus);
}

uint32 IControlPointValueSet::ValuesFlattenedSize() const {
  const uint32 n = WalkValues(*this, nullptr, nullptr);
  return (n == 0) ? kValueListCountSize : n;
}

uint32 OpenListValueSetFlattenedSize(const IControlPointValueSet& set) {
  return kListValueSetHeaderSize + set.ValuesFlattenedSize();
}

status_t FlattenAsOpenListValueSet(const IControlPointValueSet& set, uint8* buffer) {
  WriteValueSetInt32(buffer, 0xFFFFFFFF);      // repeat index -1: the last value
  WriteValueSetInt32(buffer + 4, 0xFFFFFFFF);  // reported size -1: the list length
  status_t ret;
  (void)set.FlattenValues(buffer + kListValueSetHeaderSize, &ret);
  return ret;
}

status_t UnflattenControlPointValues(zorbel::Queue<ControlPointValue>& list, const uint8* data, uint32 size) {
  if (size < kValueListCountSize) return zorbel::kOK;
  const uint32 start = list.GetNumItems();
  const uint32 count = ReadValueSetInt32(data);
  const uint32 remaining = size - kValueListCountSize;
  if (remaining == 0) return (count == 0) ? zorbel::kOK : zorbel::kBadData;

  // Refused before growing: a count the list cannot reach or the bytes cannot hold. One byte is
  // at least one value first, then at most 128 copies per further byte.
  const uint64 target64 = uint64(start) + count;
  const uint64 encodable = 1 + uint64(kValueListMaxCopiesPerRepeatByte) * (remaining - 1);
  if ((target64 > 0xFFFFFFFFull) || (count > encodable)) return zorbel::kBadData;
  const uint32 target = static_cast<uint32>(target64);

  // The count is only the sender's claim: room is made for at most kMaxValuesReservedAhead values
  // at once, and the list grows (doubling) with the values that really arrive.
  ZRETURN_ON_ERROR(list.EnsureSize(start + MinU32(count, kMaxValuesReservedAhead)));

  const uint8* p = data + kValueListCountSize;
  const uint8* const end = data + size;
  uint32 lastValueIndex = 0xFFFFFFFF;  // index of the most recent flattened value
  status_t ret = zorbel::kOK;
  while ((p < end) && ret.IsOK()) {
    const uint32 next = list.GetNumItems();
    if (*p & kRepeatBit) {
      const uint32 n = uint32(*p & 0x7F) + 1;
      if ((lastValueIndex == 0xFFFFFFFF) || (n > target - next)) {
        ret = zorbel::kBadData;
        break;
      }
      for (uint32 i = 0; (i < n) && ret.IsOK(); i++) ret = list.AddTail(ControlPointValue(list[lastValueIndex]));
      p++;
      continue;
    }
    if (next >= target) {
      ret = zorbel::kBadData;
      break;
    }
    ControlPointValue* v = list.AddTailAndGet(ControlPointValue());
    if (v == nullptr) {
      ret = zorbel::kOutOfMemory;
      break;
    }
    uint32 used = 0;
    ret = v->Unflatten(p, static_cast<uint32>(end - p), &used);
    lastValueIndex = next;
    p += used;
  }
  if (ret.IsOK() && (list.GetNumItems() != target)) ret = zorbel::kBadData;
  if (ret.IsError()) (void)list.EnsureSize(start, true);  // a refused list appends nothing
  return ret;
}

}  // namespace orvacommon
