// orvacommon::MakeWatcherRegistryRecord: the record factory's maker of the kinds that follow shared
// watchers through holders: such a record is built with the automation gateway its watchers reach
// the database through and one of the owning hub's watcher registries (chosen by GetRegistry;
// none without a hub), then set up like every kind. The hub's registries share one type, so one maker
// serves zone map and trajectory followers alike. Runs on the message thread.
//
//   &MakeWatcherRegistryRecord<TrisetNameCallbackRecord,
//                              &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_WATCHERREGISTRYRECORDMAKER_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_WATCHERREGISTRYRECORDMAKER_H

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecordMakers.h"

namespace orvacommon {

template <class Kind, BasicControlPointValueUpdateGateway::ZoneGramWatcherCacheTable& (
                          BasicControlPointValueUpdateGateway::*GetRegistry)()>
CallbackRecordRef MakeWatcherRegistryRecord(const CallbackRecordRequest& request) {
  BasicControlPointValueUpdateGateway::ZoneGramWatcherCacheTable* registry =
      request.gateway ? &(request.gateway->*GetRegistry)() : nullptr;
  Kind* record = AllocateRecord<Kind>(request.automationGateway, registry);
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);  // counted before the set-up runs
  record->SetupCallback(request.gateway, request.address);
  return result;
}

}  // namespace orvacommon

#endif
