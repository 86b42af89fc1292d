// The rule that keeps multicast and non-loopback listening inside private network namespaces.
#include <gtest/gtest.h>

#include "../SimTestSupport.h"
#include "NetworkSafetyCheck.h"

using namespace simtest;

namespace {

// Answers the network questions of the check from three public fields, so a test can describe a
// machine without touching the real one. Set the fields before the check runs, since they are read
// at each call.
class FakeFacts : public IHostNetworkFacts {
 public:
  zorbel::status_t ListLinks(zorbel::Queue<HostLink>& out) override {
    // Fails before adding a link, so the caller sees the error and an untouched list.
    if (failLinks) return zorbel::kIOError;
    for (const auto& l : links) {
      HostLink link;
      link.name = l.name;
      link.kind = l.kind;
      link.isLoopback = l.loopback;
      (void)out.AddTail(link);
    }
    return zorbel::kOK;
  }
  zorbel::status_t HasDefaultRoute(bool& retHasDefault) override {
    retHasDefault = defaultRoute;
    return zorbel::kOK;
  }

  // A plain aggregate, so the case tables can write links in braces. An empty kind stands for a
  // link that reports none, as lo and eth0 do below.
  struct Link {
    const char* name;
    const char* kind;
    bool loopback;
  };
  std::vector<Link> links;
  bool defaultRoute = false;
  bool failLinks = false;
};

}  // namespace

// A namespace passes only if its links can be listed, each one is loopback or of kind veth, and
// there is no default route.
TEST(NetworkSafetyTest, OnlyLoopbackAndVethWithoutADefaultRouteCountAsPrivate) {
  struct Case {
    std::vector<FakeFacts::Link> links;
    bool defaultRoute;
    bool failLinks;
    bool allowed;
    const char* reason;
  };
  // Each refused case breaks a single condition. The loopback link alone passes in the first case
  // and fails in the fifth only through the default route. A link that is not loopback and has no
  // kind is described as "a device".
  const Case cases[] = {
      {{{"lo", "", true}}, false, false, true, ""},
      {{{"lo", "", true}, {"zgla", "veth", false}, {"zglb", "veth", false}}, false, false, true, ""},
      {{{"lo", "", true}, {"eth0", "", false}}, false, false, false, "the link eth0 (a device)"},
      {{{"lo", "", true}, {"br0", "bridge", false}}, false, false, false, "the link br0 (bridge)"},
      {{{"lo", "", true}}, true, false, false, "has a default route"},
      {{}, false, true, false, "cannot be listed"},
  };
  for (const Case& tc : cases) {
    FakeFacts facts;
    facts.links = tc.links;
    facts.defaultRoute = tc.defaultRoute;
    facts.failLinks = tc.failLinks;
    zorbel::String reason;
    const zorbel::status_t r = CheckPrivateNetworkNamespace(facts, reason);
    EXPECT_EQ(r.IsOK(), tc.allowed) << tc.reason;
    if (!tc.allowed) {
      EXPECT_EQ(r, kNotInPrivateNamespace);
      // Looks for a part of the text, because the message holds both the cause and the advice
      // checked next.
      EXPECT_NE(std::string(reason.GetChars()).find(tc.reason), std::string::npos) << reason.GetChars();
      EXPECT_NE(std::string(reason.GetChars()).find("unshare -n"), std::string::npos) << "says how to do it";
    }
  }
}

namespace {

// A geometry with one location; with port 0 it names no stream.
ScenarioMeters Meters(zorbel::uint16 port) {
  ScenarioMeters m;
  m.enabled = true;
  m.geometry.SetMulticastTarget(zorbel::IPAddressAndPort(zorbel::ParseIPAddress("ff12::4700"), port));
  orvacommon::BlockAddressSet block;
  // The corners are inclusive: indexes 0 to 3 are four addresses, matching numValues below. At one
  // byte each from offset 22 they take bytes 22 to 25.
  block.SetCorners(ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Meter, 0),
                   ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Meter, 3));
  orvacommon::MeterDataLocation location;
  location.byteOffset = 22;
  location.numValues = 4;
  location.bytesPerValue = 1;
  (void)m.geometry.PutMeterDataLocation(block, location);
  return m;
}

}  // namespace

// The first half turns on one feature at a time on a machine that breaks the rule; the second half
// runs with none of them on the same machine and must succeed.
TEST(NetworkSafetyTest, SetupRefusesDiscoveryMetersAndOpenListeningBeforeOpeningAnySocket) {
  FakeFacts machine;
  machine.links = {{"lo", "", true}, {"eth0", "", false}};
  machine.defaultRoute = true;
  struct Case {
    bool discovery, bindAny, meterStreams;
  };
  // With only one flag set per round, a feature missing from the check would let Setup succeed and
  // fail its own round.
  for (const Case& tc : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
    Scenario s;
    s.discovery = tc.discovery;
    s.bindAny = tc.bindAny;
    if (tc.meterStreams) s.meters = Meters(31000);
    // Port 0 asks the system for a free port, and the getter then answers the real one, as the
    // client below relies on. A 0 after Setup therefore means that no listener was opened.
    s.controlPointPort = 0;
    Simulator sim(s);
    sim.GetLog().SetFile(nullptr);
    // Must come before Setup, which does the check; otherwise the facts of the real host would
    // decide the result.
    sim.SetHostNetworkFacts(&machine);
    zorbel::String error;
    EXPECT_EQ(sim.Setup(error), kNotInPrivateNamespace);
    EXPECT_NE(std::string(error.GetChars()).find("default route"), std::string::npos) << error.GetChars();
    EXPECT_EQ(sim.GetControlPointPort(), 0) << "nothing was opened";
  }

  // On loopback nothing is asked, also of a geometry that names no stream: it is only served.
  Scenario loopback;
  loopback.controlPointPort = loopback.automationPort = loopback.pingPort = 0;
  loopback.meters = Meters(0);
  Simulator sim(loopback);
  sim.GetLog().SetFile(nullptr);
  sim.SetHostNetworkFacts(&machine);
  zorbel::String error;
  ASSERT_EQ(sim.Setup(error), zorbel::kOK) << error.GetChars();
  // Run occupies its thread until RequestStop, so the client talks to the simulator from the
  // test's own thread.
  std::thread loop([&sim]() { sim.Run(); });
  FramedMessageClient client;
  // From here to the join only EXPECT is used. A failing ASSERT would return with the thread still
  // joinable, and destroying such a std::thread ends the whole test program.
  EXPECT_EQ(client.Connect(zorbel::kLocalhostIPv6Address, sim.GetControlPointPort()), zorbel::kOK);
  const ControlPointAddress geometryAddress(orvacommon::CPK_System, orvacommon::CPK_Meter, orvacommon::CPK_Geometry);
  EXPECT_EQ(client.Send(AddressesRequest(FourCC("qnt1"), {geometryAddress})), zorbel::kOK);
  const auto pairs = PairsOf(client.ReceiveWhat(FourCC("qnr1"), kReplyWait));
  sim.RequestStop();
  loop.join();
  ASSERT_EQ(pairs.size(), 1u);
  ASSERT_NE(pairs[0].second.GetMessage()(), nullptr);
  orvacommon::MeterGeometry served;
  EXPECT_EQ(served.SetFromArchive(*pairs[0].second.GetMessage()()), zorbel::kOK);
  // The geometry went through an archive and over the connection, so equality shows that nothing
  // of it was lost on the way.
  EXPECT_EQ(served, loopback.meters.geometry);
}
