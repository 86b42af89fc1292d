// Fuzzes the simulated system's UDP ping port: datagrams from any sender, read through the ping
// session's framed gateway in packet mode, each a ping that the system answers (or, switched off,
// does not) with one framed datagram to its sender. Whatever arrives must be answered or refused;
// nothing may crash, read or write out of bounds, or leak, and no answer may go anywhere but back
// to the sender of a ping.
//
// Input: byte 0: bit 0 leaves the pings unanswered. Then datagrams, each as one sender byte, a
// little-endian uint16 length and the bytes; after each one the session reads and then writes.
#include <cstdint>
#include <set>
#include <string>

#include "../FuzzPackets.h"
#include "../FuzzSupport.h"
#include "PingSession.h"
#include "SimFuzzSupport.h"
#include "SimLog.h"
#include "net/SocketFunctions.h"
#include "reflector/ReflectServer.h"

using fuzzsupport::Check;
using zorbel::uint32;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  fuzzsupport::SetUpSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if ((size < 1) || (size > 0xFFFFFFFFu)) return 0;
  const bool answer = (data[0] & 1) == 0;
  zonegramsim::SimLog log;
  simfuzz::MakeSilentButFormatting(log);
  std::set<std::string> pingedFrom;

  // Attached to a server whose loop never runs: the fuzzer drives the session's input and output,
  // and its gateway reads the input's datagrams instead of its (unbound) socket.
  zorbel::ReflectServer server;
  zorbel::Ref<zonegramsim::PingSession> session(
      new zonegramsim::PingSession([&](const zorbel::Message& ping, const zorbel::IPAddressAndPort& sender) {
        log.LogMessage("recv", "ping", ping);
        pingedFrom.insert(sender.ToString().GetChars());
        if (!answer) return zorbel::MessageRef();
        zorbel::MessageRef pong = zorbel::GetMessageFromPool();
        if (pong()) log.LogMessage("send", "ping", *pong());
        return pong;
      }));
  Check(server.AddNewSession(zorbel::AbstractReflectSessionRef(session(), false), zorbel::CreateUDPSocket()).IsOK(),
        "the ping session is added");
  Check(session()->GetGateway()() != nullptr, "the session has a gateway");
  zorbel::Ref<fuzzsupport::InputPackets> packets(new fuzzsupport::InputPackets());
  session()->GetGateway()()->SetDataIO(zorbel::DataIORef(packets(), true));

  fuzzsupport::ForEachRecord(data, size, 1, [&](uint8_t sender, const uint8_t* bytes, uint32 length) {
    packets()->Add(bytes, length,
                   zorbel::IPAddressAndPort(zorbel::IPAddress(sender & 7, 0xFE80000000000000ull, 2), 37000 + (sender >> 3)));
    (void)session()->DoInput(*session(), 65536);
    (void)session()->DoOutput(65536);
  });
  for (const zorbel::IPAddressAndPort& to : packets()->writtenTo)
    Check(pingedFrom.count(to.ToString().GetChars()) > 0, "answers go to the senders of pings");
  if (!answer) Check(packets()->writtenTo.empty(), "nothing answers while pings go unanswered");
  server.Cleanup();
  return 0;
}
