// Helpers of the single-channel page's tests: a parameter store that counts the writes it is
// asked for, the automation entry that names a map or trajectory, a client listener that logs
// touches, running the message loop until everything posted so far has run, a click run to its
// end, and the views of a control pane by class.
#ifndef TESTS_PLUGIN_GUI_PAGETESTSUPPORT_H
#define TESTS_PLUGIN_GUI_PAGETESTSUPPORT_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "controlpoints/CoreStub.h"
#include "plugin/PluginParametersBase.h"
#include "zonegram/IZonegramClientSubscriber.h"

namespace pagetest {

/** The parameter store of the tests: the base's behaviour, with each setter call counted. */
class CountingParameters : public PluginParametersBase {
 public:
  void setSelectedChannelIndex(int index, Listener* excluded) override {
    channelWrites.push_back(index);
    PluginParametersBase::setSelectedChannelIndex(index, excluded);
  }
  void setMixSnapshotsEnabled(bool enabled) override {
    ++switchWrites;
    PluginParametersBase::setMixSnapshotsEnabled(enabled);
  }
  void setChannelSnapshotsEnabled(bool enabled) override {
    ++switchWrites;
    PluginParametersBase::setChannelSnapshotsEnabled(enabled);
  }
  void setSystemSnapshotsEnabled(bool enabled) override {
    ++switchWrites;
    PluginParametersBase::setSystemSnapshotsEnabled(enabled);
  }
  void setMixLevelEnabled(bool enabled) override {
    ++switchWrites;
    PluginParametersBase::setMixLevelEnabled(enabled);
  }

  bool stored(const juce::Identifier& id) const { return bool(getTree()[id]); }
  int storedChannel() const { return int(getTree()[getIds().selectedChannelIndex]); }

  std::vector<int> channelWrites;
  int switchWrites = 0;
};

/** Logs "began <channel>/<subject>" and "ended <channel>/<subject>". */
class TouchLog : public IZonegramClientSubscriber {
 public:
  void touchBegan(int channel, int subject) override {
    words.push_back("began " + std::to_string(channel) + "/" + std::to_string(subject));
  }
  void touchEnded(int channel, int subject) override {
    words.push_back("ended " + std::to_string(channel) + "/" + std::to_string(subject));
  }
  std::string take() {
    std::string all;
    for (const auto& w : words) all += (all.empty() ? "" : ", ") + w;
    words.clear();
    return all;
  }
  std::vector<std::string> words;
};

/** A map or trajectory entry of the automation database with its name. */
inline zorbel::MessageRef namedEntry(const char* name) {
  zorbel::MessageRef m = zorbel::GetMessageFromPool(orvacommon::CoreStub::kTypeCode);
  (void)m()->AddString("o_name", name);
  return m;
}

/** Runs the message loop until every message posted before this call has been handled (they run
 *  in order), so that an asynchronous report that was due has arrived. */
inline bool runPostedMessages(int timeoutMs = 5000) {
  auto done = std::make_shared<bool>(false);  // the message may outlive a call that timed out
  juce::MessageManager::callAsync([done] { *done = true; });
  const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
  while (!*done && juce::Time::getMillisecondCounter() < end)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  return *done;
}

/** A user's click on a button, run to its end: the framework's own click (which it posts), and
 *  the button let go again. The framework shows a posted click as a press until the pressed
 *  button has been drawn and a timer has ticked, which offscreen never happens, so what was
 *  looked at or pictured next would show a press no user's click leaves. False when the click
 *  did not run in time. */
inline bool clickToRest(juce::Button& button, int timeoutMs = 5000) {
  const juce::Component::SafePointer<juce::Button> alive(&button);  // a click may delete it
  button.triggerClick();
  if (!runPostedMessages(timeoutMs)) return false;
  if (alive != nullptr && alive->isDown()) alive->setState(juce::Button::buttonNormal);
  return true;
}

/** The first descendant of c that is a T (depth first), or null. */
template <typename T>
T* find(juce::Component& c) {
  for (int i = 0; i < c.getNumChildComponents(); i++) {
    juce::Component* child = c.getChildComponent(i);
    if (auto* t = dynamic_cast<T*>(child)) return t;
    if (auto* t = find<T>(*child)) return t;
  }
  return nullptr;
}

}  // namespace pagetest

#endif
