// The simulated system's meter streams, received by the library's meter packet receiver inside a
// network namespace of the test's own (a veth pair; multicast never leaves it): the geometry is
// read from its control point over the control point session, its plain and compressed streams
// carry the values the system holds, scripted changes included, with the header fields a receiver
// expects, and a "meters" action stops and resumes them. The child process does everything; the
// parent reads its exit code.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "../SimTestSupport.h"
#include "ScenarioReader.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "orvacommon/mcast/MeterTestSupport.h"
#include "support/ByteOrder.h"
#include "support/NetworkNamespaceFixture.h"

using namespace simtest;
using namespace orvacommon;
using testsupport::NetworkNamespaceFixture;
using zorbel::uint16;
using zorbel::uint8;

namespace {

enum ChildResult {
  kChildOK = NetworkNamespaceFixture::kChildOK,
  kBadScenario = 10,
  kSetupRefused,
  kNoGeometry,
  kWrongGeometry,
  kStreamsNotJoined,
  kWrongHeader,
  kWrongClock,
  kSequenceNotCounting,
  kFasterThanThePeriod,
  kWrongValue,
  kChangeNotSent,
  kPacketMissing,
  kSentWhileStopped,
  kNotResumed,
};

const char* DescribeChildResult(int code) {
  switch (code) {
    case kBadScenario: return "the test's scenario was refused";
    case kSetupRefused: return "the simulator did not start its meter streams in the private namespace";
    case kNoGeometry: return "subscribing to (System Meter Geometry) gave no Message value";
    case kWrongGeometry: return "the geometry restored from its control point differs from the scenario's";
    case kStreamsNotJoined: return "the receiver could not join both streams of the restored geometry";
    case kWrongHeader: return "a packet's kind, system key, configID, set size or period was wrong";
    case kWrongClock: return "a packet's clock was not the simulated clock";
    case kSequenceNotCounting: return "the sequence numbers of a stream key did not count up";
    case kFasterThanThePeriod: return "packets of a stream key came faster than its period";
    case kWrongValue: return "a value in a packet did not decode to the value the system holds";
    case kChangeNotSent: return "the scripted change never reached the stream, or the old value came back";
    case kPacketMissing: return "a packet of one of the three (stream, role) pairs never came";
    case kSentWhileStopped: return "packets came while the meters were stopped";
    case kNotResumed: return "the meters did not resume";
    default: return "unexpected exit";
  }
}

constexpr uint32 kSystemKey = 4711;
constexpr zorbel::int64 kClockStart = 5000000000000ll;
constexpr uint64 kCollectWait = 4000000;
constexpr uint64 kStoppedWait = 300000;

// Stream 2: two roles, plain, every 50 ms; stream 7: compressed, every 20 ms. Values in bytes
// after the previous location unless placed. The scripted change follows the first control point
// connection; the second stops the meters, the third resumes them.
constexpr char kScenario[] = R"({
  "network": {"interfaces": ["zgla"]},
  "clock": {"startNanos": 5000000000000, "pushSeconds": 0},
  "controlPoints": [
    {"address": "Input Meter 0", "value": -6}, {"address": "Input Meter 1", "value": 3},
    {"address": "Input Clip 1", "value": true},
    {"address": "GPIO Analog Input Voltage 0", "value": 5.0}, {"address": "GPIO Analog Input Voltage 1", "value": 1.25},
    {"address": "AES Receive Rate 0", "value": 48000},
    {"address": "Output Meter 1", "value": -12}, {"address": "Input Dynamics Meter 2", "value": 6}],
  "meters": {
    "target": "ff12::4700", "port": 31000, "systemKey": 4711, "period": 50,
    "locations": [
      {"from": "Input Meter 0", "to": "Input Meter 3", "group": 2},
      {"from": "Input Clip 0", "to": "Input Clip 1", "group": 2},
      {"from": "GPIO Analog Input Voltage 0", "to": "GPIO Analog Input Voltage 1", "group": 2},
      {"from": "AES Receive Rate 0", "group": 2},
      {"from": "Output Meter 0", "to": "Output Meter 1", "group": 2, "page": 1, "byteOffset": 40},
      {"from": "Input Dynamics Meter 0", "to": "Input Dynamics Meter 2999", "group": 7, "page": 3}],
    "streams": [{"group": 2, "configID": 4}, {"group": 7, "compressed": true, "period": 20}]},
  "actions": [
    {"afterConnection": {"channel": "controlPoints", "count": 1}, "delay": 0.2,
     "do": "setValue", "address": "Input Meter 1", "value": -20},
    {"afterConnection": {"channel": "controlPoints", "count": 2}, "do": "meters", "enabled": false},
    {"afterConnection": {"channel": "controlPoints", "count": 3}, "do": "meters", "enabled": true}]
})";

const ControlPointAddress kChangedMeter(CPK_Input, CPK_Meter, 1);

// How a receiver reads the bytes of one value by its block's value category.
ControlPointValue Decode(const ControlPointAddress& a, zorbel::int32 category, const uint8* b, uint32 n) {
  switch (category) {
    case 3: return (n >= 1) ? ControlPointValue(b[0] != 0) : ControlPointValue();
    case 12:
      if (n < 1) return ControlPointValue();
      return ControlPointValue(((a.GetToken(1) == CPK_Dynamics) || (a.GetToken(2) == CPK_Dynamics))
                                   ? float(b[0]) - 127.0f
                                   : float(b[0] & 0x7F) - 90.0f);
    case 40:
    case 73: return (n >= 4) ? ControlPointValue(zorbel::int32(zorbel::ReadLittleEndian32(b))) : ControlPointValue();
    case 57: return (n >= 2) ? ControlPointValue(float(zorbel::ReadLittleEndian16(b)) * 5.0f / 1023.0f) : ControlPointValue();
    default: return ControlPointValue();
  }
}

bool SameValue(const ControlPointValue& got, const ControlPointValue& held, zorbel::int32 category) {
  if ((category == 57) && (got.GetType() == held.GetType()))
    return std::fabs(got.GetFloat() - held.GetFloat()) <= 2.5f / 1023.0f;  // one step rounds either way
  return got == held;
}

// What the system holds for an address: the scenario's values, the facts' defaults otherwise.
ControlPointValue Held(const Scenario& s, const ControlPointAddress& a, bool changed) {
  if (changed && (a == kChangedMeter)) return ControlPointValue(-20.0f);
  for (uint32 i = 0; i < s.values.GetNumItems(); i++)
    if (s.values[i].address == a) return s.values[i].value;
  return GetControlPointAddressInfo(a).GetDefaultValue();
}

struct KeyState {
  uint16 seq = 0;
  uint64 clock = 0;
  bool seen = false;
  uint64 firstClock = 0;
  uint32 steps = 0;  // sequence steps since the first packet
  uint64 periodNanos = 0;
};

int RunMeterChild(const NetworkNamespaceFixture& ns) {
  if (!ns.AddLinkedVethPair("zgla", "zglb")) return NetworkNamespaceFixture::kLinkSetupFailed;
  Scenario scenario;
  zorbel::String error;
  if (ScenarioReader::ReadText(kScenario, scenario, error).IsError()) return kBadScenario;
  const uint64 t0 = zorbel::GetRunTimeMicros();
  RunningSimulator sim(scenario);
  if (sim.setupStatus.IsError()) return kSetupRefused;

  // The geometry as a client reads it: the archive in the Message value of its control point.
  auto client = sim.Connect(kControlPointChannel);
  const ControlPointAddress geometryAddress(CPK_System, CPK_Meter, CPK_Geometry);
  if (client->Send(AddressesRequest(FourCC("qnt1"), {geometryAddress})).IsError()) return kNoGeometry;
  const auto pairs = PairsOf(client->ReceiveWhat(FourCC("qnr1"), kReplyWait));
  if ((pairs.size() != 1) || (pairs[0].second.GetMessage()() == nullptr)) return kNoGeometry;
  MeterGeometry geometry;
  if (geometry.SetFromArchive(*pairs[0].second.GetMessage()()).IsError() || (geometry != scenario.meters.geometry))
    return kWrongGeometry;

  metertest::GeometrySocketProvider provider;
  metertest::RecordingReceiver receiver(geometry, &provider);
  receiver.ApplySocketChanges();
  if (receiver.GetNumJoinedStreams() != 2) return kStreamsNotJoined;

  std::map<uint32, KeyState> keys;
  bool changed = false;
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + kCollectWait;
       !(changed && (keys.size() == 3)) && (zorbel::GetRunTimeMicros() < deadline);) {
    metertest::ReceiveBatch(provider, receiver);
    const zorbel::int64 clockNow = kClockStart + zorbel::int64(zorbel::GetRunTimeMicros() - t0) * 1000;
    for (const auto& p : receiver.packets) {
      UDPPacketHeaderInfo h;
      if (h.SetFromPacket(p.bytes.data(), uint32(p.bytes.size())).IsError()) return kWrongHeader;
      const bool plain = (h.meterStreamID == 2);
      if ((p.bytes[0] != (plain ? 'G' : 'Z')) || (h.systemID != kSystemKey) || (h.configID != (plain ? 4 : 0)) ||
          (h.packetSetSize != (plain ? 2 : 1)) || (h.period != (plain ? 50 : 20)))
        return kWrongHeader;
      if ((zorbel::int64(h.sysClock) < kClockStart) || (zorbel::int64(h.sysClock) > clockNow)) return kWrongClock;
      KeyState& key = keys[h.GetStreamKey()];
      if (key.seen) {
        const uint16 steps = uint16(h.packetSeqNum - key.seq);
        if ((steps == 0) || (steps >= 0x8000)) return kSequenceNotCounting;
        key.steps += steps;
      } else if (h.packetSeqNum == 0) {
        return kSequenceNotCounting;  // counting starts at 1
      } else {
        key.firstClock = h.sysClock;
        key.periodNanos = uint64(h.period) * 1000000;
      }
      key.seq = h.packetSeqNum;
      key.clock = h.sysClock;
      key.seen = true;

      // Every value of every location of this packet, as the receiver's gateway decodes it.
      const auto& table = geometry.GetMeterDataLocations();
      for (auto it = table.GetIterator(zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey(); it.IterateToNextEntry()) {
        const MeterDataLocation& l = it.GetValue();
        if ((l.group != h.meterStreamID) || (l.page != h.packetRoleID)) continue;
        const zorbel::int32 category = GetControlPointAddressInfo(it.GetKey().GetCorner(0)).ValueCat;
        ControlPointAddressSetIteratorRef addresses;
        if (it.GetKey().GetIterator(addresses).IsError()) return kWrongValue;
        uint32 k = 0;
        for (const ControlPointAddress* a = addresses()->GetNext(); (a != nullptr) && (k < l.numValues);
             a = addresses()->GetNext(), k++) {
          const uint32 at = l.byteOffset + k * l.bytesPerValue;
          if (at + l.bytesPerValue > p.bytes.size()) return kWrongValue;
          const ControlPointValue got = Decode(*a, category, p.bytes.data() + at, l.bytesPerValue);
          if (*a == kChangedMeter) {
            if (!changed && SameValue(got, Held(scenario, *a, true), category)) changed = true;
            if (!SameValue(got, Held(scenario, *a, changed), category)) return kChangeNotSent;
          } else if (!SameValue(got, Held(scenario, *a, false), category)) {
            return kWrongValue;
          }
        }
      }
    }
    receiver.packets.clear();
  }
  if (keys.size() != 3) return kPacketMissing;
  if (!changed) return kChangeNotSent;
  // The sender keeps its cadence: one packet may come late and the next early, so single gaps say
  // little on a loaded machine, but over the whole run a key must not come at twice its rate.
  for (const auto& entry : keys) {
    const KeyState& key = entry.second;
    if ((key.steps >= 2) && (key.clock - key.firstClock < (key.steps - 1) * key.periodNanos / 2))
      return kFasterThanThePeriod;
  }

  // Stopped: what was sent before the action is read away, then nothing comes.
  auto stopper = sim.Connect(kControlPointChannel);
  if (!sim.WaitForLog("action meters off")) return kSentWhileStopped;
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + kReplyWait;
       (metertest::ReceiveBatch(provider, receiver, 50000) > 0) && (zorbel::GetRunTimeMicros() < deadline);) {
  }
  if (metertest::ReceiveBatch(provider, receiver, kStoppedWait) > 0) return kSentWhileStopped;
  auto resumer = sim.Connect(kControlPointChannel);
  if (!sim.WaitForLog("action meters on")) return kNotResumed;
  receiver.packets.clear();
  for (const uint64 deadline = zorbel::GetRunTimeMicros() + kReplyWait;
       receiver.packets.empty() && (zorbel::GetRunTimeMicros() < deadline);)
    metertest::ReceiveBatch(provider, receiver);
  return receiver.packets.empty() ? kNotResumed : kChildOK;
}

}  // namespace

TEST(MeterStreamNamespaceTest, PlainAndCompressedStreamsCarryTheHeldValuesForTheServedGeometry) {
  NetworkNamespaceFixture::Run(30, RunMeterChild, DescribeChildResult);
}
