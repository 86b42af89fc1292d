#include "controlpoints/records/CallbackRecordFactory.h"

#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"
#include "controlpoints/records/CallbackRecordMakers.h"
#include "controlpoints/records/EffectiveTrajectoryParameterCallbackRecord.h"
#include "controlpoints/records/IntroDurationCallbackRecord.h"
#include "controlpoints/records/MatrixRowPositionCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.h"
#include "controlpoints/records/PointDetailCallbackRecord.h"
#include "controlpoints/records/PolarMatrixRowPositionCallbackRecord.h"
#include "controlpoints/records/TrajectoryFollowingRecordMaker.h"
#include "controlpoints/records/WatcherRegistryRecordMaker.h"
#include "controlpoints/records/clock/MTCCountCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseDevianceCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveDelayCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveLevelCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveSoloCallbackRecord.h"
#include "controlpoints/records/fading/FadingDecibelValueCallbackRecord.h"
#include "controlpoints/records/zonemap/MatrixLevelCallbackRecord.h"
#include "controlpoints/records/zonemap/TrisetNameCallbackRecord.h"
#include "controlpoints/records/zonemap/ZoneGramStatusCallbackRecord.h"
#include "core/ControlPointAddressInfoTable.h"

namespace orvacommon {

namespace {

/** Records are made and dropped with every subscription change; this many stay ready. */
constexpr zorbel::uint32 kPlainRecordSpares = 500;

/** One past the highest record kind of the address facts. */
constexpr zorbel::uint32 kNumRecordKinds = 38;

// The maker of each record kind, by the kind's number. A kind that gets its class replaces
// MakePlainCallbackRecord in its row, and that is all: the pooled kinds with
// MakePooledRecord<Class, spares>, the others with MakeNewRecord<Class> or, where construction or
// set-up takes more than the hub and the address, a maker of their own. Until then such an
// address gets a plain record, whose value the system never sends.
const CallbackRecordMaker kRecordMakers[kNumRecordKinds] = {
    &MakePlainCallbackRecord,  //  0 no kind: plain
    &MakePooledRecord<FadingValueCallbackRecord, 250>,  //  1
    &MakePooledRecord<FadingDecibelValueCallbackRecord, 250>,  //  2
    &MakeWatcherRegistryRecord<MatrixLevelCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  //  3
    &MakePlainCallbackRecord,  //  4 DeckPositionCallbackRecord
    &MakeTrajectoryFollowingRecord<MatrixRowPositionCallbackRecord>,  //  5
    &MakeTrajectoryFollowingRecord<EffectiveTrajectoryParameterCallbackRecord>,  //  6
    &MakePlainCallbackRecord,  //  7 plain by design
    &MakeNewRecord<AutomationActiveDurationCallbackRecord>,  //  8
    &MakeTrajectoryFollowingRecord<MatrixRowTrajectoryPositionCallbackRecord>,  //  9
    &MakePlainCallbackRecord,  // 10 AddressInfoCallbackRecord
    &MakePlainCallbackRecord,  // 11 plain by design
    &MakeSystemTimeBaseRecord,  // 12
    &MakePlainCallbackRecord,  // 13 AfterEventCallbackRecord: SetupAfterEvent with (FreeReels Dropout TimeBase d)
    &MakePlainCallbackRecord,  // 14 PollingCallbackRecord: SetupPolling every 500000000 ns
    &MakePlainCallbackRecord,  // 15 TestIndexCallbackRecord
    &MakePlainCallbackRecord,  // 16 NetworkSettingsCallbackRecord: SetupAttribute with the automation gateway
    &MakeWatcherRegistryRecord<TrisetNameCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  // 17
    &MakeNewRecord<MTCCountCallbackRecord>,  // 18
    &MakePlainCallbackRecord,  // 19 plain by design
    &MakeNewRecord<PointDetailCallbackRecord>,  // 20
    &MakePlainCallbackRecord,  // 21 FREnvelopeCallbackRecord: deck watchers
    &MakePooledRecord<EffectiveLevelCallbackRecord, 1000>,  // 22
    &MakePooledRecord<EffectiveSoloCallbackRecord, 500>,  // 23
    &MakePlainCallbackRecord,  // 24 NameOrCommentCallbackRecord, pooled, 100 spare: SetupAttribute
    &MakePooledRecord<EffectiveDelayCallbackRecord, 500>,  // 25
    &MakePlainCallbackRecord,  // 26 StringWrapperCallbackRecord, pooled, 100 spare
    &MakePlainCallbackRecord,  // 27 NormalizedWrapperCallbackRecord, pooled, 100 spare
    &MakeNewRecord<MatrixRowTrajectoryMovingCallbackRecord>,  // 28
    &MakePlainCallbackRecord,  // 29 UDPPanicCallbackRecord
    &MakePlainCallbackRecord,  // 30 AVBFailoverCallbackRecord: SetupAttribute
    &MakePlainCallbackRecord,  // 31 plain by design
    &MakeWatcherRegistryRecord<ZoneGramStatusCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  // 32
    &MakeNewRecord<IntroDurationCallbackRecord>,  // 33
    &MakePlainCallbackRecord,  // 34 AVBPresentationTimeCallbackRecord: SetupAttribute
    &MakePlainCallbackRecord,  // 35 MatrixRowNameOrCommentCallbackRecord, pooled, 100 spare
    &MakeNewRecord<SystemTimeBaseDevianceCallbackRecord>,  // 36
    &MakeNewRecord<PolarMatrixRowPositionCallbackRecord>,  // 37
};

}  // namespace

CallbackRecordRef MakePlainCallbackRecord(const CallbackRecordRequest& request) {
  // Function-local: built on the first record, safely against concurrent first calls.
  static zorbel::ObjectPool<CallbackRecord> sPool(kPlainRecordSpares);
  CallbackRecord* record = sPool.ObtainObject();
  if (record == nullptr) return CallbackRecordRef();
  record->SetAddress(request.address);
  return CallbackRecordRef(record);
}

CallbackRecordRef GetCallbackRecordFromPool(const ControlPointAddress& address,
                                            BasicControlPointValueUpdateGateway* gateway,
                                            IAutomationUpdateGateway* automationGateway, bool allowSynthetic) {
  const CallbackRecordRequest request{address, gateway, automationGateway};
  // An address the facts do not list has kind 38, past the table: a plain record.
  const zorbel::uint32 kind = GetControlPointAddressInfo(address).synP;
  if (!allowSynthetic || kind >= kNumRecordKinds) return MakePlainCallbackRecord(request);
  return kRecordMakers[kind](request);
}

}  // namespace orvacommon
