// The hub's connection state (what the subscribers see, in which order, going down and coming up),
// Detach, the metering route that the meter geometry chooses (through a fake UDP gateway
// registry), the system time base, the clock watcher, the pulse and the automation face.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "GatewayTestSupport.h"
#include "automation/BasicAutomationUpdateGateway.h"
#include "controlpoints/MeterGeometry.h"
#include "controlpoints/gateways/DummyClockWatcher.h"
#include "controlpoints/gateways/IUDPGatewayRegistry.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

const ControlPointAddress kTimeBase(CPK_System, CPK_TimeBase);
const ControlPointAddress kPulse(CPK_System, CPK_Pulse);
const ControlPointAddress kMeterFault(CPK_System, CPK_Meter, CPK_Fault);

/** A subscriber whose notices all go into one log shared with others, to see their order. */
class LoggingSubscriber : public RecordingSubscriber {
 public:
  LoggingSubscriber(const char* name, std::vector<std::string>& shared) : mName(name), mShared(shared) {}
  void ControlPointValueUpdated(const ControlPointAddress& a, const ControlPointValue& v) override {
    RecordingSubscriber::ControlPointValueUpdated(a, v);
    mShared.push_back(mName + (v.GetType() == CPV_TYPE_UNSET ? " unset" : " value"));
  }
  void MixerUpdateBatchEnding() override {
    RecordingSubscriber::MixerUpdateBatchEnding();
    mShared.push_back(mName + " batch end");
  }
  void RequestedControlPointValuesReceived(const zorbel::String& key, const ConstControlPointAddressSetRef& a,
                                           const ConstControlPointValueSetRef& v) override {
    RecordingSubscriber::RequestedControlPointValuesReceived(key, a, v);
    mShared.push_back(mName + " " + log.back());
  }
  void MixerGatewayConnectionStateChanged() override {
    RecordingSubscriber::MixerGatewayConnectionStateChanged();
    mShared.push_back(mName + " " + log.back());
  }

 private:
  std::string mName;
  std::vector<std::string>& mShared;
};

using ConnectionTest = HubTest;

TEST_F(ConnectionTest, GoingDownClearsValuesThenAnswersRequestsThenTellsAndComingUpResubscribesOnce) {
  std::vector<std::string> shared;
  LoggingSubscriber s1("s1", shared), s2("s2", shared), s3("s3", shared);
  Register(s1, true);
  Register(s2);
  Register(s3);
  for (RecordingSubscriber* s : {&s1, &s2, &s3}) ASSERT_EQ(Add(*s, {Level(1)}), zorbel::kOK);
  Hold(Level(1), 0.5f);
  uint32 flags = 0;
  ASSERT_EQ(hub.RequestControlPointValues("r1", ConstControlPointAddressSetRef(new SingleAddressSet(Level(2))), flags,
                                          &s2),
            zorbel::kOK);
  ASSERT_EQ(hub.RequestControlPointValues("r2", ConstControlPointAddressSetRef(new SingleAddressSet(Level(2))), flags,
                                          &s2),
            zorbel::kOK);
  shared.clear();
  upstream.calls.clear();

  hub.NotifyUpstreamDisconnected();
  EXPECT_EQ(shared, (std::vector<std::string>{"s1 unset", "s2 unset", "s3 unset", "s1 batch end", "s2 reply r1 null",
                                              "s2 reply r2 null", "s1 disconnected", "s2 disconnected",
                                              "s3 disconnected"}));
  EXPECT_FALSE(hub.IsRequestPending(&s2, "r1"));
  EXPECT_EQ(upstream.Of(Op::kRemoveAll).size(), 1u);  // the upstream forgets everything at once
  ASSERT_NE(hub.GetCallbackRecord(Level(1)), nullptr);  // the records survive
  EXPECT_FALSE(hub.GetCallbackRecord(Level(1))->HoldsValue());

  shared.clear();
  upstream.calls.clear();
  hub.NotifyUpstreamDisconnected();  // a second notice changes nothing
  EXPECT_TRUE(shared.empty());

  hub.NotifyUpstreamConnected();
  EXPECT_EQ(shared, (std::vector<std::string>{"s1 connected", "s2 connected", "s3 connected"}));
  const auto adds = upstream.Of(Op::kAdd);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].addresses, std::vector<ControlPointAddress>{Level(1)});  // once, not three times
  const auto requests = upstream.Of(Op::kRequest);  // no UDP gateway: the time base from the server
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].key, "___fake_time___");
  EXPECT_EQ(requests[0].addresses, std::vector<ControlPointAddress>{kTimeBase});
  EXPECT_EQ(requests[0].subscriber, nullptr);

  upstream.calls.clear();
  shared.clear();
  hub.NotifyUpstreamConnected();  // twice in a row: nothing
  EXPECT_TRUE(upstream.calls.empty());
  EXPECT_TRUE(shared.empty());
}

TEST_F(ConnectionTest, ALossAndReturnInsideOneGroupForgetWhatWasNettedForTheLostSession) {
  // Netted changes count from what the server held. The new session's server holds nothing, so a
  // removal netted before the loss must not cancel the subscription made again after the return.
  RecordingSubscriber s;
  Register(s);
  ASSERT_EQ(Add(s, {Level(1), Level(2)}), zorbel::kOK);
  upstream.calls.clear();

  hub.BeginUndoGroup(nullptr);
  ASSERT_EQ(Remove(s, {Level(1)}), zorbel::kOK);
  hub.NotifyUpstreamDisconnected();
  hub.NotifyUpstreamConnected();
  ASSERT_EQ(Add(s, {Level(1)}), zorbel::kOK);
  hub.EndUndoGroup(nullptr);

  // What the server holds since it forgot everything: each address once.
  std::map<std::string, int> held;
  for (const Call& c : upstream.calls) {
    if (c.op == Op::kRemoveAll) held.clear();
    for (const ControlPointAddress& a : c.addresses) {
      if (c.op == Op::kAdd) held[a.ToString().GetChars()]++;
      if (c.op == Op::kRemove) held[a.ToString().GetChars()]--;
    }
  }
  EXPECT_EQ(held, (std::map<std::string, int>{{Level(1).ToString().GetChars(), 1}, {Level(2).ToString().GetChars(), 1}}));
}

TEST_F(ConnectionTest, ARequestAskedAgainFromInsideItsEmptyAnswerIsRefusedNotLeftPending) {
  RecordingSubscriber s;
  Register(s);
  uint32 flags = 0;
  const ConstControlPointAddressSetRef level(new SingleAddressSet(Level(1)));
  ASSERT_EQ(hub.RequestControlPointValues("again", level, flags, &s), zorbel::kOK);
  status_t askedAgain = zorbel::kOK;
  s.onReply = [&](const zorbel::String& key) { askedAgain = hub.RequestControlPointValues(key, level, flags, &s); };
  hub.NotifyUpstreamDisconnected();
  EXPECT_EQ(s.log, (std::vector<std::string>{"reply again null", "disconnected"}));
  EXPECT_EQ(askedAgain, zorbel::kError);
  EXPECT_FALSE(hub.IsRequestPending(&s, "again"));
}

TEST_F(ConnectionTest, AReplacedUpstreamThatIsNotConnectedTakesTheHubDown) {
  RecordingSubscriber s;
  Register(s);
  RecordingGateway other;
  other.connected = false;
  hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&other, false));
  EXPECT_FALSE(hub.IsConnected());
  EXPECT_EQ(s.log, std::vector<std::string>{"disconnected"});
  hub.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(&upstream, false));  // other goes first
  EXPECT_TRUE(hub.IsConnected());
}

TEST_F(ConnectionTest, DetachLetsEverySubscriberGoAndTellsTheUpstreamNothing) {
  RecordingSubscriber s1, s2, elsewhere;
  Register(s1);
  Register(s2);
  hub.RegisterSubscriber(&elsewhere, false);  // its own pointer names no gateway
  hub.SetUDPGateway(&udp);
  ASSERT_EQ(Add(s1, {Level(1), Meter(1)}), zorbel::kOK);
  ASSERT_EQ(Add(s2, {Level(2)}), zorbel::kOK);
  ASSERT_EQ(hub.AddEventSubscription("mix*", &s2), zorbel::kOK);
  hub.NotifyUpstreamDisconnected();  // the owner detaches once the connection is down
  upstream.calls.clear();
  udp.calls.clear();

  hub.Detach();
  for (RecordingSubscriber* s : {&s1, &s2, &elsewhere}) {
    EXPECT_EQ(s->GetRegisteredGateway(), nullptr);
    EXPECT_FALSE(hub.IsSubscriberRegistered(s));
  }
  EXPECT_EQ(hub.GetCallbackRecord(Level(1)), nullptr);
  EXPECT_EQ(hub.GetCallbackRecord(Meter(1)), nullptr);
  EXPECT_EQ(hub.GetCallbackRecord(Level(2)), nullptr);
  EXPECT_EQ(hub.GetMeteredAddressCount(), 0);
  ASSERT_EQ(udp.Of(Op::kRemoveAll).size(), 1u);  // the metering face's subscriptions go
  EXPECT_EQ(udp.Of(Op::kRemoveAll)[0].subscriber, hub.GetMeteringFace());
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());
  EXPECT_TRUE(upstream.Of(Op::kRemoveAll).empty());
  EXPECT_TRUE(upstream.Of(Op::kRemoveEvents).empty());
  // All of it inside one group of the UDP gateway, so that it rebuilds its sockets once.
  ASSERT_FALSE(udp.calls.empty());
  EXPECT_EQ(udp.calls.front().op, Op::kBeginGroup);
  EXPECT_EQ(udp.calls.back().op, Op::kEndGroup);
  EXPECT_EQ(udp.Of(Op::kBeginGroup).size(), udp.Of(Op::kEndGroup).size());
}

// ---- The pulse and the system time base

TEST_F(ConnectionTest, PulsesCountFromOneAndAdvanceWhileNobodyHoldsThePulse) {
  hub.IncrementSystemPulse();
  hub.IncrementSystemPulse();
  EXPECT_EQ(hub.GetPulseCounter(), 2u);
  RecordingSubscriber s;
  Register(s, true);
  ASSERT_EQ(Add(s, {kPulse}), zorbel::kOK);
  s.Forget();
  hub.IncrementSystemPulse();
  ASSERT_EQ(s.updates.size(), 1u);
  EXPECT_EQ(s.updates[0].value.GetInt32(0), 3);
  EXPECT_EQ(s.updates[0].value.GetTimeStamp(), 0);
  EXPECT_EQ(s.batchEndings, 1);
}

TEST_F(ConnectionTest, ThePulseIsHeldWhileARecordHoldsItAndCatchesUpSkippedBeatsAtOnce) {
  // The process's pulse timer rests while no gateway's pulse is held, so holding it must be told
  // (once per start of holding) and the beats skipped meanwhile counted when it next comes.
  int told = 0;
  hub.SetSystemPulseHeldCallback([](void* count) { ++*static_cast<int*>(count); }, &told);
  RecordingSubscriber a, b;
  Register(a, true);
  Register(b, true);
  EXPECT_FALSE(hub.IsSystemPulseHeld());
  ASSERT_EQ(Add(a, {kPulse, Level(1)}), zorbel::kOK);
  EXPECT_TRUE(hub.IsSystemPulseHeld());
  ASSERT_EQ(Add(b, {kPulse}), zorbel::kOK);  // a second holder of the same record: no news
  EXPECT_EQ(told, 1);

  ASSERT_EQ(Remove(a, {kPulse}), zorbel::kOK);
  EXPECT_TRUE(hub.IsSystemPulseHeld());  // b still holds it
  ASSERT_EQ(hub.RemoveAllMixerSubscriptions(&b), zorbel::kOK);
  EXPECT_FALSE(hub.IsSystemPulseHeld());
  ASSERT_EQ(Remove(a, {Level(1)}), zorbel::kOK);  // other addresses change nothing
  EXPECT_FALSE(hub.IsSystemPulseHeld());

  hub.IncrementSystemPulse();  // counted while nobody holds it
  ASSERT_EQ(Add(a, {kPulse}), zorbel::kOK);
  EXPECT_EQ(told, 2);
  a.Forget();
  hub.AdvanceSystemPulse(5);  // five beats went by while the timer rested: one notice, number 6
  ASSERT_EQ(a.updates.size(), 1u);
  EXPECT_EQ(a.updates[0].value.GetInt32(0), 6);
  EXPECT_EQ(hub.GetPulseCounter(), 6u);

  ASSERT_EQ(hub.RemoveAllMixerSubscriptions(nullptr), zorbel::kOK);  // everyone's at once
  EXPECT_FALSE(hub.IsSystemPulseHeld());
  hub.SetSystemPulseHeldCallback(nullptr, nullptr);
}

TEST(BasicGatewayTimeBase, TheMulticastClockFirstThenTheServersSampleThenTheUpstreamsAnswer) {
  FakeClock clock;
  RecordingGateway upstream, udp;
  TestHub hub(&upstream);
  hub.NotifyUpstreamConnected();
  upstream.timeBaseNanos = 0;
  EXPECT_EQ(hub.GetSystemTimeBaseNanos(), 0);  // nothing known: the network end's answer

  hub.DeliverRequestedControlPointValues(
      "___fake_time___", ConstControlPointAddressSetRef(new SingleAddressSet(kTimeBase)),
      ConstControlPointValueSetRef(new SingleValueSet(ControlPointValue(zorbel::int64(5000000000)))));
  clock.AdvanceMillis(2);
  EXPECT_EQ(hub.GetSystemTimeBaseNanos(), 5002000000);

  hub.SetUDPGateway(&udp);
  udp.timeBaseNanos = INT64_MAX;  // no multicast clock yet
  EXPECT_EQ(hub.GetSystemTimeBaseNanos(), 5002000000);
  udp.timeBaseNanos = 77;
  EXPECT_EQ(hub.GetSystemTimeBaseNanos(), 77);
  hub.SetUDPGateway(nullptr);

  // A sample from the wire at the end of the range stays there instead of wrapping.
  hub.DeliverRequestedControlPointValues(
      "___fake_time___", ConstControlPointAddressSetRef(new SingleAddressSet(kTimeBase)),
      ConstControlPointValueSetRef(new SingleValueSet(ControlPointValue(zorbel::int64(INT64_MAX - 10)))));
  clock.AdvanceMillis(1);
  EXPECT_EQ(hub.GetSystemTimeBaseNanos(), INT64_MAX - 1);
}

// ---- The clock watcher

TEST_F(ConnectionTest, TheClockWatcherHoldsTheTimeBaseWhileEnabled) {
  hub.SetClockWatcherEnabled(true);
  EXPECT_TRUE(hub.IsClockWatcherEnabled());
  ASSERT_NE(hub.GetCallbackRecord(kTimeBase), nullptr);
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  // (System TimeBase) is computed from the low-level clock and the pulse: those go upstream.
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses,
            (std::vector<ControlPointAddress>{ControlPointAddress(CPK_System, CPK_LowLevel, CPK_TimeBase),
                                              ControlPointAddress(CPK_System, CPK_Pulse)}));
  hub.SetClockWatcherEnabled(true);  // as it is: nothing
  EXPECT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  hub.SetClockWatcherEnabled(false);
  EXPECT_FALSE(hub.IsClockWatcherEnabled());
  EXPECT_EQ(hub.GetCallbackRecord(kTimeBase), nullptr);
  EXPECT_EQ(upstream.Of(Op::kRemove).size(), 1u);
}

class RefusingGateway : public RecordingGateway {
 public:
  status_t AddMixerSubscription(const IControlPointAddressSet&, IControlPointValueSubscriber*) override {
    return zorbel::kIOError;
  }
};

TEST(DummyClockWatcherTest, ARefusedSubscriptionIsLoggedAndTheWatcherStays) {
  testsupport::LogLineCatcher::Get().Take();
  RefusingGateway gateway;
  DummyClockWatcher watcher(&gateway);
  EXPECT_EQ(watcher.GetSubscriptionStatus(), zorbel::kIOError);
  EXPECT_EQ(watcher.GetRegisteredGateway(), &gateway);
  bool logged = false;
  for (const auto& line : testsupport::LogLineCatcher::Get().Take()) {
    logged |= line.level == zorbel::ZORBEL_LOG_ERROR &&
              line.text.find("ClockWatcher:  Couldn't subscribe to system timebase! [I/O Error]") != std::string::npos;
  }
  EXPECT_TRUE(logged);
}

// ---- The automation face

TEST(BasicGatewayAutomationFace, RecordsAreMadeWithTheAutomationGatewayUntilItDetaches) {
  BasicAutomationUpdateGateway automation(nullptr, nullptr, 0);
  RecordingGateway upstream;
  TestHub hub(&upstream, nullptr, &automation);
  FactoryProbe::Get() = FactoryProbe();
  RecordingSubscriber s;
  s.ChangeGateway(&hub, false);
  ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(Level(1)), &s), zorbel::kOK);
  EXPECT_EQ(FactoryProbe::Get().lastAutomation, &automation);
  automation.Detach();  // lets go of the hub's face too
  ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(Level(2)), &s), zorbel::kOK);
  EXPECT_EQ(FactoryProbe::Get().lastAutomation, nullptr);
}

// ---- The metering route

/** Hands out one recording gateway per geometry and keeps what the hub asks of them. */
class FakeUDPRegistry : public IUDPGatewayRegistry {
 public:
  ControlPointValueUpdateGatewayRef GetGatewayForGeometry(const MeterGeometry& geometry,
                                                          IMulticastUDPSocketProvider*) override {
    ++asked;
    if (refuse) return ControlPointValueUpdateGatewayRef();
    for (const Entry& e : entries)
      if (e.geometry == geometry) return e.gateway;
    entries.push_back(Entry{geometry, zorbel::Ref<RecordingGateway>(new RecordingGateway)});
    return entries.back().gateway;
  }
  void PurgeUnusedGateways() override { ++purges; }
  const MeterGeometry* GetGeometry(const IControlPointValueUpdateGateway* gateway) const override {
    for (const Entry& e : entries)
      if (e.gateway() == gateway) return &e.geometry;
    return nullptr;
  }
  void SetClockUser(IControlPointValueUpdateGateway* gateway, IControlPointValueSubscriber*, bool uses) override {
    clockUses.push_back(uses);
    clockGateway = gateway;
  }
  bool IsMeteringPanicked(const IControlPointValueUpdateGateway*) const override { return panicked; }

  RecordingGateway* Gateway(size_t i) { return entries.at(i).gateway(); }

  struct Entry {
    MeterGeometry geometry;
    zorbel::Ref<RecordingGateway> gateway;
  };
  std::vector<Entry> entries;
  int asked = 0, purges = 0;
  bool refuse = false, panicked = false;
  std::vector<bool> clockUses;
  IControlPointValueUpdateGateway* clockGateway = nullptr;
};

MeterGeometry StreamGeometry(zorbel::uint16 port, zorbel::uint32 key = 7) {
  MeterGeometry g;
  g.SetMulticastTarget(zorbel::IPAddressAndPort(zorbel::IPAddress(1, 0xFF02000000000000ull, 2), port));
  g.SetSystemKey(key);
  return g;
}

class MeteringTest : public ::testing::Test {
 protected:
  MeteringTest() : hub(&upstream) {
    FactoryProbe::Get() = FactoryProbe();
    hub.SetUDPGatewayRegistry(&registry);
    hub.NotifyUpstreamConnected();
    s.ChangeGateway(&hub, false);
    EXPECT_EQ(hub.AddMixerSubscription(List({Level(1), Meter(1), Meter(2)}), &s), zorbel::kOK);
    upstream.calls.clear();
  }
  /** The addresses of the subscription calls of one kind at a gateway. */
  static std::vector<std::vector<ControlPointAddress>> Subscriptions(const RecordingGateway& g, Op op) {
    std::vector<std::vector<ControlPointAddress>> out;
    for (const Call& c : g.Of(op)) out.push_back(c.addresses);
    return out;
  }

  RecordingGateway upstream;
  FakeUDPRegistry registry;  // outlives the hub, which purges it when it goes
  TestHub hub;
  RecordingSubscriber s;
};

using Addresses = std::vector<std::vector<ControlPointAddress>>;

TEST_F(MeteringTest, AStreamMovesTheMeteredSubscriptionsToTheUDPGatewayAndMeterOverTCPMovesThemBack) {
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  ASSERT_EQ(registry.entries.size(), 1u);
  RecordingGateway& udp = *registry.Gateway(0);
  EXPECT_EQ(hub.GetMeterGeometry(), StreamGeometry(5000));
  EXPECT_EQ(Subscriptions(upstream, Op::kRemove), (Addresses{{Meter(1), Meter(2)}}));
  // The panic state, then the metered addresses, for the metering face.
  EXPECT_EQ(Subscriptions(udp, Op::kAdd), (Addresses{{kMeterFault}, {Meter(1), Meter(2)}}));
  for (const Call& c : udp.Of(Op::kAdd)) EXPECT_EQ(c.subscriber, hub.GetMeteringFace());
  EXPECT_EQ(registry.clockUses, std::vector<bool>{false});  // no time base record
  EXPECT_TRUE(upstream.Of(Op::kRequest).empty());  // the multicast clock will tell

  // Equal geometry, same flag: nothing.
  upstream.calls.clear();
  udp.calls.clear();
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  EXPECT_TRUE(upstream.calls.empty() && udp.calls.empty());

  // Meter-over-TCP: the values the multicast route brought are cleared, the subscriptions move.
  hub.GetCallbackRecord(Meter(1))->StoreValue(ControlPointValue(-20.0f));
  hub.GetCallbackRecord(Level(1))->StoreValue(ControlPointValue(1.0f));
  s.Forget();
  hub.SetMeterGeometry(StreamGeometry(5000), true, nullptr);
  EXPECT_TRUE(hub.IsMeterOverTCP());
  EXPECT_EQ(Subscriptions(udp, Op::kRemove), (Addresses{{Meter(1), Meter(2)}}));
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd), (Addresses{{Meter(1), Meter(2)}}));
  ASSERT_EQ(s.updates.size(), 2u);  // the two metered ones, unset; the level keeps its value
  EXPECT_EQ(s.updates[0].value.GetType(), CPV_TYPE_UNSET);
  EXPECT_TRUE(hub.GetCallbackRecord(Level(1))->HoldsValue());
  EXPECT_EQ(udp.Of(Op::kUnregister).size(), 0u);  // the gateway stays: it carries the panic state
}

TEST_F(MeteringTest, AGeometryWithoutAPortDropsTheUDPGatewayAndAsksTheServerForTheTimeBase) {
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  RecordingGateway& udp = *registry.Gateway(0);
  upstream.calls.clear();
  const int purgesBefore = registry.purges;

  hub.SetMeterGeometry(StreamGeometry(0), false, nullptr);
  EXPECT_EQ(udp.Of(Op::kUnregister).size(), 1u);
  EXPECT_EQ(hub.GetMeterGeometry(), MeterGeometry());
  EXPECT_GT(registry.purges, purgesBefore);
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd), (Addresses{{Meter(1), Meter(2)}}));
  const auto requests = upstream.Of(Op::kRequest);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].key, "___fake_time___");
  // Later subscriptions of metered addresses go upstream.
  ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(Meter(3)), &s), zorbel::kOK);
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd).back(), std::vector<ControlPointAddress>{Meter(3)});
}

TEST_F(MeteringTest, WithoutAGatewayForTheStreamMeteredAddressesStayWithTheServer) {
  registry.refuse = true;
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  EXPECT_EQ(registry.asked, 1);
  EXPECT_EQ(hub.GetMeterGeometry(), MeterGeometry());
  // Off the server and straight back onto it, since no multicast gateway could be had.
  EXPECT_EQ(Subscriptions(upstream, Op::kRemove), (Addresses{{Meter(1), Meter(2)}}));
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd), (Addresses{{Meter(1), Meter(2)}}));
}

TEST_F(MeteringTest, AttachingAGatewayForgetsTheServersTimeBaseAndTheClockFollowsTheTimeBaseRecords) {
  FakeClock clock;
  hub.DeliverRequestedControlPointValues(
      "___fake_time___", ConstControlPointAddressSetRef(new SingleAddressSet(kTimeBase)),
      ConstControlPointValueSetRef(new SingleValueSet(ControlPointValue(zorbel::int64(1000)))));
  ASSERT_EQ(hub.GetLastTimeBaseSampleNanos(), 1000);
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  EXPECT_EQ(hub.GetLastTimeBaseSampleNanos(), INT64_MAX);
  EXPECT_EQ(hub.GetLastTimeBaseSampleArrivalMicros(), -1);

  registry.clockUses.clear();
  hub.AdjustSystemTimeBaseRecordCount(+1);
  hub.AdjustSystemTimeBaseRecordCount(+1);
  hub.AdjustSystemTimeBaseRecordCount(-1);
  hub.AdjustSystemTimeBaseRecordCount(-1);
  EXPECT_EQ(registry.clockUses, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(registry.clockGateway, registry.Gateway(0));

  EXPECT_FALSE(hub.IsUDPMeteringPanicked());
  registry.panicked = true;
  EXPECT_TRUE(hub.IsUDPMeteringPanicked());
}

TEST_F(MeteringTest, GoingDownAndUpWithAStreamSubscribesMeteredAddressesByMulticastAndTheRestUpstream) {
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  RecordingGateway& udp = *registry.Gateway(0);
  hub.NotifyUpstreamDisconnected();
  ASSERT_EQ(udp.Of(Op::kRemoveAll).size(), 1u);
  upstream.calls.clear();
  udp.calls.clear();

  hub.NotifyUpstreamConnected();
  // The panic state again (going down took it off with the rest), then the metered addresses.
  EXPECT_EQ(Subscriptions(udp, Op::kAdd), (Addresses{{kMeterFault}, {Meter(1), Meter(2)}}));
  for (const Call& c : udp.Of(Op::kAdd)) EXPECT_EQ(c.subscriber, hub.GetMeteringFace());
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd), (Addresses{{Level(1)}}));
  EXPECT_TRUE(upstream.Of(Op::kRequest).empty());  // the multicast clock

  // Metered over TCP, everything held goes upstream on reconnection.
  hub.SetMeterGeometry(StreamGeometry(5000), true, nullptr);
  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  udp.calls.clear();
  hub.NotifyUpstreamConnected();
  EXPECT_EQ(Subscriptions(udp, Op::kAdd), (Addresses{{kMeterFault}}));  // it still carries the panic state
  EXPECT_EQ(Subscriptions(upstream, Op::kAdd), (Addresses{{Level(1), Meter(1), Meter(2)}}));
}

TEST_F(MeteringTest, WhileNotConnectedTheRouteChangesWithoutTellingAnyone) {
  hub.NotifyUpstreamDisconnected();
  upstream.calls.clear();
  hub.SetMeterGeometry(StreamGeometry(5000), false, nullptr);
  RecordingGateway& udp = *registry.Gateway(0);
  EXPECT_TRUE(upstream.SubscriptionCalls().empty());
  EXPECT_EQ(Subscriptions(udp, Op::kAdd), (Addresses{{kMeterFault}}));  // only the panic state
  hub.NotifyUpstreamConnected();
  EXPECT_EQ(Subscriptions(udp, Op::kAdd).back(), (std::vector<ControlPointAddress>{Meter(1), Meter(2)}));
}

}  // namespace
