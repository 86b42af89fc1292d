// Helpers of the simulator's tests: one set-up object per test program, a simulator running on a
// thread of its own on loopback with free ports, and builders of raw protocol Messages.
#ifndef TESTS_ZONEGRAM_SIM_SIMTESTSUPPORT_H
#define TESTS_ZONEGRAM_SIM_SIMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FramedMessageClient.h"
#include "Simulator.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "system/SetupSystem.h"
#include "util/GatewayMessageFunctions.h"

namespace simtest {

using namespace zonegramsim;
using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::uint32;
using zorbel::uint64;

constexpr uint64 kReplyWait = 2000000;   // how long a test waits for an answer that must come
constexpr uint64 kSilenceWait = 300000;  // how long it waits to be sure that none comes

/** Sessions refuse to be made without a set-up object: one for the whole program. */
class SetupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mSetup.reset(new zorbel::CompleteSetupSystem()); }
  void TearDown() override { mSetup.reset(); }

 private:
  std::unique_ptr<zorbel::CompleteSetupSystem> mSetup;
};
inline ::testing::Environment* const kSetupEnvironment = ::testing::AddGlobalTestEnvironment(new SetupEnvironment);

/** A simulator of the scenario, set up on loopback with free ports and run on its own thread;
 *  its log lines are kept (with keepMessageLines false only the lines of events, for tests whose
 *  clients send so many Messages that keeping a line each would cost more memory than the
 *  simulator). Stopped and joined when it goes. */
class RunningSimulator {
 public:
  explicit RunningSimulator(Scenario scenario, bool freePorts = true, bool keepMessageLines = true) {
    if (freePorts) {
      scenario.controlPointPort = 0;
      scenario.automationPort = 0;
      scenario.pingPort = 0;
    }
    mSim.reset(new Simulator(scenario));
    mSim->GetLog().SetFile(nullptr);
    mSim->GetLog().SetObserver([this, keepMessageLines](const zorbel::String& line) {
      if (!keepMessageLines && IsMessageLine(line.GetChars())) return;
      std::lock_guard<std::mutex> lock(mMutex);
      mLines.push_back(line.GetChars());
      mChanged.notify_all();
    });
    setupStatus = mSim->Setup(setupError);
    if (setupStatus.IsOK()) mThread = std::thread([this]() { mSim->Run(); });
  }
  ~RunningSimulator() { Stop(); }

  void Stop() {
    if (!mThread.joinable()) return;
    mSim->RequestStop();
    mThread.join();
  }

  Simulator& Sim() { return *mSim; }

  /** A client connected to the channel's port on ::1 (closed when the connect failed). */
  std::unique_ptr<FramedMessageClient> Connect(uint32 channel,
                                                zorbel::uint32 encoding = zorbel::kMessageEncodingPlain) {
    std::unique_ptr<FramedMessageClient> c(new FramedMessageClient(encoding));
    const zorbel::uint16 port = (channel == kControlPointChannel) ? mSim->GetControlPointPort() : mSim->GetAutomationPort();
    (void)c->Connect(zorbel::kLocalhostIPv6Address, port);
    return c;
  }

  /** Waits until a log line contains the text; true when one does. */
  bool WaitForLog(const std::string& text, uint64 timeoutMicros = kReplyWait) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::microseconds(timeoutMicros), [&]() { return CountLocked(text) > 0; });
  }
  int CountLog(const std::string& text) {
    std::lock_guard<std::mutex> lock(mMutex);
    return CountLocked(text);
  }
  std::string AllLog() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string all;
    for (const auto& l : mLines) all += l + "\n";
    return all;
  }

  zorbel::status_t setupStatus;
  zorbel::String setupError;

 private:
  // "<seconds> recv ..." or "<seconds> send ...".
  static bool IsMessageLine(const std::string& line) {
    const size_t space = line.find(' ');
    return (space != std::string::npos) &&
           ((line.compare(space + 1, 5, "recv ") == 0) || (line.compare(space + 1, 5, "send ") == 0));
  }
  int CountLocked(const std::string& text) const {
    int n = 0;
    for (const auto& l : mLines)
      if (l.find(text) != std::string::npos) n++;
    return n;
  }

  std::unique_ptr<Simulator> mSim;
  std::thread mThread;
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mLines;
};

// ---- Raw protocol Messages ---------------------------------------------------------------------------

inline MessageRef AddressesRequest(uint32 what, const std::vector<ControlPointAddress>& addresses) {
  orvacommon::ListAddressSet set;
  for (const auto& a : addresses) (void)set.GetAddressList().AddTail(a);
  return orvacommon::CreateGatewayMessage(what, &set, nullptr, 0);
}

inline MessageRef WriteRequest(const ControlPointAddress& address, const ControlPointValue& value) {
  const orvacommon::SingleAddressSet a(address);
  const orvacommon::SingleValueSet v(value);
  return orvacommon::CreateGatewayMessage(FourCC("qnt4"), &a, &v, 0);
}

inline MessageRef StringRequest(uint32 what, const char* field, const char* text) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  if (field) (void)m()->AddString(field, text);
  return m;
}

/** The (address, value) pairs of a value report or request reply, in order. */
inline std::vector<std::pair<ControlPointAddress, ControlPointValue>> PairsOf(const MessageRef& reply) {
  std::vector<std::pair<ControlPointAddress, ControlPointValue>> out;
  if (reply() == nullptr) return out;
  zorbel::Hashtable<ControlPointAddress, ControlPointValue> table;
  orvacommon::ControlPointAddressSetRef a = orvacommon::GetAddressSetFromMessage(*reply());
  orvacommon::ControlPointValueSetRef v = orvacommon::GetValueSetFromMessage(*reply());
  if (a() && v() && orvacommon::PutAddressesAndValues(*a(), *v(), table, 0xFFFFFFFF).IsOK())
    for (auto it = table.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) out.push_back({it.GetKey(), it.GetValue()});
  return out;
}

/** The names of a Message's fields, in order. */
inline std::vector<std::string> FieldNames(const zorbel::Message& m) {
  std::vector<std::string> out;
  for (zorbel::MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++) out.push_back(it.GetFieldName().GetChars());
  return out;
}

/** Every string item of a field. */
inline std::vector<std::string> StringsOf(const zorbel::Message& m, const char* field) {
  std::vector<std::string> out;
  const zorbel::String* s = nullptr;
  for (uint32 i = 0; m.FindString(field, i, s).IsOK(); i++) out.push_back(s->GetChars());
  return out;
}

}  // namespace simtest

#endif
