// orvacommon::ProxyZoneGramWatcherHolder: a map holder that hands the watcher's change notice on to
// an owner, for records that follow one or two maps and implement IZoneGramChangeWatcher
// themselves. Without an owner the notice is dropped. Message thread only.
#ifndef ORVACOMMON_AUTOMATION_PROXYZONEGRAMWATCHERHOLDER_H
#define ORVACOMMON_AUTOMATION_PROXYZONEGRAMWATCHERHOLDER_H

#include "automation/ZoneGramWatcherHolder.h"

namespace orvacommon {

class ProxyZoneGramWatcherHolder : public ZoneGramWatcherHolder {
 public:
  /** owner (not owned; may be null) hears every change of the map. */
  ProxyZoneGramWatcherHolder(IAutomationUpdateGateway* gateway, Registry* registry, IZoneGramChangeWatcher* owner)
      : ZoneGramWatcherHolder(gateway, registry), mOwner(owner) {}

  void ZoneGramChanged() override {
    if (mOwner) mOwner->ZoneGramChanged();
  }

  IZoneGramChangeWatcher* GetOwner() const { return mOwner; }

 private:
  IZoneGramChangeWatcher* mOwner;
};

}  // namespace orvacommon

#endif
