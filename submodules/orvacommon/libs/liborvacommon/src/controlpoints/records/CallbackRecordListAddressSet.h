// orvacommon::CallbackRecordListAddressSet: the addresses of a queue of callback records, as an
// address set, without copying them. The hub builds one on its stack over the records it has just
// dropped and hands it to the other gateways, which see the addresses in queue order.
//
// A view: it counts neither the queue nor the records, so it and its iterators must not outlive
// the queue (null stands for an empty set). Its type code is 'csi1', the list address set's, so
// its archive (the base form) reads back anywhere as a ListAddressSet; it cannot be restored
// itself ("Unimplemented"). Used on the thread that owns the queue.
//
//   zorbel::Queue<CallbackRecordRef> dropped;
//   CallbackRecordListAddressSet addresses(&dropped);
//   upstream->RemoveMixerSubscription(addresses, nullptr);
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDLISTADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDLISTADDRESSSET_H

#include "controlpoints/records/CallbackRecord.h"
#include "controlpoints/sets/IControlPointAddressSet.h"
#include "util/Queue.h"

namespace orvacommon {

class CallbackRecordListAddressSet : public IControlPointAddressSet {
 public:
  typedef zorbel::Queue<CallbackRecordRef> RecordQueue;

  /** 'csi1'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("csi1");

  /** Views records (not owned; null: empty). */
  explicit CallbackRecordListAddressSet(const RecordQueue* records = nullptr) : mRecords(records) {}
  ~CallbackRecordListAddressSet() override = default;

  const RecordQueue* GetRecords() const { return mRecords; }

  /** The number of records; 0 without a queue. */
  zorbel::uint32 GetSize() const override;
  const char* GetTypeName() const override;
  /** 'csi1' plus the hash code of every record's address, wrapping at 32 bits. */
  zorbel::uint32 CalculateChecksum() const override;
  /** The address of the first / last record; the all-zero address when there is none. */
  ControlPointAddress GetFirstAddress() const override;
  ControlPointAddress GetLastAddress() const override;
  /** A pooled iterator at the first record; null when the pool has no memory (reported). */
  ControlPointAddressSetIteratorRef CreateIteratorImplementation() const override;
  /** "Unimplemented": a view has no records of its own to read into. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive) override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** "Unimplemented", as SetFromArchive. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  const RecordQueue* mRecords;  // not owned; null: empty
};

}  // namespace orvacommon

#endif
