// Helpers of the tests that run an automation stack against the simulated system over loopback:
// the test plays the connection, writing each Message the stack sends to the automation session as
// it is and handing every burst the session delivers to the stack as one delivery.
#ifndef TESTS_ORVACOMMON_AUTOMATION_SIMULATEDSESSIONSUPPORT_H
#define TESTS_ORVACOMMON_AUTOMATION_SIMULATEDSESSIONSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AutomationTestSupport.h"
#include "system/TimeUtilityFunctions.h"
#include "zonegram_sim/SimTestSupport.h"

namespace autotest {

/** Writes what the stack sends to the automation session. */
class SessionTransmitter : public RecordingTransmitter {
 public:
  explicit SessionTransmitter(zonegramsim::FramedMessageClient& session) : mSession(session) {}
  status_t SendMessageToServer(const MessageRef& message, uint32 flag) override {
    (void)RecordingTransmitter::SendMessageToServer(message, flag);
    return mSession.Send(message);
  }

 private:
  zonegramsim::FramedMessageClient& mSession;
};

/** Hands what the session received to the stack, a burst at a time, until done answers true or the
 *  time runs out; false then. */
inline bool PumpUntil(zonegramsim::FramedMessageClient& session, orvacommon::INetworkReceiver& stack,
                      const std::function<bool()>& done, zorbel::uint64 timeoutMicros = simtest::kReplyWait) {
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (!done()) {
    const zorbel::uint64 now = zorbel::GetRunTimeMicros();
    if (now >= deadline) return false;
    MessageRef first = session.Receive(std::min<zorbel::uint64>(deadline - now, 20000));
    if (first() == nullptr) continue;
    stack.BeginMessageBatch();
    for (MessageRef m = first; m(); m = session.Receive(0))
      EXPECT_EQ(stack.MessageReceived(m), zorbel::kOK) << Describe(m);
    stack.EndMessageBatch();
  }
  return true;
}

/** A scenario whose automation database holds these entries (path, record), in order. */
inline zonegramsim::Scenario ScenarioWithEntries(const std::vector<std::pair<std::string, MessageRef>>& entries) {
  zonegramsim::Scenario s;
  for (const auto& e : entries) {
    zonegramsim::ScenarioEntry entry;
    entry.path = e.first.c_str();
    entry.data = e.second;
    EXPECT_EQ(s.entries.AddTail(entry), zorbel::kOK);
  }
  return s;
}

/** Lets the session run for a while: whatever arrives is delivered. */
inline void PumpQuietly(zonegramsim::FramedMessageClient& session, orvacommon::INetworkReceiver& stack) {
  (void)PumpUntil(
      session, stack, [] { return false; }, simtest::kSilenceWait);
}

/** The simulated system of a scenario with two automation sessions: the stack's (through a
 *  transmitter, the complete stack on it) and another console's. Check Problem() first. */
struct SimulatedAutomationSystem {
  explicit SimulatedAutomationSystem(zonegramsim::Scenario scenario)
      : sim(std::move(scenario)),
        session(sim.Connect(zonegramsim::kAutomationChannel)),
        console(sim.Connect(zonegramsim::kAutomationChannel)),
        transmitter(*session),
        stack(nullptr, false, true, &transmitter, 1) {}

  /** Empty when the simulator runs and both sessions are open; else what went wrong. */
  std::string Problem() const {
    if (sim.setupStatus.IsError()) return std::string("set-up: ") + sim.setupError.GetChars();
    if (session->IsClosed() || console->IsClosed()) return "a session did not open";
    return std::string();
  }

  simtest::RunningSimulator sim;
  std::unique_ptr<zonegramsim::FramedMessageClient> session;
  std::unique_ptr<zonegramsim::FramedMessageClient> console;  // another client of the system
  SessionTransmitter transmitter;
  orvacommon::CompleteAutomationUpdateGateway stack;
};

}  // namespace autotest

#endif
