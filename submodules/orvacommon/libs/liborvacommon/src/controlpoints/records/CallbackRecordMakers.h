// How the record factory makes the record of one kind: a maker takes the request (the address,
// the hub that will own the record and the automation gateway its kind may watch) and returns
// the record, set up, in a counting reference, or null when none could be made.
//
// Most kinds need nothing beyond their class: a pooled kind is MakePooledRecord<Class, spares>,
// a kind allocated one by one MakeNewRecord<Class>. Both take the record (the pool reports its own
// failure, an allocation failure is reported here), make it the result before the set-up runs, so
// that a record is returned whatever the set-up does, and then call SetupCallback(hub, address).
// A kind whose construction or set-up takes more writes a maker of its own with this signature.
//
// The pools are function-local, one per kind, made on first use (safe against concurrent first
// calls), shared by the whole process and locked by themselves. Makers run on the message thread.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDMAKERS_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDMAKERS_H

#include <new>
#include <utility>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/records/CallbackRecord.h"
#include "support/ZorbelSupport.h"
#include "util/ObjectPool.h"

namespace orvacommon {

class BasicControlPointValueUpdateGateway;
class IAutomationUpdateGateway;

/** What a maker is asked for. */
struct CallbackRecordRequest {
  const ControlPointAddress& address;
  BasicControlPointValueUpdateGateway* gateway;   // the owner-to-be; may be null
  IAutomationUpdateGateway* automationGateway;    // may be null
};

typedef CallbackRecordRef (*CallbackRecordMaker)(const CallbackRecordRequest& request);

/** A plain record from its pool (500 spare objects), holding the address, with no gateway: its
 *  value comes from the connected system. */
CallbackRecordRef MakePlainCallbackRecord(const CallbackRecordRequest& request);

/** A record of Kind from the kind's own pool, which keeps Spares free objects (one pool per kind,
 *  made on first use); null when the pool has none (it reports that itself). */
template <class Kind, zorbel::uint32 Spares>
Kind* ObtainPooledRecord() {
  static zorbel::ObjectPool<Kind> sPool(Spares);
  return sPool.ObtainObject();
}

/** A record of Kind allocated on its own (deleted with its last reference), constructed with args;
 *  null, reported, when there is no memory. */
template <class Kind, class... Args>
Kind* AllocateRecord(Args&&... args) {
  Kind* record = new (std::nothrow) Kind(std::forward<Args>(args)...);
  if (record == nullptr) ZWARN_OUT_OF_MEMORY;
  return record;
}

/** A record of Kind from the kind's own pool, which keeps Spares free objects; set up. */
template <class Kind, zorbel::uint32 Spares>
CallbackRecordRef MakePooledRecord(const CallbackRecordRequest& request) {
  Kind* record = ObtainPooledRecord<Kind, Spares>();
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);
  record->SetupCallback(request.gateway, request.address);
  return result;
}

/** A record of Kind allocated on its own (deleted with its last reference); set up. */
template <class Kind>
CallbackRecordRef MakeNewRecord(const CallbackRecordRequest& request) {
  Kind* record = AllocateRecord<Kind>();
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);
  record->SetupCallback(request.gateway, request.address);
  return result;
}

}  // namespace orvacommon

#endif
