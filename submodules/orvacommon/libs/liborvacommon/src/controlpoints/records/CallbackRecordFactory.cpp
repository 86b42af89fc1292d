#include "controlpoints/records/CallbackRecordFactory.h"

#include "util/ObjectPool.h"

namespace orvacommon {

namespace {

/** Records are made and dropped with every subscription change; this many stay ready. */
constexpr zorbel::uint32 kPlainRecordSpares = 500;

zorbel::ObjectPool<CallbackRecord>& GetPlainRecordPool() {
  // Function-local: built on the first record, safely against concurrent first calls.
  static zorbel::ObjectPool<CallbackRecord> sPool(kPlainRecordSpares);
  return sPool;
}

}  // namespace

CallbackRecordRef GetCallbackRecordFromPool(const ControlPointAddress& address,
                                            BasicControlPointValueUpdateGateway* /*gateway*/,
                                            IAutomationUpdateGateway* /*automationGateway*/, bool /*allowSynthetic*/) {
  CallbackRecord* record = GetPlainRecordPool().ObtainObject();
  if (record == nullptr) return CallbackRecordRef();
  record->SetAddress(address);
  return CallbackRecordRef(record);
}

}  // namespace orvacommon
