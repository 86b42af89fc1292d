// orvacommon::SharedCoreDiscovery: the discovery threads that the CoreDiscoveryModules of a process
// share, one per query interval and bound on known systems.
//
// Every plug-in instance of a console has a discovery module, and all of them look for the same
// systems on the same network. Each with a thread of its own, 64 instances sent 64 queries per
// interval, took 64 copies of every reply and woke 64 threads for them. A module that searches the
// host's own interfaces (no probe of its own) joins the shared thread of its settings instead: the
// thread's implementation belongs to a holder module that never dispatches, and posts everything to
// the implementation of each joined module, which hands it to its module as its own thread would.
//
//   SharedCoreDiscovery::Join(interval, maxKnown, module->GetImplementation());  // in Start
//   SharedCoreDiscovery::Leave(module->GetImplementation());                     // stop, destroy
//
// Called on the modules' owner thread (the plug-in's message thread). The thread of a setting
// starts with its first module and is stopped and joined when its last module leaves, so none is
// left running when the library unloads.
#ifndef ORVACOMMON_GLUE_SHAREDCOREDISCOVERY_H
#define ORVACOMMON_GLUE_SHAREDCOREDISCOVERY_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

class CoreDiscoveryImplementation;

class SharedCoreDiscovery {
 public:
  /** The listener hears from the thread of these settings, started for it when none runs: at once
   *  of the systems known, then of every change. The error of starting the thread, or "Out of
   *  Memory"; the listener has then joined nothing. */
  static zorbel::status_t Join(zorbel::uint64 queryIntervalMicros, zorbel::uint32 maxKnownSystems,
                               CoreDiscoveryImplementation* listener);
  /** The listener hears nothing more; a thread left without listeners is stopped and joined. Does
   *  nothing for a listener that joined nothing. */
  static void Leave(CoreDiscoveryImplementation* listener);

  /** Shared threads running now (for tests and diagnostics). */
  static zorbel::uint32 GetNumThreads();
};

}  // namespace orvacommon

#endif
