#include "controlpoints/records/CallbackRecordListAddressSetIteratorImplementation.h"

namespace orvacommon {

namespace {
// Builds the pool when the library loads, like every process-wide pool of sets and iterators.
[[maybe_unused]] const bool kPoolBuiltAtLoad = (CallbackRecordListAddressSetIteratorImplementation::GetPool(), true);
}  // namespace

ControlPointAddressSetIteratorRef CallbackRecordListAddressSetIteratorImplementation::Obtain(
    const CallbackRecordListAddressSet::RecordQueue* records, zorbel::uint32 index) {
  return ObtainPrepared([&](CallbackRecordListAddressSetIteratorImplementation& it) {
    it.mRecords = records;
    it.mIndex = index;
  });
}

const ControlPointAddress* CallbackRecordListAddressSetIteratorImplementation::GetNext() {
  if (mRecords == nullptr || mIndex >= mRecords->GetNumItems()) return nullptr;
  return &(*mRecords)[mIndex++]()->GetAddress();
}

}  // namespace orvacommon
