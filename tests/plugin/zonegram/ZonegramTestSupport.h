// Helpers of the client and subscriber tests: whether the program runs in a network namespace of
// its own, pumping the JUCE message thread (the test's main thread) until a condition holds, and a
// client listener that writes what it hears as short words.
#ifndef TESTS_PLUGIN_ZONEGRAM_ZONEGRAMTESTSUPPORT_H
#define TESTS_PLUGIN_ZONEGRAM_ZONEGRAMTESTSUPPORT_H

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

#include "glue/CoreConnectionModule.h"
#include "util/ZorbelStringConversion.h"
#include "zonegram/IZonegramClientSubscriber.h"

namespace zonegramtest {

/** Set by the test program's main when it runs in a network namespace of its own. */
extern bool gInPrivateNetwork;

/** Tests that start discovery or connect anywhere run only inside the program's own namespace. */
#define REQUIRE_PRIVATE_NETWORK()                                                                     \
  do {                                                                                                \
    if (!::zonegramtest::gInPrivateNetwork)                                                           \
      GTEST_SKIP() << "no private network namespace (needs root): discovery and connections skipped"; \
  } while (false)

/** Runs the message loop until done answers true (true) or the time is up (false). */
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMillis = 10000) {
  const juce::uint32 deadline = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMillis);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= deadline) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

/** Runs the message loop for a while whatever happens. */
inline void PumpFor(int millis) {
  (void)PumpUntil([] { return false; }, millis);
}

/** One word per notice: "found <name>|<model>", "lost <name>", "module <name>" (or
 *  "module [<address>]" for an address target), "began <channel>/<subject>",
 *  "ended <channel>/<subject>"; prefixed with the listener's tag when it has one, into a log that
 *  several listeners may share. */
class RecordingListener : public IZonegramClientSubscriber {
 public:
  explicit RecordingListener(std::vector<std::string>& log, std::string tag = "") : mLog(log), mTag(std::move(tag)) {}

  void coreSystemDiscovered(const juce::String& name, const juce::String& model) override {
    Heard("found " + name.toStdString() + "|" + model.toStdString());
  }
  void coreSystemLost(const juce::String& name) override { Heard("lost " + name.toStdString()); }
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& m) override {
    module = &m;
    Heard("module " + (m.GetSystemName().Length()
                           ? std::string(m.GetSystemName().GetChars())
                           : "[" + std::string(m.GetTarget().GetAddress().ToString().GetChars()) + "]"));
  }
  void touchBegan(int channel, int subject) override {
    Heard("began " + std::to_string(channel) + "/" + std::to_string(subject));
  }
  void touchEnded(int channel, int subject) override {
    Heard("ended " + std::to_string(channel) + "/" + std::to_string(subject));
  }

  orvacommon::CoreConnectionModule* module = nullptr;  // the last one announced
  std::function<void(const std::string&)> onHeard;     // runs after each notice is written

 private:
  void Heard(const std::string& word) {
    mLog.push_back(mTag.empty() ? word : mTag + ":" + word);
    if (onHeard) onHeard(word);
  }

  std::vector<std::string>& mLog;
  std::string mTag;
};

/** The words of a log separated by ", " (words hold spaces). */
inline std::string Joined(const std::vector<std::string>& log) {
  std::string all;
  for (const auto& w : log) all += (all.empty() ? "" : ", ") + w;
  return all;
}

}  // namespace zonegramtest

#endif
