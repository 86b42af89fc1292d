// The UDP multicast gateway over real IPv6 multicast: the simulated system serves its meter
// geometry as (System Meter Geometry) and sends its plain and compressed meter streams to the
// geometry's groups from the other end of a veth pair; the shared gateway of that geometry joins
// the streams its subscriber's addresses need (through the geometry's own receive sockets) and the
// subscriber hears the values the system holds, decoded by category, and the system's clock.
//
// Joining a group and sending to it must never happen in the machine's own namespace, so a forked
// child does everything in a fresh one; the parent only reads the child's exit code.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "MeterTestSupport.h"
#include "ScenarioReader.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/UDPMulticastUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "support/NetworkNamespaceFixture.h"
#include "zonegram_sim/SimTestSupport.h"

using namespace orvacommon;
using testsupport::NetworkNamespaceFixture;
using zorbel::uint32;
using zorbel::uint64;

namespace {

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kBadScenario = 10,
  kSimulatorNotStarted,
  kNoGeometry,
  kNoGateway,
  kStreamsNotJoined,
  kValuesMissing,
  kWrongValue,
  kUnsubscribedValue,
  kWrongClock,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kBadScenario: return "the test's scenario was refused";
    case kSimulatorNotStarted: return "the simulated system could not start its meter streams";
    case kNoGeometry: return "(System Meter Geometry) gave no geometry";
    case kNoGateway: return "the registry gave no gateway for the geometry";
    case kStreamsNotJoined: return "the gateway did not join exactly the two streams its subscriptions need";
    case kValuesMissing: return "a subscribed meter never reached the subscriber";
    case kWrongValue: return "a meter reached the subscriber with another value than the system holds";
    case kUnsubscribedValue: return "the subscriber heard an address it did not subscribe";
    case kWrongClock: return "the clock control point did not carry the system's clock";
    default: return "unexpected exit";
  }
}

constexpr zorbel::int64 kClockStart = 5000000000000ll;
constexpr uint64 kCollectWait = 3000000;

// Stream 2 plain: levels, clips, voltages and a rate; stream 7 compressed: dynamics levels.
constexpr char kScenario[] = R"({
  "network": {"interfaces": ["zgla"]},
  "clock": {"startNanos": 5000000000000, "pushSeconds": 0},
  "controlPoints": [
    {"address": "Input Meter 1", "value": -6}, {"address": "Input Meter 2", "value": -30},
    {"address": "Input Clip 1", "value": true},
    {"address": "GPIO Analog Input Voltage 1", "value": 1.25},
    {"address": "AES Receive Rate 0", "value": 48000},
    {"address": "Input Dynamics Meter 2", "value": 6}],
  "meters": {
    "target": "ff12::4700", "port": 31000, "systemKey": 4711, "period": 20,
    "locations": [
      {"from": "Input Meter 0", "to": "Input Meter 3", "group": 2},
      {"from": "Input Clip 0", "to": "Input Clip 1", "group": 2},
      {"from": "GPIO Analog Input Voltage 0", "to": "GPIO Analog Input Voltage 1", "group": 2},
      {"from": "AES Receive Rate 0", "group": 2},
      {"from": "Input Dynamics Meter 0", "to": "Input Dynamics Meter 2999", "group": 7, "page": 3}],
    "streams": [{"group": 7, "compressed": true}]}
})";

ControlPointAddress Parse(const char* text) {
  ControlPointAddress a;
  (void)a.SetFromString(text);
  return a;
}

/** Keeps the latest value of every address it hears, by the address's text. */
class LatestValues : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress& a, const ControlPointValue& v) override {
    values[a.ToString().GetChars()] = v;
  }
  bool Heard(const ControlPointAddress& a) const { return values.count(a.ToString().GetChars()) > 0; }
  const ControlPointValue& Of(const ControlPointAddress& a) { return values[a.ToString().GetChars()]; }
  std::map<std::string, ControlPointValue> values;
};

int ChildBody(const NetworkNamespaceFixture& ns) {
  if (!ns.AddLinkedVethPair("zgla", "zglb")) return NetworkNamespaceFixture::kLinkSetupFailed;
  zonegramsim::Scenario scenario;
  zorbel::String error;
  if (zonegramsim::ScenarioReader::ReadText(kScenario, scenario, error).IsError()) return kBadScenario;
  simtest::RunningSimulator sim(scenario);
  if (sim.setupStatus.IsError()) return kSimulatorNotStarted;

  // The geometry as the connection reads it: the archive in the value of its control point.
  auto client = sim.Connect(zonegramsim::kControlPointChannel);
  const ControlPointAddress geometryAddress(CPK_System, CPK_Meter, CPK_Geometry);
  if (client->Send(simtest::AddressesRequest(zorbel::FourCC("qnt1"), {geometryAddress})).IsError()) return kNoGeometry;
  const auto pairs = simtest::PairsOf(client->ReceiveWhat(zorbel::FourCC("qnr1"), simtest::kReplyWait));
  MeterGeometry geometry;
  if ((pairs.size() != 1) || (pairs[0].second.GetMessage()() == nullptr) ||
      geometry.SetFromArchive(*pairs[0].second.GetMessage()()).IsError())
    return kNoGeometry;

  metertest::GeometrySocketProvider provider;
  const ControlPointValueUpdateGatewayRef shared = UDPMulticastUpdateGateway::GetGatewayForGeometry(geometry, &provider);
  UDPMulticastUpdateGateway* gateway = UDPMulticastUpdateGateway::FromGateway(shared());
  if (gateway == nullptr) return kNoGateway;

  struct Expected {
    const char* address;
    ControlPointValue value;
    float tolerance;  // for the voltage, which travels in steps of 5/1023 V
  } const expected[] = {
      {"Input Meter 1", ControlPointValue(-6.0f), 0},
      {"Input Clip 1", ControlPointValue(true), 0},
      {"GPIO Analog Input Voltage 1", ControlPointValue(1.25f), 2.5f / 1023.0f},
      {"AES Receive Rate 0", ControlPointValue(zorbel::int32(48000)), 0},
      {"Input Dynamics Meter 2", ControlPointValue(6.0f), 0},
  };
  const ControlPointAddress& clockAddress = UDPMulticastUpdateGateway::GetTimeBaseAddress();
  ListAddressSet wanted;
  for (const Expected& e : expected) (void)wanted.GetAddressList().AddTail(Parse(e.address));
  (void)wanted.GetAddressList().AddTail(clockAddress);

  LatestValues subscriber;
  subscriber.ChangeGateway(gateway, true);
  if (gateway->AddMixerSubscription(wanted, &subscriber).IsError()) return kStreamsNotJoined;
  if ((provider.objects.size() != 2) || (gateway->GetNumJoinedStreams() != 2)) return kStreamsNotJoined;

  const auto heardAll = [&]() {
    for (const Expected& e : expected)
      if (!subscriber.Heard(Parse(e.address))) return false;
    return subscriber.Heard(clockAddress);
  };
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + kCollectWait;
       !heardAll() && (zorbel::GetRunTimeMicros() < deadline);)
    metertest::ReceiveBatch(provider, *gateway);
  if (!heardAll()) return kValuesMissing;

  for (const Expected& e : expected) {
    const ControlPointValue& got = subscriber.Of(Parse(e.address));
    const bool same = (e.tolerance > 0) ? ((got.GetType() == e.value.GetType()) &&
                                           (std::fabs(got.GetFloat() - e.value.GetFloat()) <= e.tolerance))
                                        : (got == e.value);
    if (!same) return kWrongValue;
  }
  if (subscriber.values.size() != sizeof(expected) / sizeof(expected[0]) + 1) return kUnsubscribedValue;
  const ControlPointValue& clock = subscriber.Of(clockAddress);
  if ((clock.GetType() != CPV_TYPE_INT64) || (clock.GetInt64() < kClockStart) ||
      (gateway->GetSystemTimeBaseNanos() < clock.GetInt64()))
    return kWrongClock;

  subscriber.ChangeGateway(nullptr, false);
  UDPMulticastUpdateGateway::PurgeUnusedGateways();
  return kChildOK;
}

TEST(UDPMulticastGatewayNamespaceTest, SimulatedMeterStreamsReachASubscriberAsValues) {
  NetworkNamespaceFixture::Run(30, ChildBody, DescribeChildResult);
}

}  // namespace
