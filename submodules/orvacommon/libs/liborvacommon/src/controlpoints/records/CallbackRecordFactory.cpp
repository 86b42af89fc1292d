#include "controlpoints/records/CallbackRecordFactory.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/records/AVBFailoverCallbackRecord.h"
#include "controlpoints/records/AVBPresentationTimeCallbackRecord.h"
#include "controlpoints/records/AddressInfoCallbackRecord.h"
#include "controlpoints/records/AfterEventCallbackRecord.h"
#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"
#include "controlpoints/records/CallbackRecordMakers.h"
#include "controlpoints/records/DeckPositionCallbackRecord.h"
#include "controlpoints/records/EffectiveTrajectoryParameterCallbackRecord.h"
#include "controlpoints/records/FREnvelopeCallbackRecord.h"
#include "controlpoints/records/IntroDurationCallbackRecord.h"
#include "controlpoints/records/MatrixRowNameOrCommentCallbackRecord.h"
#include "controlpoints/records/MatrixRowPositionCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.h"
#include "controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.h"
#include "controlpoints/records/NameOrCommentCallbackRecord.h"
#include "controlpoints/records/NetworkSettingsCallbackRecord.h"
#include "controlpoints/records/NormalizedWrapperCallbackRecord.h"
#include "controlpoints/records/PointDetailCallbackRecord.h"
#include "controlpoints/records/PolarMatrixRowPositionCallbackRecord.h"
#include "controlpoints/records/PollingCallbackRecord.h"
#include "controlpoints/records/StringWrapperCallbackRecord.h"
#include "controlpoints/records/TestIndexCallbackRecord.h"
#include "controlpoints/records/UDPPanicCallbackRecord.h"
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
/** Spare objects of the pooled kinds that clients make and drop often. */
constexpr zorbel::uint32 kNameOrCommentSpares = 100;
constexpr zorbel::uint32 kWrapperSpares = 100;

/** One past the highest record kind of the address facts. */
constexpr zorbel::uint32 kNumRecordKinds = 38;

/** A dropout is reported for this long after its time, nanoseconds. */
constexpr zorbel::int64 kDropoutWindowEndNanos = 2000000000;
/** (FreeReels Dropout Status d): the deck index is the fourth token. */
constexpr zorbel::uint32 kDropoutIndexPosition = 3;

/** Sets up a record that follows an attribute of the automation database. */
CallbackRecordRef SetUpAttribute(AbstractDBObjectAttributeCallbackRecord* record, const CallbackRecordRequest& request) {
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);  // counted before the set-up runs
  record->SetupAttribute(request.gateway, request.address, request.automationGateway);
  return result;
}

template <class Kind>
CallbackRecordRef MakeAttributeRecord(const CallbackRecordRequest& request) {
  return SetUpAttribute(AllocateRecord<Kind>(), request);
}

template <class Kind, zorbel::uint32 Spares>
CallbackRecordRef MakePooledAttributeRecord(const CallbackRecordRequest& request) {
  return SetUpAttribute(ObtainPooledRecord<Kind, Spares>(), request);
}

/** (FreeReels Dropout Status d): true for two seconds after (FreeReels Dropout TimeBase d). */
CallbackRecordRef MakeDropoutRecord(const CallbackRecordRequest& request) {
  AfterEventCallbackRecord* record = AllocateRecord<AfterEventCallbackRecord>();
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);
  const ControlPointAddress event(CPK_FreeReels, CPK_Dropout, CPK_TimeBase,
                                  request.address.GetToken(kDropoutIndexPosition));
  record->SetupAfterEvent(request.gateway, request.address, event, 0, kDropoutWindowEndNanos);
  return result;
}

CallbackRecordRef MakePollingRecord(const CallbackRecordRequest& request) {
  PollingCallbackRecord* record = AllocateRecord<PollingCallbackRecord>();
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);
  record->SetupPolling(request.gateway, request.address, PollingCallbackRecord::kDefaultPollIntervalNanos);
  return result;
}

/** Built with the owning hub's shared deck watchers (none without a hub). */
CallbackRecordRef MakeEnvelopeRecord(const CallbackRecordRequest& request) {
  FreeReelsDeckWatcherRegistry* registry =
      request.gateway ? &request.gateway->GetFreeReelsDeckWatcherCache() : nullptr;
  FREnvelopeCallbackRecord* record = AllocateRecord<FREnvelopeCallbackRecord>(registry);
  if (record == nullptr) return CallbackRecordRef();
  CallbackRecordRef result(record);
  record->SetupCallback(request.gateway, request.address);
  return result;
}

// The maker of each record kind, by the kind's number. A kind without its class in the library
// yet keeps MakePlainCallbackRecord in its row: such an address gets a plain record, whose value
// the system never sends.
const CallbackRecordMaker kRecordMakers[kNumRecordKinds] = {
    &MakePlainCallbackRecord,  //  0 no kind: plain
    &MakePooledRecord<FadingValueCallbackRecord, 250>,  //  1
    &MakePooledRecord<FadingDecibelValueCallbackRecord, 250>,  //  2
    &MakeWatcherRegistryRecord<MatrixLevelCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  //  3
    &MakeNewRecord<DeckPositionCallbackRecord>,  //  4
    &MakeWatcherRegistryRecord<MatrixRowPositionCallbackRecord, &BasicControlPointValueUpdateGateway::GetTrajectoryWatcherCache>,  //  5
    &MakeWatcherRegistryRecord<EffectiveTrajectoryParameterCallbackRecord, &BasicControlPointValueUpdateGateway::GetTrajectoryWatcherCache>,  //  6
    &MakePlainCallbackRecord,  //  7 plain by design
    &MakeNewRecord<AutomationActiveDurationCallbackRecord>,  //  8
    &MakeWatcherRegistryRecord<MatrixRowTrajectoryPositionCallbackRecord, &BasicControlPointValueUpdateGateway::GetTrajectoryWatcherCache>,  //  9
    &MakeNewRecord<AddressInfoCallbackRecord>,  // 10
    &MakePlainCallbackRecord,  // 11 plain by design
    &MakeSystemTimeBaseRecord,  // 12
    &MakeDropoutRecord,  // 13
    &MakePollingRecord,  // 14
    &MakeNewRecord<TestIndexCallbackRecord>,  // 15
    &MakeAttributeRecord<NetworkSettingsCallbackRecord>,  // 16
    &MakeWatcherRegistryRecord<TrisetNameCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  // 17
    &MakeNewRecord<MTCCountCallbackRecord>,  // 18
    &MakePlainCallbackRecord,  // 19 plain by design
    &MakeNewRecord<PointDetailCallbackRecord>,  // 20
    &MakeEnvelopeRecord,  // 21
    &MakePooledRecord<EffectiveLevelCallbackRecord, 1000>,  // 22
    &MakePooledRecord<EffectiveSoloCallbackRecord, 500>,  // 23
    &MakePooledAttributeRecord<NameOrCommentCallbackRecord, kNameOrCommentSpares>,  // 24
    &MakePooledRecord<EffectiveDelayCallbackRecord, 500>,  // 25
    &MakePooledRecord<StringWrapperCallbackRecord, kWrapperSpares>,  // 26
    &MakePooledRecord<NormalizedWrapperCallbackRecord, kWrapperSpares>,  // 27
    &MakeNewRecord<MatrixRowTrajectoryMovingCallbackRecord>,  // 28
    &MakeNewRecord<UDPPanicCallbackRecord>,  // 29
    &MakeAttributeRecord<AVBFailoverCallbackRecord>,  // 30
    &MakePlainCallbackRecord,  // 31 plain by design
    &MakeWatcherRegistryRecord<ZoneGramStatusCallbackRecord, &BasicControlPointValueUpdateGateway::GetZoneGramWatcherCache>,  // 32
    &MakeNewRecord<IntroDurationCallbackRecord>,  // 33
    &MakeAttributeRecord<AVBPresentationTimeCallbackRecord>,  // 34
    &MakePooledRecord<MatrixRowNameOrCommentCallbackRecord, kNameOrCommentSpares>,  // 35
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
