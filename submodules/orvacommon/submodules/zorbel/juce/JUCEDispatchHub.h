// zorbel::JUCEDispatchHub: one framework message serves the dispatches of every
// JUCECallbackMechanism of the process that has work waiting.
//
// Each plug-in instance has a mechanism of its own. Were each signal a framework message of its
// own, a console with 64 instances would post 64 messages (a write and a read on the framework's
// queue, a wake-up of the message thread) for every beat of the process's pulse timer, and as many
// again when a system sends every channel a value at one instant. A signal instead puts the
// mechanism on the hub's list and posts one message only when the list was empty; that message
// dispatches the mechanisms on the list, in the order of their signals.
//
//   JUCEDispatchHub* hub = JUCEDispatchHub::Acquire();  // in a mechanism's constructor
//   hub->Signal(this);                                   // any thread
//   JUCEDispatchHub::Release(hub, this);                 // in its destructor
//
// Process-wide, counted: made by the first mechanism and destroyed with the last, so that it never
// outlives the framework that the mechanisms need. The list is guarded by the hub's mutex; the
// dispatches run on the message thread with no lock held. A message serves the mechanisms that
// were on the list when it began; those signalled meanwhile (also from inside a dispatch) wait for
// the next message, which is posted before the first dispatch so that a modal loop inside a
// dispatch still serves the others.
#ifndef ZORBEL_JUCE_JUCEDISPATCHHUB_H
#define ZORBEL_JUCE_JUCEDISPATCHHUB_H

#include <juce_events/juce_events.h>

#include <mutex>

#include "support/ZorbelSupport.h"

namespace zorbel {

class JUCECallbackMechanism;

class JUCEDispatchHub : private juce::AsyncUpdater {
 public:
  /** The process's hub, made when there is none; counts one more user. Any thread. */
  static JUCEDispatchHub* Acquire();
  /** Takes the mechanism off the list (none of its dispatches runs after this) and counts one user
   *  less; the last user destroys the hub. On the message thread. */
  static void Release(JUCEDispatchHub* hub, JUCECallbackMechanism* mechanism);

  /** Puts the mechanism on the list unless it is on it; posts the hub's message when the list was
   *  empty. Any thread; takes the hub's mutex for a few instructions. */
  void Signal(JUCECallbackMechanism* mechanism);

 private:
  JUCEDispatchHub() = default;
  ~JUCEDispatchHub() override;

  void handleAsyncUpdate() override;
  /** The first mechanism of the list, taken off it, or null; moreListed tells whether others
   *  are still listed. */
  JUCECallbackMechanism* TakeFirst(bool& moreListed);

  std::mutex mMutex;  // guards the list and the mechanisms' links
  JUCECallbackMechanism* mFirst = nullptr;
  JUCECallbackMechanism* mLast = nullptr;
  uint32 mNumListed = 0;
};

}  // namespace zorbel

#endif
