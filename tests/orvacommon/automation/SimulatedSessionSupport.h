// Helpers of the tests that run an automation stack against the simulated system over loopback:
// the test plays the connection, writing each Message the stack sends to the automation session as
// it is and handing every burst the session delivers to the stack as one delivery.
#ifndef TESTS_ORVACOMMON_AUTOMATION_SIMULATEDSESSIONSUPPORT_H
#define TESTS_ORVACOMMON_AUTOMATION_SIMULATEDSESSIONSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

/** Lets the session run for a while: whatever arrives is delivered. */
inline void PumpQuietly(zonegramsim::FramedMessageClient& session, orvacommon::INetworkReceiver& stack) {
  (void)PumpUntil(
      session, stack, [] { return false; }, simtest::kSilenceWait);
}

}  // namespace autotest

#endif
