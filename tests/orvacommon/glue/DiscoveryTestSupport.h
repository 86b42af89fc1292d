// Helpers of the discovery tests: a callback mechanism dispatched by hand or awaited, a target that
// writes what it hears as short words, an interface probe that describes a host of the test's own,
// and builders of replies and information Messages.
#ifndef TESTS_ORVACOMMON_GLUE_DISCOVERYTESTSUPPORT_H
#define TESTS_ORVACOMMON_GLUE_DISCOVERYTESTSUPPORT_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "glue/CoreDiscoveryModule.h"
#include "glue/DiscoveryProtocol.h"
#include "glue/IDiscoveryNotificationTarget.h"
#include "net/NetworkInterfaceInfo.h"
#include "system/ICallbackMechanism.h"
#include "util/HashtableIterator.h"
#include "util/IMulticastInterfaceProbe.h"

namespace discoverytest {

using namespace zorbel;

/** The dispatch thread is the test's: DispatchCallbacks by hand, or WaitAndDispatch for the
 *  requests of another thread. Counts the signals. */
class TestCallbackMechanism : public ICallbackMechanism {
 public:
  /** Waits up to timeoutMicros for a signal, then dispatches; false when none came. */
  bool WaitAndDispatch(uint64 timeoutMicros) {
    {
      std::unique_lock<std::mutex> lock(mMutex);
      if (!mSignalled.wait_for(lock, std::chrono::microseconds(timeoutMicros), [this] { return mPending > 0; }))
        return false;
      mPending = 0;
    }
    DispatchCallbacks();
    return true;
  }

  int GetNumSignals() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNumSignals;
  }

 protected:
  void SignalDispatchThread() override {
    std::lock_guard<std::mutex> lock(mMutex);
    mNumSignals++;
    mPending++;
    mSignalled.notify_all();
  }

 private:
  mutable std::mutex mMutex;
  std::condition_variable mSignalled;
  int mNumSignals = 0;
  int mPending = 0;
};

/** One system as a word: "A-" when gone (null information), "A=3" for an information Message of
 *  MakeInfo (version 3), otherwise "A{sernum:mlname,...}" listing its "modinfo" replies. */
inline std::string DescribeSystem(const String& name, const ConstMessageRef& info) {
  std::string word = name.GetChars();
  if (info() == nullptr) return word + "-";
  int32 version = 0;
  if (info()->FindInt32("v", version).IsOK()) return word + "=" + std::to_string(version);
  word += "{";
  MessageRef module;
  for (uint32 i = 0; info()->FindMessage(orvacommon::kDiscoveryModuleInfoField, i, module).IsOK(); i++) {
    int32 serial = 0;
    (void)module()->FindInt32(orvacommon::kDiscoveryReplySerialNumberField, serial);
    word += (i ? "," : "") + std::to_string(uint32(serial)) + ":" +
            module()->GetString(orvacommon::kDiscoveryReplyModuleNameField).GetChars();
  }
  return word + "}";
}

/** Every system of a table as DescribeSystem's words, separated by single spaces. */
inline std::string DescribeSystems(const orvacommon::DiscoveredSystemTable& systems) {
  std::string all;
  for (HashtableIterator<String, ConstMessageRef> it(systems); it.HasCurrentKey(); it.IterateToNextEntry())
    all += (all.empty() ? "" : " ") + DescribeSystem(it.GetKey(), it.GetValue());
  return all;
}

/** What a target heard, one word each: DescribeSystem's words, "sleep" and "wake". */
class RecordingTarget : public orvacommon::IDiscoveryNotificationTarget {
 public:
  explicit RecordingTarget(orvacommon::CoreDiscoveryModule* optModule = nullptr)
      : orvacommon::IDiscoveryNotificationTarget(optModule) {}

  void DiscoveryUpdate(const String& name, const ConstMessageRef& info) override {
    Heard(DescribeSystem(name, info));
  }
  void ComputerIsAboutToSleep() override { Heard("sleep"); }
  void ComputerJustWokeUp() override { Heard("wake"); }

  /** The words so far, separated by single spaces; clears them. */
  std::string Take() {
    std::string all;
    for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
    words.clear();
    return all;
  }

  std::vector<std::string> words;
  std::function<void(const std::string&)> onCall;  // runs after each recorded call

 private:
  void Heard(const std::string& word) {
    words.push_back(word);
    if (onCall) onCall(word);
  }
};

/** An information Message that RecordingTarget shows as "=version". */
inline ConstMessageRef MakeInfo(int32 version) {
  MessageRef m = GetMessageFromPool(0);
  (void)m()->AddInt32("v", version);
  return m;
}

/** A module's reply as a system sends it (without "source"). */
inline MessageRef MakeReply(int32 serialNumber, const char* optSystemName, const char* optModuleName = nullptr) {
  MessageRef m = GetMessageFromPool(orvacommon::kDiscoveryReplyCode);
  (void)m()->AddInt32(orvacommon::kDiscoveryReplySerialNumberField, serialNumber);
  if (optSystemName) (void)m()->AddString(orvacommon::kDiscoveryReplySystemNameField, optSystemName);
  if (optModuleName) (void)m()->AddString(orvacommon::kDiscoveryReplyModuleNameField, optModuleName);
  return m;
}

/** A host whose interfaces are Ethernet links with the given indices, all up, every test join
 *  succeeding. Use indices no real interface has (from kUnusedIndexBase): the discovery sessions'
 *  own joins then fail at once, so nothing ever reaches a link. */
class FakeInterfaceProbe : public orvacommon::IMulticastInterfaceProbe {
 public:
  static constexpr uint32 kUnusedIndexBase = 900000;

  std::vector<uint32> indices;

  status_t ListInterfaces(Queue<NetworkInterfaceInfo>& out, const GNIIFlags& flags) override {
    if (!flags.IsBitSet(GNII_INCLUDE_NON_LOOPBACK)) return kOK;
    for (uint32 index : indices) {
      IPAddress ip = ParseIPAddress("fe80::a");
      ip.SetInterfaceIndex(index);
      (void)out.AddTail(NetworkInterfaceInfo("eth", "", ip, IPAddress(), IPAddress(), true, true, 0,
                                             NETWORK_INTERFACE_TYPE_ETHERNET));
    }
    return kOK;
  }
  status_t OpenTestSocket() override { return kOK; }
  status_t JoinGroup(const IPAddress&, int32& outErrorNumber) override {
    outErrorNumber = 0;
    return kOK;
  }
  status_t LeaveGroup(const IPAddress&, int32& outErrorNumber) override {
    outErrorNumber = 0;
    return kOK;
  }
  void CloseTestSocket() override {}
};

}  // namespace discoverytest

#endif
