// orvacommon::ZoneGramWatcherHolder: one record's handle on the shared watcher of a zone map.
//
// SetMapIndex points the holder at a map number: it leaves the watcher it holds and joins the one
// of the new number in the registry (the Basic value gateway's cache of zone map watchers), or
// makes one on the holder's automation gateway and enters it there. All holders of one map number
// on one registry share one watcher, so one set of subscriptions and one mirror serve every record
// of the map. A watcher without holders stays in the registry until the gateway's housekeeping
// drops it, so a holder that comes back soon finds the map already loaded.
//
// The watcher calls ZoneGramChanged after it processed a change of the map; the derived record
// recomputes there. Registered as an automation subscriber with its gateway only so that a detach
// of the gateway clears its pointer. Lives on the message thread only; takes no locks.
//
//   class StatusRecord : public SyntheticRecord, public ZoneGramWatcherHolder {
//     void ZoneGramChanged() override { UpdateValue(); }
//   };
//   record.SetMapIndex(5);   // follows map 5; GetWatcher()->GetMapStatus(bits) ...
#ifndef ORVACOMMON_AUTOMATION_ZONEGRAMWATCHERHOLDER_H
#define ORVACOMMON_AUTOMATION_ZONEGRAMWATCHERHOLDER_H

#include "automation/IAutomationSubscriber.h"
#include "automation/IZoneGramChangeWatcher.h"
#include "automation/RefCountableZoneGramWatcher.h"
#include "util/Hashtable.h"

namespace orvacommon {

class ZoneGramWatcherHolder : public IAutomationSubscriber, public IZoneGramChangeWatcher {
 public:
  /** The registry of shared watchers by map number; the same table as the Basic value gateway's
   *  ZoneGramWatcherCacheTable. */
  typedef zorbel::Hashtable<zorbel::int32, CachedWatcherRef> Registry;

  /** gateway (not owned; null: none) is where new watchers subscribe, registry (not owned; null:
   *  none, every watcher is then the holder's own). Holds no map yet. */
  ZoneGramWatcherHolder(IAutomationUpdateGateway* gateway, Registry* registry);
  /** Leaves the map; then the base unregisters from the gateway. */
  ~ZoneGramWatcherHolder() override;

  /** Follows map number mapNumber from now on; a negative number only leaves the current map.
   *  Nothing happens for the map already held. Out of memory (logged): the holder either keeps a
   *  watcher that is not shared (the registry could not take it) or ends without one. */
  void SetMapIndex(zorbel::int32 mapNumber);

  /** The watcher held, or null. */
  RefCountableZoneGramWatcher* GetWatcher() const { return mWatcher(); }
  Registry* GetRegistry() const { return mRegistry; }

  /** The name of the triset under position for the row: the triset's name, "default" for one
   *  without a name, "none" outside every triset or without a watcher. trisetId goes in as the
   *  triset the row found last and comes out as the one found now (-1: none; unchanged without a
   *  watcher). The text lives in the watcher's cache (or is a constant): copy it. */
  const zorbel::String& GetTrisetName(const zorbel::Point& position, zorbel::uint16 rowKey, zorbel::uint32& trisetId);

  /** The name answered for a triset without a name: "default". */
  static const zorbel::String& GetUnnamedTrisetName();

 private:
  void LeaveWatcher();

  RefCountableZoneGramWatcherRef mWatcher;  // null until the holder joins a map
  Registry* mRegistry;                      // not owned; may be null
};

}  // namespace orvacommon

#endif
