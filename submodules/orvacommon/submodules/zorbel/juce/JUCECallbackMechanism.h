// zorbel::JUCECallbackMechanism: the callback mechanism whose dispatch thread is the JUCE message
// thread.
//
// A signal puts the mechanism on the process's JUCEDispatchHub, whose one framework message (an
// asynchronous update) runs DispatchCallbacks of every mechanism signalled before it: several
// signals before the message thread gets to it give one dispatch, and the mechanisms of all plug-in
// instances signalled at one instant share one message. The plug-in's client owns one and hands
// it to every module and worker it creates.
//
// Lives on the message thread (create, destroy, register subscribers there); workers' requests
// may come from any thread. Built in the zorbel_juce library so that zorbel itself needs no JUCE.
#ifndef ZORBEL_JUCE_JUCECALLBACKMECHANISM_H
#define ZORBEL_JUCE_JUCECALLBACKMECHANISM_H

#include "system/ICallbackMechanism.h"

namespace zorbel {

class JUCEDispatchHub;

class JUCECallbackMechanism : public ICallbackMechanism {
 public:
  JUCECallbackMechanism();
  /** Leaves the hub first: no dispatch of this mechanism runs once the destructor has begun. */
  ~JUCECallbackMechanism() override;

 protected:
  void SignalDispatchThread() override;

 private:
  friend class JUCEDispatchHub;

  JUCEDispatchHub* const mHub;
  // The hub's list, guarded by the hub's mutex.
  JUCECallbackMechanism* mNextListed = nullptr;
  bool mListed = false;
};

}  // namespace zorbel

#endif
