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

}  // namespace
