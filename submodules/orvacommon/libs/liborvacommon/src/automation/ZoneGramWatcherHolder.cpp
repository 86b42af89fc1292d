#include "automation/ZoneGramWatcherHolder.h"

#include <new>

namespace orvacommon {

using zorbel::int32;
using zorbel::String;
using zorbel::uint32;

ZoneGramWatcherHolder::ZoneGramWatcherHolder(IAutomationUpdateGateway* gateway, Registry* registry)
    : mRegistry(registry) {
  if (gateway) ChangeAutomationGateway(gateway);
}

ZoneGramWatcherHolder::~ZoneGramWatcherHolder() {
  SetMapIndex(-1);
  mWatcher.Reset();
}

const String& ZoneGramWatcherHolder::GetUnnamedTrisetName() {
  static const String sDefault("default");
  return sDefault;
}

void ZoneGramWatcherHolder::LeaveWatcher() {
  RefCountableZoneGramWatcher* watcher = mWatcher();
  if (watcher == nullptr) return;
  // The last holder leaving starts the watcher's idle time, by which the registry drops it.
  if (watcher->RemoveHolder(this).IsOK()) watcher->HolderLeft();
  mWatcher.Reset();
}

void ZoneGramWatcherHolder::SetMapIndex(int32 mapNumber) {
  RefCountableZoneGramWatcher* held = mWatcher();
  if (held ? (held->GetMapIndex() == static_cast<uint32>(mapNumber)) && (mapNumber >= 0) : (mapNumber < 0)) return;
  LeaveWatcher();
  if (mapNumber < 0) return;

  if (mRegistry) {
    const CachedWatcherRef* shared = mRegistry->FindValue(mapNumber);
    if (shared) mWatcher.SetRef(dynamic_cast<RefCountableZoneGramWatcher*>((*shared)()));
  }
  if (mWatcher() == nullptr) {
    mWatcher.SetRef(new (std::nothrow)
                        RefCountableZoneGramWatcher(static_cast<uint32>(mapNumber), GetAutomationGateway()));
    if (mWatcher() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return;
    }
    if (mRegistry && mRegistry->Put(mapNumber, CachedWatcherRef(mWatcher)).IsError())
      ZWARN_OUT_OF_MEMORY;  // the watcher then serves this holder alone
  }
  if (mWatcher()->AddHolder(this).IsOK()) {
    mWatcher()->HolderJoined();
    return;
  }
  ZWARN_OUT_OF_MEMORY;
  if (!mWatcher()->HasHolders() && mRegistry) (void)mRegistry->Remove(mapNumber);
  mWatcher.Reset();
}

const String& ZoneGramWatcherHolder::GetTrisetName(const zorbel::Point& position, zorbel::uint16 rowKey,
                                                   uint32& trisetId) {
  // The search processes pending changes, and a notice may make this holder leave the map: the
  // watcher stays alive for the search, and a holder that left answers no triset of it.
  const RefCountableZoneGramWatcherRef watcher(mWatcher);
  if (watcher() == nullptr) return ZoneGramWatcher::GetNoTrisetName();
  const ZoneGramWatcher::RowTrisetCache* found = watcher()->FindTrisetAtPoint(position, rowKey, trisetId);
  if (mWatcher() != watcher()) found = nullptr;
  if (found == nullptr) {
    trisetId = uint32(-1);
    return ZoneGramWatcher::GetNoTrisetName();
  }
  trisetId = static_cast<uint32>(found->trisetId);
  if (found->trisetId < 0) return ZoneGramWatcher::GetNoTrisetName();
  return found->name.HasChars() ? found->name : GetUnnamedTrisetName();
}

}  // namespace orvacommon
