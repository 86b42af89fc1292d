// orvacommon::CallbackRecordListAddressSetIteratorImplementation: the walk over a
// CallbackRecordListAddressSet, by index into its queue of records (counted from the queue's head).
//
// It refers to the queue without counting it: the queue must outlive it. Comes from a process-wide
// pool (built when the library loads, 100 spare objects).
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDLISTADDRESSSETITERATORIMPLEMENTATION_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDLISTADDRESSSETITERATORIMPLEMENTATION_H

#include "controlpoints/records/CallbackRecordListAddressSet.h"
#include "controlpoints/sets/PooledSetIterator.h"

namespace orvacommon {

class CallbackRecordListAddressSetIteratorImplementation
    : public PooledSetIterator<CallbackRecordListAddressSetIteratorImplementation,
                               IControlPointAddressSetIteratorImplementation> {
 public:
  CallbackRecordListAddressSetIteratorImplementation() : mRecords(nullptr), mIndex(0) {}

  /** A pooled iterator over records from index; null when the pool has no memory (reported). */
  static ControlPointAddressSetIteratorRef Obtain(const CallbackRecordListAddressSet::RecordQueue* records,
                                                  zorbel::uint32 index);

  ControlPointAddressSetIteratorRef Clone() const override { return Obtain(mRecords, mIndex); }
  /** The next record's address, or null at the end (the index then stays). */
  const ControlPointAddress* GetNext() override;

 private:
  const CallbackRecordListAddressSet::RecordQueue* mRecords;  // not counted; null: empty
  zorbel::uint32 mIndex;                                      // of the next record
};

}  // namespace orvacommon

#endif
