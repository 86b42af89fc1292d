// Fuzzes the simulated system's discovery port: datagrams from any sender (module pings, lookups
// by name, anything else, too long or holding no Message), read by the discovery session,
// logged as the simulator logs them and answered by the system's discovery responder, whose
// answers go back to each query's sender. Whatever arrives must be answered or refused; nothing
// may crash, read or write out of bounds, or leak, and no answer may go anywhere but back to
// the sender of its query.
//
// Input: byte 0: bits 0 and 1 switch off discovery answers and lookup answers, bit 2 answers
// lookups under a wrong tag. Then datagrams, each as one sender byte, a little-endian uint16
// length and the bytes; the session reads all of them in one turn (up to its limit per turn).
#include <cstdint>
#include <vector>

#include "../FuzzPackets.h"
#include "../FuzzSupport.h"
#include "DiscoveryResponder.h"
#include "DiscoverySession.h"
#include "SimFuzzSupport.h"
#include "SimLog.h"

using fuzzsupport::Check;
using zorbel::uint32;

namespace {

zonegramsim::ScenarioModule Module(zorbel::int32 serialNumber, const char* name) {
  zonegramsim::ScenarioModule m;
  m.serialNumber = serialNumber;
  m.moduleName = name;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  fuzzsupport::SetUpSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if ((size < 1) || (size > 0xFFFFFFFFu)) return 0;
  zorbel::Queue<zonegramsim::ScenarioModule> modules;
  (void)modules.AddTail(Module(1001, "Core A"));
  (void)modules.AddTail(Module(1002, "Core B"));
  zonegramsim::DiscoveryResponder responder(modules, "Stage", 1);
  responder.SetControlPointPort(38102);
  responder.SetAnswerDiscovery((data[0] & 1) == 0);
  responder.SetAnswerLookups((data[0] & 2) == 0, (data[0] & 4) != 0);
  zonegramsim::SimLog log;
  simfuzz::MakeSilentButFormatting(log);

  std::vector<zorbel::IPAddressAndPort> answeredTo;  // the query's sender, once per answer
  uint32 numQueries = 0;
  zonegramsim::DiscoverySession session(
      [&](const zorbel::Message& query, const zorbel::IPAddressAndPort& sender, zorbel::Queue<zorbel::MessageRef>& answers) {
        log.LogMessage("recv", "disc", query);
        numQueries++;
        responder.Answer(query, answers);
        for (uint32 i = 0; i < answers.GetNumItems(); i++) {
          log.LogMessage("send", "disc", *answers[i]());
          answeredTo.push_back(sender);
        }
      },
      [&](const zorbel::IPAddressAndPort&, const zorbel::String& why) { log.LogEvent("warn", why); });
  session.SetGateway(session.CreateGateway());
  Check(session.GetGateway()() != nullptr, "the session has a gateway");
  zorbel::Ref<fuzzsupport::InputPackets> packets(
      new fuzzsupport::InputPackets(zonegramsim::DiscoverySession::kMaxDatagramSize + 1));
  session.GetGateway()()->SetDataIO(zorbel::DataIORef(packets(), true));

  fuzzsupport::ForEachRecord(data, size, 1, [&](uint8_t sender, const uint8_t* bytes, uint32 length) {
    packets()->Add(bytes, length,
                   zorbel::IPAddressAndPort(zorbel::IPAddress(sender & 7, 0xFE80000000000000ull, 2), 36000 + (sender >> 3)));
  });
  const size_t numDatagrams = packets()->datagrams.size();
  while (!packets()->datagrams.empty()) (void)session.DoInput(session, 65536);
  Check(numQueries <= numDatagrams, "no more queries than datagrams");
  Check(packets()->writtenTo == answeredTo, "each answer goes, as one datagram, to the sender of its query");
  return 0;
}
