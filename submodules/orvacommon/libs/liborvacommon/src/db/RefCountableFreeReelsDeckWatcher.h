// orvacommon::RefCountableFreeReelsDeckWatcher: the shared form of a deck watcher. Holders and the
// watcher registry of a value gateway hold it by counted reference; it ends when neither refers to
// it any more. As a CachedWatcher it fits the gateway's table of deck watchers, keyed by
// (unit << 16) | deck, and counts its holders there.
//
// Message thread only; the reference count is atomic.
#ifndef ORVACOMMON_DB_REFCOUNTABLEFREEREELSDECKWATCHER_H
#define ORVACOMMON_DB_REFCOUNTABLEFREEREELSDECKWATCHER_H

#include "controlpoints/gateways/CachedWatcher.h"
#include "db/FreeReelsDeckWatcher.h"
#include "util/Hashtable.h"

namespace orvacommon {

class RefCountableFreeReelsDeckWatcher : public CachedWatcher, public FreeReelsDeckWatcher {
 public:
  RefCountableFreeReelsDeckWatcher(zorbel::uint16 unit, zorbel::uint16 deck, IControlPointValueUpdateGateway* gateway)
      : FreeReelsDeckWatcher(unit, deck, gateway) {}

  /** The registry key of a deck. */
  static zorbel::uint32 GetRegistryKey(zorbel::uint16 unit, zorbel::uint16 deck) {
    return (zorbel::uint32(unit) << 16) | deck;
  }

  /** Holds itself while its holders are told: a holder that moves to another deck may drop the
   *  last reference to this watcher in the middle of the round. (An object nobody holds yet, as
   *  during its construction, is not counted: its own reference would delete it.) */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override {
    zorbel::ConstRef<RefCountableFreeReelsDeckWatcher> keepAlive;
    if (GetRefCount() > 0) keepAlive.SetRef(this);
    FreeReelsDeckWatcher::ControlPointValueUpdated(address, value);
  }
};

typedef zorbel::ConstRef<RefCountableFreeReelsDeckWatcher> ConstRefCountableFreeReelsDeckWatcherRef;
typedef zorbel::Ref<RefCountableFreeReelsDeckWatcher> RefCountableFreeReelsDeckWatcherRef;

/** The shared deck watchers of one value gateway, by RefCountableFreeReelsDeckWatcher::GetRegistryKey;
 *  the same table type as the gateway's deck watcher cache. */
typedef zorbel::Hashtable<zorbel::uint32, CachedWatcherRef> FreeReelsDeckWatcherRegistry;

}  // namespace orvacommon

#endif
