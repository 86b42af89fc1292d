// The hub over the real UDP multicast gateways (through the process-wide registry and a socket
// provider that only counts its socket objects): the metered subscriptions, the panic state and
// the clock users reach the shared gateway, and no request collecting there outlives its key or
// the hub.
#include <gtest/gtest.h>

#include <memory>

#include "GatewayTestSupport.h"
#include "controlpoints/gateways/UDPMulticastGatewayRegistry.h"
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"
#include "orvacommon/mcast/MeterTestSupport.h"

using namespace orvacommon;
using gwtest::RecordingGateway;
using gwtest::RecordingSubscriber;
using gwtest::TestHub;

namespace {

ControlPointAddress InputMeter(zorbel::uint16 i) { return ControlPointAddress(CPK_Input, CPK_Meter, i); }

MeterGeometry StreamGeometry() {
  MeterGeometry g;
  g.SetMulticastTarget(zorbel::IPAddressAndPort(zorbel::IPAddress(0x300, 0xFF12000000000000ull, 3), 30000));
  g.SetSystemKey(0x5A6B);
  BlockAddressSet block;
  block.SetCorners(InputMeter(0), InputMeter(7));
  EXPECT_EQ(g.PutMeterDataLocation(block, metertest::Location(2, 0, 22, 6, 1)), zorbel::kOK);
  return g;
}

ConstControlPointAddressSetRef One(const ControlPointAddress& a) {
  return ConstControlPointAddressSetRef(new SingleAddressSet(a));
}

TEST(BasicGatewayOverMulticast, TheSharedGatewayServesTheHubAndKeepsNoRequestOfItsPast) {
  metertest::FakeSocketProvider provider;  // outlives the gateways
  RecordingGateway upstream;
  RecordingSubscriber s;
  const MeterGeometry geometry = StreamGeometry();
  auto hub = std::make_unique<TestHub>(&upstream);
  hub->SetUDPGatewayRegistry(&UDPMulticastGatewayRegistry::Get());
  hub->NotifyUpstreamConnected();
  s.ChangeGateway(hub.get(), false);
  ASSERT_EQ(hub->AddMixerSubscription(SingleAddressSet(InputMeter(1)), &s), zorbel::kOK);

  hub->SetMeterGeometry(geometry, false, &provider);
  EXPECT_EQ(hub->GetMeterGeometry(), geometry);
  const ControlPointValueUpdateGatewayRef shared = UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, &provider);
  UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(shared());
  ASSERT_NE(udp, nullptr);
  EXPECT_NE(udp->GetCallbackRecord(InputMeter(1)), nullptr);
  EXPECT_NE(udp->GetCallbackRecord(UDPMulticastUpdateGateway::GetMeterFaultAddress()), nullptr);

  hub->AdjustSystemTimeBaseRecordCount(+1);
  EXPECT_TRUE(udp->IsReceiveAllMember(hub->GetMeteringFace()));
  hub->AdjustSystemTimeBaseRecordCount(-1);
  EXPECT_FALSE(udp->IsReceiveAllMember(hub->GetMeteringFace()));

  // A request collects there until a value arrives; the subscriber leaving ends it.
  zorbel::uint32 flags = 0;
  ASSERT_EQ(hub->RequestControlPointValues("k", One(InputMeter(2)), flags, &s), zorbel::kOK);
  EXPECT_EQ(udp->GetNumActiveRequests(), 1u);
  s.ChangeGateway(nullptr, false);
  EXPECT_EQ(udp->GetNumActiveRequests(), 0u);

  // The hub going while a request collects: the gateway, still held elsewhere, keeps nothing that
  // would answer through it.
  s.ChangeGateway(hub.get(), false);
  ASSERT_EQ(hub->RequestControlPointValues("k", One(InputMeter(3)), flags, &s), zorbel::kOK);
  EXPECT_EQ(udp->GetNumActiveRequests(), 1u);
  s.SetRegisteredGateway(nullptr);
  hub.reset();
  EXPECT_EQ(udp->GetNumActiveRequests(), 0u);
  EXPECT_EQ(udp->GetNumRegisteredSubscribers(), 0u);
}

TEST(BasicGatewayOverMulticast, AStreamNamedWhileDisconnectedIsSubscribedOnceWhenTheConnectionReturns) {
  // The hub moves nothing while it is down: the connection coming back subscribes every held
  // address on its route. Moving them at the change as well would subscribe the metering face
  // twice, and the one removal that the last local subscriber's leaving makes would leave the
  // stream subscribed for nobody.
  metertest::FakeSocketProvider provider;  // outlives the gateways
  RecordingGateway upstream;
  RecordingSubscriber s;
  const MeterGeometry geometry = StreamGeometry();
  auto hub = std::make_unique<TestHub>(&upstream);
  hub->SetUDPGatewayRegistry(&UDPMulticastGatewayRegistry::Get());
  hub->NotifyUpstreamConnected();
  s.ChangeGateway(hub.get(), false);
  ASSERT_EQ(hub->AddMixerSubscription(SingleAddressSet(InputMeter(1)), &s), zorbel::kOK);  // from the server

  hub->NotifyUpstreamDisconnected();
  hub->SetMeterGeometry(geometry, false, &provider);
  upstream.calls.clear();
  hub->NotifyUpstreamConnected();

  const ControlPointValueUpdateGatewayRef shared = UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, &provider);
  UDPMulticastUpdateGateway* udp = UDPMulticastUpdateGateway::FromGateway(shared());
  ASSERT_NE(udp, nullptr);
  const CallbackRecord* record = udp->GetCallbackRecord(InputMeter(1));
  ASSERT_NE(record, nullptr) << "the metered address is no longer subscribed anywhere";
  const zorbel::uint32* uses = record->GetSubscribers().FindValue(hub->GetMeteringFace());
  ASSERT_NE(uses, nullptr);
  EXPECT_EQ(*uses, 1u);
  for (const gwtest::Call& c : upstream.calls) {
    for (const ControlPointAddress& a : c.addresses) EXPECT_NE(a, InputMeter(1)) << "the stream brings it";
  }

  ASSERT_EQ(hub->RemoveMixerSubscription(SingleAddressSet(InputMeter(1)), &s), zorbel::kOK);
  EXPECT_EQ(udp->GetCallbackRecord(InputMeter(1)), nullptr);
  s.ChangeGateway(nullptr, false);
  hub.reset();
}

}  // namespace
