// orvacommon::IDiscoveryNotificationTarget: a listener of one CoreDiscoveryModule, told about each
// Zonegram system that is found, changes or goes away, and about the computer going to sleep and
// waking up.
//
// A target is attached to at most one module at a time. Once attached it is first told every
// system the module already knows (at the next dispatch), then each change as it comes. The
// information Message of a system has what code 0 and one Message field "modinfo" holding one
// reply per module of the system; a null reference means that the system went away.
//
//   class SystemList : public orvacommon::IDiscoveryNotificationTarget {
//     void DiscoveryUpdate(const zorbel::String& name, const zorbel::ConstMessageRef& info) override;
//   };
//   SystemList list;
//   list.SetDiscoveryModule(module);   // ... and SetDiscoveryModule(nullptr), or destruction
//
// Lives on the module's owner thread (the message thread in the plug-in), like every call it gets;
// takes no locks. Not copyable: a copy would name a module without being in its table.
#ifndef ORVACOMMON_GLUE_IDISCOVERYNOTIFICATIONTARGET_H
#define ORVACOMMON_GLUE_IDISCOVERYNOTIFICATIONTARGET_H

#include "message/Message.h"
#include "support/NotCopyable.h"
#include "util/String.h"

namespace orvacommon {

class CoreDiscoveryModule;

class IDiscoveryNotificationTarget : private zorbel::NotCopyable {
 public:
  /** Attaches to optModule when one is given. */
  explicit IDiscoveryNotificationTarget(CoreDiscoveryModule* optModule = nullptr);

  /** Detaches from the module, if any. */
  virtual ~IDiscoveryNotificationTarget();

  /** A system was found or changed (info holds its information Message), or went away (info is
   *  a null reference). */
  virtual void DiscoveryUpdate(const zorbel::String& systemName, const zorbel::ConstMessageRef& info) = 0;

  /** The computer is about to sleep; nothing by default. */
  virtual void ComputerIsAboutToSleep() {}

  /** The computer just woke up; nothing by default. */
  virtual void ComputerJustWokeUp() {}

  /** Attaches to optModule, moves from the current module to it, or detaches (null). The same
   *  module again changes nothing. A newly attached target gets the module's known systems at the
   *  module's next dispatch. When the module's table cannot take the target (out of memory) the
   *  target names the module but gets nothing from it. */
  void SetDiscoveryModule(CoreDiscoveryModule* optModule);

  /** The module this target is attached to; null when none. */
  CoreDiscoveryModule* GetDiscoveryModule() const { return mModule; }

 private:
  friend class CoreDiscoveryModule;

  CoreDiscoveryModule* mModule;  // not owned; null when detached
};

}  // namespace orvacommon

#endif
