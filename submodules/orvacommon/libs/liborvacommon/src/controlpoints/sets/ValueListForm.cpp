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

uint32 Min(uint32 a, uint32 b) { return (a < b) ? a : b; }

// A repeat needs the very same time information, not just an equal payload: operator== ignores
// the time stamp, the cue-list-player index and the subcue.
bool IsRepeatOf(const ControlPointValue& v, const ControlPointValue& prev) {
  return (v.GetTimeStamp() == prev.GetTimeStamp()) && (v.GetCueListPlayerIndex() == prev.GetCueListPlayerIndex()) &&
         (v.GetSubcueIndex() == prev.GetSubcueIndex()) && (v == prev);
}

// The one walk behind FlattenValues and ValuesFlattenedSize, so that both always agree. With a
// null buffer it only counts. Returns 0 when nothing could be walked. A walk that hands out runs
// of copies (a list read with repeat bytes) is written run by run.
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
  const auto addCopies = [&](uint32 n) {
    while (n > 0) {
      if ((copiesInLastByte > 0) && (copiesInLastByte < kValueListMaxCopiesPerRepeatByte)) {
        const uint32 k = Min(n, kValueListMaxCopiesPerRepeatByte - copiesInLastByte);
        if (out) out[pos - 1] = uint8(out[pos - 1] + k);
        copiesInLastByte += k;
        n -= k;
      } else {
        const uint32 k = Min(n, kValueListMaxCopiesPerRepeatByte);
        if (out) out[pos] = uint8(kValueListRepeatByte + (k - 1));
        pos++;
        copiesInLastByte = k;
        n -= k;
      }
    }
  };
  for (uint32 i = 0; i < count;) {
    uint32 copies = 1;
    const ControlPointValue* v = it()->GetNextRun(count - i, copies);
    if (v == nullptr) break;
    if ((i > 0) && IsRepeatOf(*v, prev)) {
      addCopies(copies);
    } else {
      const uint32 n = v->FlattenedSize();
      if (out) {
        const status_t ret = v->Flatten(out + pos);
        if (valueStatus) *valueStatus |= ret;
      }
      pos += n;
      prev = *v;
      copiesInLastByte = 0;
      addCopies(copies - 1);
    }
    i += copies;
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

status_t UnflattenControlPointValues(zorbel::Queue<ControlPointValue>& list, zorbel::Queue<uint32>& runEnds,
                                     const uint8* data, uint32 size) {
  if (size < kValueListCountSize) return zorbel::kOK;
  const uint32 startValues = list.GetNumItems();
  const uint32 startRuns = runEnds.GetNumItems();
  // Values the list stands for: the last run's end, or one per value while there are no runs.
  const uint32 start = runEnds.HasItems() ? runEnds.Tail() : startValues;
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
  // at once (and no more than the bytes can hold apart from copies), and the list grows (doubling)
  // with the values that really arrive.
  ZRETURN_ON_ERROR(list.EnsureSize(startValues + Min(Min(count, remaining), kMaxValuesReservedAhead)));

  const uint8* p = data + kValueListCountSize;
  const uint8* const end = data + size;
  uint32 held = start;      // values the list stands for so far
  bool afterValue = false;  // a value of this list has been read: a repeat byte may follow
  status_t ret = zorbel::kOK;
  while ((p < end) && ret.IsOK()) {
    if (*p & kRepeatBit) {
      const uint32 n = uint32(*p & 0x7F) + 1;
      if (!afterValue || (n > target - held)) {
        ret = zorbel::kBadData;
        break;
      }
      // The first copies make every value so far a run of its own.
      if (runEnds.IsEmpty()) {
        ret = runEnds.EnsureSize(list.GetNumItems());
        for (uint32 i = 0; (i < list.GetNumItems()) && ret.IsOK(); i++) ret = runEnds.AddTail(i + 1);
      }
      held += n;
      if (ret.IsOK()) runEnds.Tail() = held;
      p++;
      continue;
    }
    if (held >= target) {
      ret = zorbel::kBadData;
      break;
    }
    ControlPointValue* v = list.AddTailAndGet(ControlPointValue());
    if ((v == nullptr) || (runEnds.HasItems() && runEnds.AddTail(held + 1).IsError())) {
      ret = zorbel::kOutOfMemory;
      break;
    }
    uint32 used = 0;
    ret = v->Unflatten(p, static_cast<uint32>(end - p), &used);
    afterValue = true;
    held++;
    p += used;
  }
  if (ret.IsOK() && (held != target)) ret = zorbel::kBadData;
  if (ret.IsError()) {  // a refused list appends nothing
    (void)list.EnsureSize(startValues, true);
    (void)runEnds.EnsureSize(startRuns, true);
  }
  return ret;
}

}  // namespace orvacommon
