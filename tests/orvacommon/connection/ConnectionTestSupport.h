// Helpers of the connection tests: a callback mechanism that the test thread dispatches by hand (the
// test thread plays the plug-in's message thread), and subscribers of both stacks that write what
// they hear into one shared log, with the stack's update-batch depth at that moment.
#ifndef TESTS_ORVACOMMON_CONNECTION_CONNECTIONTESTSUPPORT_H
#define TESTS_ORVACOMMON_CONNECTION_CONNECTIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "automation/IAutomationSubscriber.h"
#include "automation/IAutomationUpdateGateway.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "system/ICallbackMechanism.h"
#include "system/TimeUtilityFunctions.h"

namespace connectiontest {

/** Set by the test program's main when it runs in a network namespace of its own. */
extern bool gInPrivateNetwork;

#define REQUIRE_PRIVATE_NETWORK()                                                              \
  do {                                                                                         \
    if (!::connectiontest::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace"; \
  } while (false)

/** Dispatches only when the test says so. */
class ManualMechanism : public zorbel::ICallbackMechanism {
 public:
  std::atomic<int> signals{0};

 protected:
  void SignalDispatchThread() override { signals++; }
};

/** Dispatches every millisecond until done answers true (true) or the time is up (false). */
inline bool DispatchUntil(ManualMechanism& mechanism, const std::function<bool()>& done,
                          zorbel::uint64 timeoutMicros = 3000000) {
  const zorbel::uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (true) {
    mechanism.DispatchCallbacks();
    if (done()) return true;
    if (zorbel::GetRunTimeMicros() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

/** Dispatches for a while whatever happens. */
inline void DispatchFor(ManualMechanism& mechanism, zorbel::uint64 micros) {
  (void)DispatchUntil(mechanism, [] { return false; }, micros);
}

typedef std::vector<std::string> EventLog;

/** Writes "cp connected@<batch depth>", "cp disconnected@<depth>" and "cp value <address text>". */
class LoggingValueSubscriber : public orvacommon::IControlPointValueSubscriber {
 public:
  explicit LoggingValueSubscriber(EventLog& log) : mLog(log) {}
  void MixerGatewayConnectionStateChanged() override {
    mLog.push_back(std::string("cp ") + (GetGateway()->IsConnected() ? "connected@" : "disconnected@") +
                   std::to_string(GetGateway()->GetUpdateBatchNestCount()));
  }
  void ControlPointValueUpdated(const orvacommon::ControlPointAddress& address,
                                const orvacommon::ControlPointValue& value) override {
    values.push_back(value);
    mLog.push_back(std::string("cp value ") + address.ToString().GetChars());
  }
  std::vector<orvacommon::ControlPointValue> values;

 private:
  EventLog& mLog;
};

/** Writes "auto connected" and "auto disconnected". (The automation stack opens its batches only
 *  when entries arrive, so it has no depth to show.) */
class LoggingAutomationSubscriber : public orvacommon::IAutomationSubscriber {
 public:
  explicit LoggingAutomationSubscriber(EventLog& log) : mLog(log) {}
  void AutomationGatewayConnectionStateChanged() override {
    mLog.push_back(std::string("auto ") + (GetAutomationGateway()->IsConnected() ? "connected" : "disconnected"));
  }
  void AutomationEntryUpdated(const zorbel::String& path, const zorbel::MessageRef&) override {
    mLog.push_back(std::string("auto entry ") + path.GetChars());
  }

 private:
  EventLog& mLog;
};

/** How many entries of the log equal text. */
inline int CountOf(const EventLog& log, const std::string& text) {
  int n = 0;
  for (const auto& e : log) n += (e == text) ? 1 : 0;
  return n;
}

/** The position of the first entry equal to text, or -1. */
inline int IndexOf(const EventLog& log, const std::string& text) {
  for (size_t i = 0; i < log.size(); i++)
    if (log[i] == text) return int(i);
  return -1;
}

inline std::string Joined(const EventLog& log) {
  std::string all;
  for (const auto& e : log) all += e + "\n";
  return all;
}

}  // namespace connectiontest

#endif
