// orvacommon::FreeReelsDeckWatcherHolder: the handle by which a user (a callback record) follows
// one multitrack deck. It holds one shared deck watcher, taken from a registry of watchers by
// (unit, deck), so that all holders of one registry that follow the same deck share one
// subscription and one restored deck; and it is told (DeckDataUpdated) each time the deck was
// restored from a value.
//
//   class EnvelopeRecord : public CallbackRecord, public FreeReelsDeckWatcherHolder {
//     void DeckDataUpdated() override { ... GetDeckData().GetEntries() ... }
//   };
//   record.SetDeck(unit, deck, gateway);      // SetDeck(kNoDeck, kNoDeck, nullptr) lets go
//
// A registry entry exists while at least one holder uses its watcher. Holders without a registry
// each have a watcher of their own. Message thread only; no locks.
#ifndef ORVACOMMON_DB_FREEREELSDECKWATCHERHOLDER_H
#define ORVACOMMON_DB_FREEREELSDECKWATCHERHOLDER_H

#include "db/RefCountableFreeReelsDeckWatcher.h"
#include "support/NotCopyable.h"

namespace orvacommon {

class IControlPointValueUpdateGateway;

class FreeReelsDeckWatcherHolder : private zorbel::NotCopyable {
 public:
  /** The unit and deck of "no deck". */
  static constexpr zorbel::uint16 kNoDeck = 65535;

  /** No watcher yet; registry (may be null, not owned) must outlive the holder. */
  explicit FreeReelsDeckWatcherHolder(FreeReelsDeckWatcherRegistry* registry);
  /** Lets go of the deck (SetDeck(kNoDeck, kNoDeck, nullptr)). */
  virtual ~FreeReelsDeckWatcherHolder();

  /** The deck was restored from a value of its control point. Nothing here. */
  virtual void DeckDataUpdated();

  /** Follows (unit, deck) from now on; nothing happens when that is the pair followed already.
   *  Leaves the current watcher (its registry entry goes with its last holder), then takes the
   *  registry's watcher of the pair or, when there is none (or no registry), makes one subscribed
   *  through gateway. A unit or deck of 32768 or more means no deck. Without memory for a watcher
   *  the holder stays without one (logged). A watcher taken from the registry keeps the gateway
   *  it was made with. */
  void SetDeck(zorbel::uint16 unit, zorbel::uint16 deck, IControlPointValueUpdateGateway* gateway);

  /** The watcher's deck, or without a watcher a shared default deck. */
  const FreeReelsDeckData& GetDeckData() const;
  /** Null when the holder follows no deck. */
  const RefCountableFreeReelsDeckWatcherRef& GetWatcher() const { return mWatcher; }
  FreeReelsDeckWatcherRegistry* GetRegistry() const { return mRegistry; }

 private:
  /** The registry's entry of key, when it holds exactly this watcher. */
  void RemoveRegistryEntry(zorbel::uint32 key, const RefCountableFreeReelsDeckWatcher* watcher);
  RefCountableFreeReelsDeckWatcher* FindRegisteredWatcher(zorbel::uint32 key) const;

  RefCountableFreeReelsDeckWatcherRef mWatcher;
  FreeReelsDeckWatcherRegistry* mRegistry;
};

}  // namespace orvacommon

#endif
