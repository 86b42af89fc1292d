// Fuzzes the simulated system's control point session: the requests a client sends ('qnt1'
// subscriptions, writes, requests, adjustments, events and their patterns, pings, anything else)
// from three sessions, each logged as the simulator logs it and handed to the control point
// service, and one session closing between them. Whatever arrives must be taken or refused with a
// status; the service must never crash, read or write out of bounds, or leak, and every answer it
// sends must flatten.
//
// Input: requests, each as one byte naming the session (low 2 bits: 1 to 3; 0 closes and reopens
// session 3 instead), a little-endian uint16 length and the flattened request.
#include <cstdint>

#include "../FuzzSupport.h"
#include "ControlPointService.h"
#include "SimFuzzSupport.h"
#include "SimLog.h"
#include "SimulatedClock.h"
#include "controlpoints/ControlPointKeywords.h"

using zorbel::uint32;
using zorbel::uint8;
using zonegramsim::ControlPointService;

namespace {

constexpr uint32 kNumSessions = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zonegramsim::SimulatedClock clock(5000000000000ll);
  zonegramsim::SimLog log;
  simfuzz::MakeSilentButFormatting(log);
  simfuzz::FlatteningOutput output(&log);
  ControlPointService service(output, clock);
  using orvacommon::ControlPointAddress;
  (void)service.AddServedValue(ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, 0),
                               orvacommon::ControlPointValue(zorbel::Point(0.25f, -0.5f)));
  (void)service.AddServedValue(ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Name, 1),
                               orvacommon::ControlPointValue("Kick"));
  for (uint32 s = 1; s <= kNumSessions; s++) service.SessionOpened(s);

  simfuzz::ForEachSessionMessage(
      data, size, kNumSessions,
      [&](uint32 session) {
        service.SessionClosed(session);
        service.SessionOpened(session);
      },
      [&](uint32 session, const zorbel::MessageRef& request) {
        log.LogMessage("recv", "cp#1", *request());
        (void)service.HandleRequest(session, request);
      });
  for (uint32 s = 1; s <= kNumSessions; s++) service.SessionClosed(s);
  return 0;
}
