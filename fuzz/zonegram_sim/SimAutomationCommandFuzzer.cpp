// Fuzzes the simulated system's automation session: the commands a client sends (subscriptions
// with patterns and filters, stores, inserts, moves, removals, requests, transactions nested in
// transactions, pings, anything else) from three sessions, each logged as the simulator logs it
// and handed to the automation service over a database of maps and trajectories, and one session
// closing between them. Whatever arrives must be taken or refused with a status; the service must
// never crash, recurse without end, read or write out of bounds, or leak, and every answer it
// sends must flatten.
//
// Input: commands, each as one byte naming the session (low 2 bits: 1 to 3; 0 closes and reopens
// session 3 instead), a little-endian uint16 length and the flattened command.
#include <cstdint>

#include "../FuzzSupport.h"
#include "AutomationService.h"
#include "SimFuzzSupport.h"
#include "SimLog.h"

using zorbel::uint32;

namespace {

constexpr uint32 kNumSessions = 3;

zorbel::MessageRef Entry(const char* name) {
  zorbel::MessageRef m = zorbel::GetMessageFromPool(zorbel::FourCC("dbop"));
  if (m()) (void)m()->AddString("o_name", name);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zonegramsim::SimLog log;
  simfuzz::MakeSilentButFormatting(log);
  simfuzz::FlatteningOutput output(&log);
  zonegramsim::AutomationService service(output, "/zonegram/db", "kqproj");
  (void)service.SetEntry("default/maps/1", Entry("Stage"));
  (void)service.SetEntry("default/maps/2", Entry("Balcony"));
  (void)service.SetEntry("default/traj/7", Entry("Circle"));
  (void)service.SetEntry("default/traj/7/I1", Entry("p1"));
  for (uint32 s = 1; s <= kNumSessions; s++) service.SessionOpened(s);

  simfuzz::ForEachSessionMessage(
      data, size, kNumSessions,
      [&](uint32 session) {
        service.SessionClosed(session);
        service.SessionOpened(session);
      },
      [&](uint32 session, const zorbel::MessageRef& command) {
        log.LogMessage("recv", "auto#1", *command());
        (void)service.HandleCommand(session, command);
      });
  for (uint32 s = 1; s <= kNumSessions; s++) service.SessionClosed(s);
  return 0;
}
