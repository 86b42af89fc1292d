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
    &MakePlainCallbackRecord,  //  1 FadingValueCallbackRecord, pooled, 250 spare
    &MakePlainCallbackRecord,  //  2 FadingDecibelValueCallbackRecord, pooled, 250 spare
    &MakePlainCallbackRecord,  //  3 MatrixLevelCallbackRecord: two map holders on the zone map watchers
    &MakePlainCallbackRecord,  //  4 DeckPositionCallbackRecord
    &MakeTrajectoryFollowingRecord<MatrixRowPositionCallbackRecord>,  //  5
    &MakeTrajectoryFollowingRecord<EffectiveTrajectoryParameterCallbackRecord>,  //  6
    &MakePlainCallbackRecord,  //  7 plain by design
    &MakeNewRecord<AutomationActiveDurationCallbackRecord>,  //  8
    &MakeTrajectoryFollowingRecord<MatrixRowTrajectoryPositionCallbackRecord>,  //  9
    &MakePlainCallbackRecord,  // 10 AddressInfoCallbackRecord
    &MakePlainCallbackRecord,  // 11 plain by design
    &MakePlainCallbackRecord,  // 12 SystemTimeBaseCallbackRecord: "max_timebase_history_length" read before the first
    &MakePlainCallbackRecord,  // 13 AfterEventCallbackRecord: SetupAfterEvent with (FreeReels Dropout TimeBase d)
    &MakePlainCallbackRecord,  // 14 PollingCallbackRecord: SetupPolling every 500000000 ns
    &MakePlainCallbackRecord,  // 15 TestIndexCallbackRecord
    &MakePlainCallbackRecord,  // 16 NetworkSettingsCallbackRecord: SetupAttribute with the automation gateway
    &MakePlainCallbackRecord,  // 17 TrisetNameCallbackRecord: one map holder on the zone map watchers
    &MakePlainCallbackRecord,  // 18 MTCCountCallbackRecord
    &MakePlainCallbackRecord,  // 19 plain by design
    &MakeNewRecord<PointDetailCallbackRecord>,  // 20
    &MakePlainCallbackRecord,  // 21 FREnvelopeCallbackRecord: deck watchers
    &MakePlainCallbackRecord,  // 22 EffectiveLevelCallbackRecord, pooled, 1000 spare
    &MakePlainCallbackRecord,  // 23 EffectiveSoloCallbackRecord, pooled, 500 spare
    &MakePlainCallbackRecord,  // 24 NameOrCommentCallbackRecord, pooled, 100 spare: SetupAttribute
    &MakePlainCallbackRecord,  // 25 EffectiveDelayCallbackRecord, pooled, 500 spare
    &MakePlainCallbackRecord,  // 26 StringWrapperCallbackRecord, pooled, 100 spare
    &MakePlainCallbackRecord,  // 27 NormalizedWrapperCallbackRecord, pooled, 100 spare
    &MakeNewRecord<MatrixRowTrajectoryMovingCallbackRecord>,  // 28
    &MakePlainCallbackRecord,  // 29 UDPPanicCallbackRecord
    &MakePlainCallbackRecord,  // 30 AVBFailoverCallbackRecord: SetupAttribute
    &MakePlainCallbackRecord,  // 31 plain by design
    &MakePlainCallbackRecord,  // 32 ZoneGramStatusCallbackRecord: automation gateway, zone map watchers
    &MakeNewRecord<IntroDurationCallbackRecord>,  // 33
    &MakePlainCallbackRecord,  // 34 AVBPresentationTimeCallbackRecord: SetupAttribute
    &MakePlainCallbackRecord,  // 35 MatrixRowNameOrCommentCallbackRecord, pooled, 100 spare
    &MakePlainCallbackRecord,  // 36 SystemTimeBaseDevianceCallbackRecord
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
