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
      mRepeatIndex(other.mRepeatIndex),
      mReportedSize(other.mReportedSize),
      mFlattening(false) {}

ListValueSet& ListValueSet::operator=(const ListValueSet& other) {
  if (&other == this) return *this;
  if (other.mList.IsEmpty())
    mList.Clear(true);  // a pooled set gives its heap array back when reset
  else
    mList = other.mList;
  mRepeatIndex = other.mRepeatIndex;
  mReportedSize = other.mReportedSize;
  return *this;
}

status_t ListValueSet::GetSize(uint32& count) const {
  count = ((mReportedSize >= 0) && !mFlattening) ? static_cast<uint32>(mReportedSize) : mList.GetNumItems();
  return zorbel::kOK;
}

const char* ListValueSet::GetTypeName() const { return kTypeName; }

uint32 ListValueSet::CalculateChecksum() const {
  uint32 sum = kTypeCode + static_cast<uint32>(mRepeatIndex) + static_cast<uint32>(mReportedSize);
  for (uint32 i = 0; i < mList.GetNumItems(); i++) sum += mList[i].CalculateChecksum();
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
    mRepeatIndex = -1;
    mReportedSize = -1;
    return zorbel::kOK;
  }
  mRepeatIndex = static_cast<int32>(ReadValueSetInt32(buffer));
  mReportedSize = static_cast<int32>(ReadValueSetInt32(buffer + 4));
  mList.Clear();
  return UnflattenControlPointValues(mList, buffer + kHeaderSize, numBytes - kHeaderSize);
}

zorbel::String ListValueSet::ToString() const {
  char header[48];
  snprintf(header, sizeof(header), kTextHeader, static_cast<int>(mRepeatIndex), static_cast<int>(mReportedSize));
  zorbel::String ret(header);
  for (uint32 i = 0; i < mList.GetNumItems(); i++) {
    if (i > 0) ret += " ";
    ret += zorbel::String(kTextItem).SubstituteArg(i, "%u").SubstituteArg(mList[i].ToString(false));
  }
  ret += kTextEnd;
  return ret;
}

}  // namespace orvacommon
