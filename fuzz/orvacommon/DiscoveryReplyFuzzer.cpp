// Fuzzes what the network hands discovery: datagrams read as replies, kept as records, merged per
// system name and reported. Whatever arrives must be taken or dropped; it must never crash, read
// out of bounds or leak, every report must follow from the replies taken, and once nothing answers
// any more every system must be reported gone.
//
// Input: a series of datagrams, each as one header byte, a little-endian uint16 length and its
// bytes (cut to what remains). The header's bits 0-1 pick one of four senders, bit 2 one of two
// destinations, bits 3-7 how many tenths of a second pass before the datagram arrives. The
// manager is driven as its event loop would drive it (pulses when it asks, replies at their
// times); it is attached to no server, so nothing touches the network.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "../FuzzSupport.h"
#include "glue/CoreDiscoveryImplementation.h"
#include "glue/CoreDiscoveryManagerSession.h"
#include "glue/CoreDiscoverySession.h"
#include "glue/DiscoveryProtocol.h"
#include "support/ByteOrder.h"
#include "util/HashtableIterator.h"

using namespace orvacommon;
using zorbel::ConstMessageRef;
using zorbel::IPAddress;
using zorbel::IPAddressAndPort;
using zorbel::MessageRef;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

constexpr uint64 kInterval = 500000;
constexpr uint64 kStepMicros = 100000;

IPAddressAndPort Endpoint(uint64 high, uint64 low, uint32 index, zorbel::uint16 port) {
  return IPAddressAndPort(IPAddress(low, high, index), port);
}

/** Checks each posted update against what was reported before; the names reported present. */
void CheckPosted(CoreDiscoveryImplementation& implementation, std::set<std::string>& present) {
  DiscoveredSystemTable posted;
  implementation.TakePendingUpdates(posted);
  for (zorbel::HashtableIterator<zorbel::String, ConstMessageRef> it(posted); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const std::string name = it.GetKey().GetChars();
    const zorbel::Message* info = it.GetValue()();
    if (info == nullptr) {
      if (present.erase(name) != 1) abort();  // gone without having been found
      continue;
    }
    present.insert(name);
    MessageRef module;
    if (info->FindMessage(kDiscoveryModuleInfoField, 0, module).IsError()) abort();  // a system without modules
    for (uint32 i = 0; info->FindMessage(kDiscoveryModuleInfoField, i, module).IsOK(); i++) {
      zorbel::int32 serial = 0;
      if ((module()->What() != kDiscoveryReplyCode) ||
          module()->FindInt32(kDiscoveryReplySerialNumberField, serial).IsError() ||
          (module()->GetString(kDiscoveryReplySystemNameField) != it.GetKey()) ||
          (module()->CountFieldItems(kDiscoveryReplySourceField) != 1))
        abort();
    }
  }
}

/** Pulses the manager, as its loop would, until nothing is due at now. */
void PulseUntil(CoreDiscoveryManagerSession& manager, uint64 now) {
  for (int guard = 0; guard < 1000; guard++) {
    const uint64 scheduled = manager.GetPulseTime(zorbel::PulseTimes(now, zorbel::kNever));
    if (scheduled > now) return;
    manager.Pulse(zorbel::PulseTimes(now, scheduled));
  }
  abort();  // a manager that keeps asking for pulses at the same time would spin its loop
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SetUpSystem();  // sessions need one
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const IPAddressAndPort destinations[2] = {Endpoint(0xFF12000000000000ull, 0xBEADCEDEDEEDFEEDull, 2, 36000),
                                            Endpoint(0xFF12000000000000ull, 0xBEADCEDEDEEDFEEDull, 3, 36000)};
  const IPAddressAndPort senders[4] = {
      Endpoint(0xFE80000000000000ull, 1, 2, 36000), Endpoint(0xFE80000000000000ull, 2, 2, 36000),
      Endpoint(0, 0x0000FFFF0A000005ull, zorbel::kNoInterfaceIndex, 36000), Endpoint(0xFE80000000000000ull, 1, 3, 1)};

  CoreDiscoveryModule module(nullptr);
  CoreDiscoveryImplementation& implementation = *module.GetImplementation();
  CoreDiscoveryManagerSession manager(&implementation, kInterval);
  std::set<std::string> present;
  uint64 now = manager.GetNextPingTime();

  const uint32 n = uint32(size);
  uint32 offset = 0;
  while (n - offset >= 3) {
    const uint8 header = data[offset];
    const uint32 length = zorbel::ReadLittleEndian16(data + offset + 1);
    offset += 3;
    const uint32 take = (length < n - offset) ? length : n - offset;
    now += uint64(header >> 3) * kStepMicros;
    PulseUntil(manager, now);
    CheckPosted(implementation, present);

    const IPAddressAndPort& sender = senders[header & 3];
    // As the session reads: a datagram longer than it takes counts for nothing.
    const MessageRef reply = (take <= CoreDiscoverySession::kMaxDatagramSize)
                                 ? CoreDiscoverySession::ParseReply(data + offset, take, sender)
                                 : MessageRef();
    if (reply()) manager.ReplyReceived(destinations[(header >> 2) & 1], sender, reply, now);
    offset += take;
    PulseUntil(manager, now);
    CheckPosted(implementation, present);
  }

  // Silence: every record expires, and every system goes.
  for (int i = 0; i < 5; i++) {
    now += kInterval;
    PulseUntil(manager, now);
    CheckPosted(implementation, present);
  }
  if (manager.GetRecords().HasItems() || manager.GetReportedSystems().HasItems() || !present.empty()) abort();
  return 0;
}
