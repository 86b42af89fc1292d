// Helpers of the connection tests: a callback mechanism that the test thread dispatches by hand (the
// test thread plays the plug-in's message thread), and subscribers of both stacks that write what
// they hear into one shared log, with the stack's update-batch depth at that moment.
#ifndef TESTS_ORVACOMMON_CONNECTION_CONNECTIONTESTSUPPORT_H
#define TESTS_ORVACOMMON_CONNECTION_CONNECTIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/IAutomationSubscriber.h"
#include "automation/IAutomationUpdateGateway.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "glue/CoreConnectionModule.h"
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

/** Plain records only: what the tests here watch is the connection, so the values the system sends
 *  reach the subscribers as they are, whatever derived kind the address facts name. Install with
 *  the hub's SetCallbackRecordFactory. */
inline orvacommon::CallbackRecordRef PlainRecords(const orvacommon::ControlPointAddress& address,
                                                  orvacommon::BasicControlPointValueUpdateGateway* gateway,
                                                  orvacommon::IAutomationUpdateGateway* automationGateway, bool) {
  return orvacommon::GetCallbackRecordFromPool(address, gateway, automationGateway, false);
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

/** The lines of the simulator's log that contain every one of the texts, with their times. */
inline std::vector<std::pair<double, std::string>> LinesWith(const std::string& log,
                                                             std::initializer_list<const char*> texts) {
  std::vector<std::pair<double, std::string>> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    bool all = true;
    for (const char* t : texts) all = all && (line.find(t) != std::string::npos);
    if (all) out.push_back({atof(line.c_str()), line});
  }
  return out;
}

/** The times (seconds of the simulator's log) of the lines that contain every one of the texts. */
inline std::vector<double> TimesOf(const std::string& log, std::initializer_list<const char*> texts) {
  std::vector<double> times;
  for (const auto& line : LinesWith(log, texts)) times.push_back(line.first);
  return times;
}

/** A connection module dispatched by hand, with a value and an automation subscriber that log
 *  what they hear; the test makes the module. */
class ModuleFixture : public ::testing::Test {
 protected:
  bool BothConnected() {
    return module->GetMixerGateway()->IsConnected() && module->GetAutomationGateway()->IsConnected();
  }
  void TearDown() override {
    if (module) module->Stop();
    values.ChangeGateway(nullptr, false);
    automation.ChangeAutomationGateway(nullptr);
    module.reset();
  }

  ManualMechanism mechanism;
  std::unique_ptr<orvacommon::CoreConnectionModule> module;
  EventLog log;
  LoggingValueSubscriber values{log};
  LoggingAutomationSubscriber automation{log};
};

}  // namespace connectiontest

#endif
