// orvacommon::RefCountableZoneGramWatcher: the shared form of a map watcher, as the registry of a
// Basic value gateway (its cache of zone map watchers, by map number) and the holders hold it. As a
// CachedWatcher it carries the number of its holders and the time the last one left, by which the
// registry drops it about two seconds after it became idle. Made with new and held by references
// only; deleted with its last reference.
// Message thread only.
#ifndef ORVACOMMON_AUTOMATION_REFCOUNTABLEZONEGRAMWATCHER_H
#define ORVACOMMON_AUTOMATION_REFCOUNTABLEZONEGRAMWATCHER_H

#include "automation/ZoneGramWatcher.h"
#include "controlpoints/gateways/CachedWatcher.h"

namespace orvacommon {

class RefCountableZoneGramWatcher : public CachedWatcher, public ZoneGramWatcher {
 public:
  RefCountableZoneGramWatcher(zorbel::uint32 mapIndex, IAutomationUpdateGateway* gateway)
      : ZoneGramWatcher(mapIndex, gateway) {}

 protected:
  /** A holder's record may let go of the last reference from inside its notice: the watcher stays
   *  alive until every holder has been told. */
  void TellHolders() override {
    const zorbel::Ref<RefCountableZoneGramWatcher> keepAlive(this);
    ZoneGramWatcher::TellHolders();
  }
};

typedef zorbel::Ref<RefCountableZoneGramWatcher> RefCountableZoneGramWatcherRef;

}  // namespace orvacommon

#endif
