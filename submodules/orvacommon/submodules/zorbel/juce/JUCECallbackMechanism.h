// zorbel::JUCECallbackMechanism: the callback mechanism whose dispatch thread is the JUCE message
// thread.
//
// A signal is a juce::AsyncUpdater trigger, so subscribers are called from handleAsyncUpdate on the
// message thread; several triggers before the message thread gets to it give one dispatch. The
// plug-in's client owns one and hands it to every module and worker it creates.
//
// Lives on the message thread (create, destroy, register subscribers there); workers' requests
// may come from any thread. Built in the zorbel_juce library so that zorbel itself needs no JUCE.
#ifndef ZORBEL_JUCE_JUCECALLBACKMECHANISM_H
#define ZORBEL_JUCE_JUCECALLBACKMECHANISM_H

#include <juce_events/juce_events.h>

#include "system/ICallbackMechanism.h"

namespace zorbel {

// The updater base comes second so that it is destroyed first: its pending update is cancelled
// before the mechanism lets its subscribers go.
class JUCECallbackMechanism : public ICallbackMechanism, private juce::AsyncUpdater {
 public:
  JUCECallbackMechanism() = default;
  ~JUCECallbackMechanism() override;

 protected:
  void SignalDispatchThread() override;

 private:
  void handleAsyncUpdate() override;
};

}  // namespace zorbel

#endif
