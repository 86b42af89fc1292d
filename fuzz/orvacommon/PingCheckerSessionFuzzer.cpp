// Fuzzes the ping checker's session: what comes back on its UDP socket (framed datagrams of any
// encoding from any sender, or anything else), read through its own gateway between its pulses,
// with the owner ending it at the first pong, as the connection session does. Whatever arrives
// must be taken as a pong or refused; the session must never crash, read or write out of bounds,
// leak, tell an owner anything once it has been ended, or ping more often than its count allows.
//
// Input: byte 0: the ping count (low 4 bits, 0 to 15) and whether the owner leaves the checker
// running after a pong (bit 4). Then records of one kind byte each: 0 a datagram (a sender byte,
// a little-endian uint16 length and the bytes), 1 a pulse after a uint16 number of milliseconds,
// 2 the session's output, 3 the owner ends the checker; other kinds read their input.
#include <cstdint>

#include "../FuzzPackets.h"
#include "../FuzzSupport.h"
#include "glue/IPingCheckerOwner.h"
#include "glue/PingCheckerSession.h"
#include "iogateway/AbstractMessageIOGateway.h"
#include "reflector/ReflectServer.h"
#include "support/ByteOrder.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

enum Kind : uint8 { kDatagram = 0, kPulse, kOutput, kEnd, kNumKinds };

constexpr uint64 kStart = 1000000;
const zorbel::IPAddressAndPort kServer(zorbel::IPAddress(0x1, 0xFE80000000000000ull, 3), 37000);

/** The connection session's part: ends the checker on a pong (unless told to let it run). */
class Owner : public IPingCheckerOwner {
 public:
  void SetPingCheckerActive(bool active) override {
    Check(!ended, "an ended checker tells its owner nothing");
    if (!active && endOnPong) End();
  }
  void ForceDisconnect() override {
    Check(!ended, "an ended checker tells its owner nothing");
    disconnects++;
    End();
  }
  void End() {
    if (ended) return;
    ended = true;
    checker->EndSession();
  }

  PingCheckerSession* checker = nullptr;
  bool endOnPong = true;
  bool ended = false;
  uint32 disconnects = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  fuzzsupport::SetUpSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if ((size < 1) || (size > 0xFFFFFFFFu)) return 0;
  const uint32 pingCount = data[0] & 0x0F;
  Owner owner;
  owner.endOnPong = (data[0] & 0x10) == 0;

  // Attached to a server whose loop never runs: the test drives the session's own calls, and its
  // gateway reads the input's datagrams instead of its socket.
  zorbel::ReflectServer server;
  zorbel::Ref<PingCheckerSession> checker(
      new PingCheckerSession(&owner, kServer, kStart, PingCheckerSession::kPingIntervalMicros, pingCount));
  owner.checker = checker();
  Check(server.AddNewSession(zorbel::AbstractReflectSessionRef(checker(), false)).IsOK(), "the checker is added");
  Check(checker()->GetGateway()() != nullptr, "the checker has a gateway");
  zorbel::Ref<fuzzsupport::InputPackets> packets(new fuzzsupport::InputPackets());
  checker()->GetGateway()()->SetDataIO(zorbel::DataIORef(packets(), true));

  uint64 now = kStart;
  uint64 scheduled = checker()->GetPulseTime(zorbel::PulseTimes(now, zorbel::kNever));
  const uint32 n = uint32(size);
  uint32 offset = 1;
  while (offset < n) {
    const uint8 kind = data[offset++] % kNumKinds;
    if (kind == kDatagram) {
      if (n - offset < 3) break;
      const uint8 sender = data[offset];
      const uint16 length = zorbel::ReadLittleEndian16(data + offset + 1);
      offset += 3;
      const uint32 take = (length < n - offset) ? length : n - offset;
      const zorbel::IPAddressAndPort from = (sender & 1) ? kServer : zorbel::IPAddressAndPort(kServer.GetIPAddress(), sender);
      packets()->Add(data + offset, take, from);
      offset += take;
      (void)checker()->DoInput(*checker(), 65536);
    } else if (kind == kPulse) {
      if (n - offset < 2) break;
      now += uint64(zorbel::ReadLittleEndian16(data + offset)) * 1000;
      offset += 2;
      if (now >= scheduled) checker()->Pulse(zorbel::PulseTimes(now, scheduled));
      scheduled = checker()->GetPulseTime(zorbel::PulseTimes(now, scheduled));
    } else if (kind == kOutput) {
      (void)checker()->DoOutput(65536);
    } else {
      owner.End();
    }
  }
  (void)checker()->DoOutput(65536);
  // One ping per elapsed interval at most, and none after the count.
  Check(packets()->writtenTo.size() <= pingCount, "no more pings than the count");
  Check(owner.disconnects <= 1, "one disconnect at most");
  owner.End();
  server.Cleanup();
  return 0;
}
