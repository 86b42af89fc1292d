/*
 * Moves a holder from one deck watcher to another and keeps the registry in step with who uses
 * them. SetDeck works in two halves: it leaves the current watcher, then finds or makes the one
 * for the new pair and joins it. Destruction takes the same path, so no watcher keeps a pointer to
 * a dead holder.
 */
#include "db/FreeReelsDeckWatcherHolder.h"

#include <new>

namespace orvacommon {

using zorbel::uint16;
using zorbel::uint32;

namespace {

// Units and decks are index tokens: below 0x8000 (non-negative as int16).
constexpr uint16 kFirstInvalidIndex = 0x8000;

}  // namespace

FreeReelsDeckWatcherHolder::FreeReelsDeckWatcherHolder(FreeReelsDeckWatcherRegistry* registry) : mRegistry(registry) {}

FreeReelsDeckWatcherHolder::~FreeReelsDeckWatcherHolder() {
  SetDeck(kNoDeck, kNoDeck, nullptr);
  mWatcher.Reset();
}

void FreeReelsDeckWatcherHolder::DeckDataUpdated() {}

RefCountableFreeReelsDeckWatcher* FreeReelsDeckWatcherHolder::FindRegisteredWatcher(uint32 key) const {
  if (mRegistry == nullptr) return nullptr;
  const CachedWatcherRef* entry = mRegistry->FindValue(key);
  // The table is the gateway's deck watcher cache: only deck watchers are put there.
  return entry ? dynamic_cast<RefCountableFreeReelsDeckWatcher*>((*entry)()) : nullptr;
}

void FreeReelsDeckWatcherHolder::RemoveRegistryEntry(uint32 key, const RefCountableFreeReelsDeckWatcher* watcher) {
  // Compares before removing, because the key may belong to a different watcher: if this one could
  // not be registered, a later holder of the same deck may have registered its own.
  if ((mRegistry != nullptr) && (FindRegisteredWatcher(key) == watcher)) (void)mRegistry->Remove(key);
}

void FreeReelsDeckWatcherHolder::SetDeck(uint16 unit, uint16 deck, IControlPointValueUpdateGateway* gateway) {
  RefCountableFreeReelsDeckWatcher* current = mWatcher();
  const uint16 currentUnit = current ? current->GetUnit() : kNoDeck;
  const uint16 currentDeck = current ? current->GetDeck() : kNoDeck;
  // Without a watcher both current values are kNoDeck, so letting go a second time ends here. The
  // gateway is not compared: the same pair with another gateway changes nothing.
  if ((unit == currentUnit) && (deck == currentDeck)) return;

  if (current != nullptr) {
    // current is a plain pointer kept alive by mWatcher, so everything that uses it must come
    // before the Reset below.
    if (current->RemoveHolder(this).IsOK()) {
      current->HolderLeft();
      if (!current->HasHolders())
        RemoveRegistryEntry(RefCountableFreeReelsDeckWatcher::GetRegistryKey(currentUnit, currentDeck), current);
    }
    mWatcher.Reset();  // the watcher ends here when nobody else holds it
  }

  if ((unit >= kFirstInvalidIndex) || (deck >= kFirstInvalidIndex)) return;
  const uint32 key = RefCountableFreeReelsDeckWatcher::GetRegistryKey(unit, deck);
  RefCountableFreeReelsDeckWatcher* shared = FindRegisteredWatcher(key);
  if (shared != nullptr) {
    mWatcher.SetRef(shared);
  } else {
    mWatcher.SetRef(new (std::nothrow) RefCountableFreeReelsDeckWatcher(unit, deck, gateway));
    if (mWatcher() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return;
    }
    if ((mRegistry != nullptr) && mRegistry->Put(key, CachedWatcherRef(mWatcher())).IsError()) ZWARN_OUT_OF_MEMORY;
  }

  if (mWatcher()->AddHolder(this).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    // A watcher made just above has no other holder and loses its entry here; one that others
    // share keeps it.
    if (!mWatcher()->HasHolders()) RemoveRegistryEntry(key, mWatcher());
    mWatcher.Reset();
    return;
  }
  // Reached only once AddHolder has worked, to match HolderLeft, which is called only after a
  // successful RemoveHolder.
  mWatcher()->HolderJoined();
}

const FreeReelsDeckData& FreeReelsDeckWatcherHolder::GetDeckData() const {
  if (const RefCountableFreeReelsDeckWatcher* watcher = mWatcher()) return watcher->GetDeckData();
  // One default deck for every holder without a watcher, built on first use.
  static const FreeReelsDeckData sDefaultDeck;
  return sDefaultDeck;
}

}  // namespace orvacommon
