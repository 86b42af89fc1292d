#include "controlpoints/sets/ListValueSet.h"

#include <cstdio>

#include "controlpoints/sets/ListValueSetIteratorImplementation.h"
#include "controlpoints/sets/ValueListForm.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "ListValueSet";
const char* const kTextHeader = "ListValueSet(%i,%i): [";
const char* const kTextItem = "sub%1={%2}";
const char* const kTextEnd = "]";
constexpr uint32 kHeaderSize = 8;  // repeat index, reported size

}  // namespace

ListValueSet::ListValueSet() : mRepeatIndex(-1), mReportedSize(-1), mFlattening(false) {}

ListValueSet::ListValueSet(const ControlPointValue& value) : ListValueSet() { (void)mList.AddTail(value); }

ListValueSet::ListValueSet(const ListValueSet& other)
    : IControlPointValueSet(other),
      mList(other.mList),
      mRunEnds(other.mRunEnds),
      mRepeatIndex(other.mRepeatIndex),
      mReportedSize(other.mReportedSize),
      mFlattening(false) {}

ListValueSet& ListValueSet::operator=(const ListValueSet& other) {
  if (&other == this) return *this;
  if (other.mList.IsEmpty())
    mList.Clear(true);  // a pooled set gives its heap array back when reset
  else
    mList = other.mList;
  if (other.mRunEnds.IsEmpty())
    mRunEnds.Clear(true);
  else
    mRunEnds = other.mRunEnds;
  mRepeatIndex = other.mRepeatIndex;
  mReportedSize = other.mReportedSize;
  return *this;
}

zorbel::Queue<ControlPointValue>& ListValueSet::GetValueList() {
  SpreadRuns();
  return mList;
}

const zorbel::Queue<ControlPointValue>& ListValueSet::GetValueList() const {
  SpreadRuns();
  return mList;
}

const ControlPointValue* ListValueSet::GetValueAt(uint32 index) const {
  return (index < GetLength()) ? &mList[EntryAt(index, 0)] : nullptr;
}

uint32 ListValueSet::EntryAt(uint32 index, uint32 hint) const {
  if (mRunEnds.IsEmpty()) return index;
  // Walks go from one run to the next: the hint's run or the one after it, mostly.
  const uint32 n = mRunEnds.GetNumItems();
  if ((hint < n) && (index < mRunEnds[hint]) && ((hint == 0) || (index >= mRunEnds[hint - 1]))) return hint;
  if ((hint + 1 < n) && (index < mRunEnds[hint + 1]) && (index >= mRunEnds[hint])) return hint + 1;
  uint32 low = 0, high = n - 1;  // the first entry whose run ends after index
  while (low < high) {
    const uint32 mid = low + (high - low) / 2;
    if (mRunEnds[mid] > index)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

void ListValueSet::SpreadRuns() const {
  if (mRunEnds.IsEmpty()) return;
  zorbel::Queue<ControlPointValue> spread;
  if (spread.EnsureSize(GetLength()).IsError()) {
    mList.Clear();
    mRunEnds.Clear();
    return;
  }
  uint32 from = 0;
  for (uint32 i = 0; i < mList.GetNumItems(); i++) {
    for (; from < mRunEnds[i]; from++) (void)spread.AddTail(mList[i]);  // room made above
  }
  mList.SwapContents(spread);
  mRunEnds.Clear(true);
}

status_t ListValueSet::GetSize(uint32& count) const {
  count = ((mReportedSize >= 0) && !mFlattening) ? static_cast<uint32>(mReportedSize) : GetLength();
  return zorbel::kOK;
}

const char* ListValueSet::GetTypeName() const { return kTypeName; }

uint32 ListValueSet::CalculateChecksum() const {
  uint32 sum = kTypeCode + static_cast<uint32>(mRepeatIndex) + static_cast<uint32>(mReportedSize);
  uint32 from = 0;
  for (uint32 i = 0; i < mList.GetNumItems(); i++) {
    const uint32 to = mRunEnds.HasItems() ? mRunEnds[i] : i + 1;
    sum += (to - from) * mList[i].CalculateChecksum();  // once per copy, wrapping
    from = to;
  }
  return sum;
}

ControlPointValueSetIteratorRef ListValueSet::CreateIteratorImplementation() const {
  // While flattening the whole list is written whatever the reported size says (the size travels
  // in the header): a shorter run would announce more values than it holds, which readers refuse.
  return ListValueSetIteratorImplementation::Obtain(this, 0, mRepeatIndex, mFlattening ? -1 : mReportedSize);
}

uint32 ListValueSet::FlattenedSize() const {
  const FlatteningScope scope(*this);
  return kHeaderSize + ValuesFlattenedSize();
}

void ListValueSet::Flatten(uint8* buffer) const { (void)FlattenWithStatus(buffer); }

status_t ListValueSet::FlattenWithStatus(uint8* buffer) const {
  const FlatteningScope scope(*this);
  WriteValueSetInt32(buffer, static_cast<uint32>(mRepeatIndex));
  WriteValueSetInt32(buffer + 4, static_cast<uint32>(mReportedSize));
  status_t ret;
  (void)FlattenValues(buffer + kHeaderSize, &ret);
  return ret;
}

status_t ListValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  if (numBytes < kHeaderSize) {
    mList.Clear();
    mRunEnds.Clear();
    mRepeatIndex = -1;
    mReportedSize = -1;
    return zorbel::kOK;
  }
  mRepeatIndex = static_cast<int32>(ReadValueSetInt32(buffer));
  mReportedSize = static_cast<int32>(ReadValueSetInt32(buffer + 4));
  mList.Clear();
  mRunEnds.Clear();
  return UnflattenControlPointValues(mList, mRunEnds, buffer + kHeaderSize, numBytes - kHeaderSize);
}

zorbel::String ListValueSet::ToString() const {
  char header[48];
  snprintf(header, sizeof(header), kTextHeader, static_cast<int>(mRepeatIndex), static_cast<int>(mReportedSize));
  zorbel::String ret(header);
  for (uint32 i = 0; i < GetLength(); i++) {
    if (i > 0) ret += " ";
    ret += zorbel::String(kTextItem).SubstituteArg(i, "%u").SubstituteArg(GetValueAt(i)->ToString(false));
  }
  ret += kTextEnd;
  return ret;
}

}  // namespace orvacommon
