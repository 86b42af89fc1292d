// The record factory: every record kind of the address facts gives its class, from its pool or
// allocated on its own, set up with the hub, the address and what its kind needs (the automation
// gateway, the event address and window, the poll interval, the deck watchers); plain records for
// the kinds the system itself serves, for unlisted addresses and when synthetic records are off.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "controlpoints/records/AVBFailoverCallbackRecord.h"
#include "controlpoints/records/AVBPresentationTimeCallbackRecord.h"
#include "controlpoints/records/AddressInfoCallbackRecord.h"
#include "controlpoints/records/AfterEventCallbackRecord.h"
#include "controlpoints/records/AutomationActiveDurationCallbackRecord.h"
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
#include "controlpoints/records/clock/MTCCountCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"
#include "controlpoints/records/clock/SystemTimeBaseDevianceCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveDelayCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveLevelCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveSoloCallbackRecord.h"
#include "controlpoints/records/fading/FadingDecibelValueCallbackRecord.h"
#include "controlpoints/records/fading/FadingValueCallbackRecord.h"
#include "controlpoints/records/zonemap/MatrixLevelCallbackRecord.h"
#include "controlpoints/records/zonemap/TrisetNameCallbackRecord.h"
#include "controlpoints/records/zonemap/ZoneGramStatusCallbackRecord.h"
#include "core/ControlPointAddressInfoTable.h"
#include "orvacommon/automation/AutomationTestSupport.h"
#include "orvacommon/gateways/GatewayTestSupport.h"

namespace gwtest {
namespace {

using namespace orvacommon;

typedef ControlPointAddress A;
// The loop replaces this zero with 38, the kind that the facts report for an address they don't
// list.
constexpr uint32 kPlain = 0;  // the kind column of the rows whose class is the plain record

/** What a row checks beyond class, pool and the common set-up. */
typedef std::function<void(CallbackRecord&, BasicControlPointValueUpdateGateway&)> ExtraCheck;

// Comparing type ids demands the exact class. A dynamic_cast would also accept a derived one, so a
// synthetic record would pass wherever a plain record is expected.
template <class Kind>
bool Is(const CallbackRecord& r) {
  return typeid(r) == typeid(Kind);
}

// One row pairs an address with the record expected for it. The class is held as a function
// pointer, since a type itself can't be stored in a table, and its name is kept beside it for the
// failure messages.
struct Row {
  uint32 kind;  // the facts' synP of the address
  A address;
  bool (*isClass)(const CallbackRecord&);
  const char* className;
  bool pooled;
  // This may be empty; the loop tests it before the call.
  ExtraCheck extra;
};

// The extra check is the variadic tail because the preprocessor splits arguments at commas outside
// parentheses, even within the braces of a lambda body. The class is used twice, as the type to
// test for and, turned into a string, as the name to print.
#define KIND(kind, address, Class, pooled, ...) \
  Row { kind, address, &Is<Class>, #Class, pooled, __VA_ARGS__ }

// The members are built in the order they are declared and destroyed in reverse. The hub holds on
// to parts of the other two, so it has to stay last: moved up, it would be handed addresses of
// objects that don't exist yet, and would outlive them at the end.
class FactoryTest : public ::testing::Test {
 protected:
  FactoryTest() : hub(nullptr, ControlPointValueUpdateGatewayRef(&upstream, false), &stack.gateway) {}
  // The hub is told of its upstream connection before each test body runs, so records are made
  // against a hub that counts as connected.
  void SetUp() override { hub.NotifyUpstreamConnected(); }

  autotest::CompleteStack stack;  // outlives the hub and the records
  RecordingGateway upstream;
  BasicControlPointValueUpdateGateway hub;
};

TEST_F(FactoryTest, EveryKindGivesItsClassMadeAndSetUpAsItsKindWants) {
  IAutomationUpdateGateway* automation = &stack.gateway;
  // An empty function marks the rows without an extra check. Calling it would throw, hence the
  // test in the loop.
  const ExtraCheck none;
  // The cast is to a reference, so a record of the wrong class throws std::bad_cast and fails the
  // test instead of leading to a null pointer. The expected gateway is the one passed to the
  // factory, compared by address.
  const auto attribute = [automation](CallbackRecord& r, BasicControlPointValueUpdateGateway&) {
    EXPECT_EQ(dynamic_cast<AbstractDBObjectAttributeCallbackRecord&>(r).GetRegisteredAutomationGateway(), automation);
  };
  // Rows run in the order of their kind number, which makes a new kind easy to place. Each address
  // is chosen so that the facts assign it that kind, and the loop checks this before it looks at
  // the record. Kinds 7, 11 and 31 expect the plain class although the facts list their addresses.
  const Row rows[] = {
      KIND(1, A(CPK_Input, CPK_Pan, 3), FadingValueCallbackRecord, true, none),
      KIND(2, A(CPK_Input, CPK_Level, 3), FadingDecibelValueCallbackRecord, true, none),
      KIND(3, A(CPK_MatrixRow, CPK_Output, CPK_Level, 3, 4), MatrixLevelCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway& hub) {
             auto& level = dynamic_cast<MatrixLevelCallbackRecord&>(r);
             // Both maps have to point to the cache of this very hub. A cache of their own would
             // also be non-null, so the check compares addresses.
             EXPECT_EQ(level.GetMapA().GetRegistry(), &hub.GetZoneGramWatcherCache());
             EXPECT_EQ(level.GetMapB().GetRegistry(), &hub.GetZoneGramWatcherCache());
           }),
      KIND(4, A(CPK_FreeReels, CPK_Deck, CPK_Position, 0, 1), DeckPositionCallbackRecord, false, none),
      KIND(5, A(CPK_MatrixRow, CPK_Position, 3), MatrixRowPositionCallbackRecord, false, none),
      KIND(6, A(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Level, 3), EffectiveTrajectoryParameterCallbackRecord,
           false, none),
      KIND(7, A(CPK_CueListPlayer, CPK_Active, CPK_CueList, CPK_ID, 0), CallbackRecord, true, none),
      KIND(8, A(CPK_CueListPlayer, CPK_Active, CPK_Duration, 0), AutomationActiveDurationCallbackRecord, false, none),
      KIND(9, A(CPK_MatrixRow, CPK_Trajectory, CPK_Position, 3), MatrixRowTrajectoryPositionCallbackRecord, false, none),
      KIND(10, A(CPK_Info, CPK_Input, CPK_Level, 3), AddressInfoCallbackRecord, false, none),
      KIND(11, A(CPK_FreeReels, CPK_Deck, CPK_Media, 0, 1), CallbackRecord, true, none),
      KIND(12, A(CPK_System, CPK_TimeBase), SystemTimeBaseCallbackRecord, false, none),
      KIND(13, A(CPK_FreeReels, CPK_Dropout, CPK_Status, 5), AfterEventCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway&) {
             auto& after = dynamic_cast<AfterEventCallbackRecord&>(r);
             // The source address is the record's own with its last keyword changed from Status to
             // TimeBase and the index 5 kept.
             EXPECT_EQ(after.GetSourceAddress(), A(CPK_FreeReels, CPK_Dropout, CPK_TimeBase, 5));
             EXPECT_EQ(after.GetWindowStart(), 0);
             EXPECT_EQ(after.GetWindowEnd(), 2000000000);
           }),
      KIND(14, A(CPK_Input, CPK_Active, CPK_Channel, CPK_Set, 2), PollingCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway&) {
             EXPECT_EQ(dynamic_cast<PollingCallbackRecord&>(r).GetPollInterval(), 500000000);
           }),
      KIND(15, A(CPK_Output, CPK_Channel, CPK_Test, CPK_Active, CPK_Index), TestIndexCallbackRecord, false, none),
      KIND(16, A(CPK_System, CPK_Network, CPK_Settings), NetworkSettingsCallbackRecord, false, attribute),
      KIND(17, A(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_A, 3), TrisetNameCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway& hub) {
             EXPECT_EQ(dynamic_cast<TrisetNameCallbackRecord&>(r).GetMapHolder().GetRegistry(),
                       &hub.GetZoneGramWatcherCache());
           }),
      KIND(18, A(CPK_System, CPK_TimeCode, CPK_Count), MTCCountCallbackRecord, false, none),
      KIND(20, A(CPK_MatrixRow, CPK_Position, CPK_X, 3), PointDetailCallbackRecord, false, none),
      KIND(21, A(CPK_FreeReels, CPK_Deck, CPK_Track, CPK_Level, 0, 1, 2), FREnvelopeCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway& hub) {
             auto& envelope = dynamic_cast<FREnvelopeCallbackRecord&>(r);
             EXPECT_EQ(envelope.GetRegistry(), &hub.GetFreeReelsDeckWatcherCache());
             // The last three numbers of the address are 0, 1 and 2; the second gives the deck and
             // the third the track.
             EXPECT_EQ(envelope.GetTrack(), 2);
             // A failed ASSERT leaves just this lambda, which it can do because the lambda returns
             // void. It protects the dereference on the next line, and the loop then goes on with
             // the next row.
             ASSERT_NE(envelope.GetWatcher()(), nullptr);
             EXPECT_EQ(envelope.GetWatcher()()->GetDeck(), 1);
           }),
      KIND(22, A(CPK_Input, CPK_Effective, CPK_Level, 3), EffectiveLevelCallbackRecord, true, none),
      KIND(23, A(CPK_Input, CPK_Effective, CPK_Solo, 3), EffectiveSoloCallbackRecord, true, none),
      KIND(24, A(CPK_ZoneGram, CPK_Name, 4), NameOrCommentCallbackRecord, true, attribute),
      KIND(25, A(CPK_Input, CPK_Effective, CPK_Delay, 3), EffectiveDelayCallbackRecord, true, none),
      KIND(26, A(CPK_ASCII, CPK_Input, CPK_Level, 3), StringWrapperCallbackRecord, true, none),
      KIND(27, A(CPK_Normalized, CPK_Input, CPK_Level, 3), NormalizedWrapperCallbackRecord, true, none),
      KIND(28, A(CPK_MatrixRow, CPK_Trajectory, CPK_Moving, 3), MatrixRowTrajectoryMovingCallbackRecord, false, none),
      KIND(29, A(CPK_System, CPK_Meter, CPK_Fault), UDPPanicCallbackRecord, false, none),
      KIND(30, A(CPK_System, CPK_AVB, CPK_Network, CPK_Enable, 1), AVBFailoverCallbackRecord, false, attribute),
      KIND(31, A(CPK_Input, CPK_Name, 3), CallbackRecord, true, none),
      KIND(32, A(CPK_ZoneGram, CPK_Status, 2), ZoneGramStatusCallbackRecord, false,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway& hub) {
             EXPECT_EQ(dynamic_cast<ZoneGramStatusCallbackRecord&>(r).GetRegistry(), &hub.GetZoneGramWatcherCache());
           }),
      KIND(33, A(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_WaitTime, CPK_Duration, 3), IntroDurationCallbackRecord,
           false, none),
      KIND(34, A(CPK_System, CPK_AVB, CPK_PresentationTime), AVBPresentationTimeCallbackRecord, false, attribute),
      KIND(35, A(CPK_MatrixRow, CPK_ZoneGram, CPK_Name, CPK_B, 3), MatrixRowNameOrCommentCallbackRecord, true,
           [](CallbackRecord& r, BasicControlPointValueUpdateGateway&) {
             // The record also needs the address of the matching ID: Name is replaced by ID, while
             // B and the index 3 stay the same.
             EXPECT_EQ(dynamic_cast<MatrixRowNameOrCommentCallbackRecord&>(r).GetIdAddress(),
                       A(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, 3));
           }),
      KIND(36, A(CPK_System, CPK_TimeBase, CPK_Deviance), SystemTimeBaseDevianceCallbackRecord, false, none),
      KIND(37, A(CPK_MatrixRow, CPK_PolarPosition, 3), PolarMatrixRowPositionCallbackRecord, false, none),
      KIND(kPlain, A(CPK_Input, CPK_Fault, CPK_Fault, 9), CallbackRecord, true, none),  // not in the facts
  };
  for (const Row& row : rows) {
    // The checks below are shared by all rows, so without this trace a failure wouldn't tell which
    // row it came from.
    SCOPED_TRACE(std::string(row.className) + " " + row.address.ToString().GetChars());
    const ControlPointAddressInfo& facts = GetControlPointAddressInfo(row.address);
    // This guards the table itself. If the facts moved an address to another kind, the row would
    // otherwise test the wrong thing and blame the factory.
    EXPECT_EQ(facts.synP, row.kind == kPlain ? 38u : row.kind);

    // The reference lives for one pass of the loop, so each record is let go while the hub and the
    // stack still exist.
    const CallbackRecordRef record = GetCallbackRecordFromPool(row.address, &hub, automation, true);
    // This ends the whole test and not just the row, since everything after it dereferences the
    // record.
    ASSERT_NE(record(), nullptr);
    EXPECT_TRUE(row.isClass(*record())) << typeid(*record()).name();
    // A record from a pool has a manager and one allocated on its own has none, so this tells the
    // two origins apart.
    EXPECT_EQ(record()->GetManager() != nullptr, row.pooled);
    EXPECT_EQ(record()->GetAddress(), row.address);
    // Here the cast is to a pointer, as a null result is no failure: plain records aren't
    // synthetic and skip these checks. A synthetic record has to know the hub and also be known to
    // it, so both sides of the registration are checked.
    if (auto* synthetic = dynamic_cast<SyntheticCallbackRecord*>(record())) {
      EXPECT_EQ(synthetic->GetRegisteredGateway(), &hub);
      EXPECT_TRUE(hub.IsSubscriberRegistered(synthetic));
    }
    if (row.extra) row.extra(*record(), hub);
  }
}

TEST_F(FactoryTest, PlainRecordsWhenSyntheticRecordsAreOffAndDistinctPooledRecordsPerRequest) {
  // With synthetic records on, this address gives an EffectiveLevelCallbackRecord, as the second
  // half of the test shows. Any difference in the first half therefore comes from the last
  // argument alone.
  const A level(CPK_Input, CPK_Effective, CPK_Level, 3);
  const CallbackRecordRef plain = GetCallbackRecordFromPool(level, &hub, nullptr, false);
  ASSERT_NE(plain(), nullptr);
  EXPECT_TRUE(Is<CallbackRecord>(*plain()));
  EXPECT_NE(plain()->GetManager(), nullptr);
  // The plain record asks for a subscription upstream, so its value is to come from there.
  EXPECT_TRUE(plain()->NeedsUpstreamSubscription());

  const A other(CPK_Input, CPK_Effective, CPK_Level, 4);
  const CallbackRecordRef first = GetCallbackRecordFromPool(level, &hub, nullptr, true);
  // Both references are held at the same time. If the first were released before the second
  // request, the pool could hand out the same object again and the check for distinct records
  // would mean nothing.
  const CallbackRecordRef second = GetCallbackRecordFromPool(other, &hub, nullptr, true);
  ASSERT_NE(first(), nullptr);
  ASSERT_NE(second(), nullptr);
  EXPECT_NE(first(), second());
  EXPECT_TRUE(Is<EffectiveLevelCallbackRecord>(*first()));
  // Equal managers show that the two distinct records come from one pool, and the addresses
  // checked next show that each was set up for its own request.
  EXPECT_EQ(first()->GetManager(), second()->GetManager());  // one pool
  EXPECT_EQ(first()->GetAddress(), level);
  EXPECT_EQ(second()->GetAddress(), other);
}

// With no hub the factory must still give the class that the address calls for, and not fall back
// to a plain record or to null. The reference casts in this test check the class along the way,
// since they throw on any other.
TEST_F(FactoryTest, WithoutAHubRecordsAreStillBuiltWithoutGatewayOrSharedWatchers) {
  const A envelopeAddress(CPK_FreeReels, CPK_Deck, CPK_Track, CPK_Level, 0, 1, 2);
  const CallbackRecordRef envelope = GetCallbackRecordFromPool(envelopeAddress, nullptr, nullptr, true);
  ASSERT_NE(envelope(), nullptr);
  auto& record = dynamic_cast<FREnvelopeCallbackRecord&>(*envelope());
  // There is no hub to lend a shared cache, so the registry stays null, where the row for kind 21
  // expects the hub's own deck watcher cache.
  EXPECT_EQ(record.GetRegistry(), nullptr);
  EXPECT_EQ(record.GetRegisteredGateway(), nullptr);

  const CallbackRecordRef triset =
      GetCallbackRecordFromPool(A(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_B, 3), nullptr, nullptr, true);
  ASSERT_NE(triset(), nullptr);
  auto& trisetName = dynamic_cast<TrisetNameCallbackRecord&>(*triset());
  // The map holder is a part of the record with a registry of its own, so it is checked apart from
  // the record's gateway.
  EXPECT_EQ(trisetName.GetMapHolder().GetRegistry(), nullptr);
  EXPECT_EQ(trisetName.GetRegisteredGateway(), nullptr);

  const CallbackRecordRef name = GetCallbackRecordFromPool(A(CPK_ZoneGram, CPK_Name, 4), nullptr, nullptr, true);
  ASSERT_NE(name(), nullptr);
  auto& attribute = dynamic_cast<NameOrCommentCallbackRecord&>(*name());
  // This kind can be tied to two gateways, one for automation and one for updates. Both were
  // passed as null, and each must stay that way.
  EXPECT_EQ(attribute.GetRegisteredAutomationGateway(), nullptr);
  EXPECT_EQ(attribute.GetRegisteredGateway(), nullptr);
}

}  // namespace
}  // namespace gwtest
