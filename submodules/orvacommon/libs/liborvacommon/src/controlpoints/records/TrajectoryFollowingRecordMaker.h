// orvacommon::MakeTrajectoryFollowingRecord: the record factory's maker of the kinds that follow a
// trajectory through a TrajectoryWatcherHolder base (matrix row positions, playback offsets,
// effective trajectory parameters): such a record is built with the automation gateway it watches
// the database through and the owning hub's registry of shared trajectory watchers (none without
// a hub), then set up like every kind. Runs on the message thread.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_TRAJECTORYFOLLOWINGRECORDMAKER_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_TRAJECTORYFOLLOWINGRECORDMAKER_H

#include <new>

#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecordMakers.h"

namespace orvacommon {

template <class Kind>
CallbackRecordRef MakeTrajectoryFollowingRecord(const CallbackRecordRequest& request) {
  BasicControlPointValueUpdateGateway::TrajectoryWatcherCacheTable* registry =
      request.gateway ? &request.gateway->GetTrajectoryWatcherCache() : nullptr;
  Kind* record = new (std::nothrow) Kind(request.automationGateway, registry);
  if (record == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return CallbackRecordRef();
  }
  CallbackRecordRef result(record);  // counted before the set-up runs
  record->SetupCallback(request.gateway, request.address);
  return result;
}

}  // namespace orvacommon

#endif
