/*
 * Turns each update of one deck's control point into a restored deck and passes the news on to a
 * set of holders. Construction registers with the gateway before it subscribes; values then come
 * in through ControlPointValueUpdated, which inflates the message, rebuilds the deck data and only
 * then calls the holders. A connection-state change drops the deck and its validity without a
 * call. The holders are plain pointers, so each must remove itself before it is destroyed.
 */
#include "db/FreeReelsDeckWatcher.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "db/FreeReelsDeckWatcherHolder.h"
#include "syslog/SysLog.h"
#include "zlib/ZLibUtilityFunctions.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint16;

namespace {

const char* const kSubscriptionFailed = "FreeReelsDeckWatcher: could not subscribe to deck %u of unit %u [%s]\n";

typedef zorbel::HashtableIterator<FreeReelsDeckWatcherHolder*, zorbel::Void> HolderIterator;

}  // namespace

ControlPointAddress FreeReelsDeckWatcher::GetDeckAddress(uint16 unit, uint16 deck) {
  return ControlPointAddress(CPK_FreeReels, CPK_Deck, CPK_Media, unit, deck);
}

FreeReelsDeckWatcher::FreeReelsDeckWatcher(uint16 unit, uint16 deck, IControlPointValueUpdateGateway* gateway)
    : mUnit(unit), mDeck(deck), mValid(false) {
  if (gateway == nullptr) return;
  ChangeGateway(gateway, false);
  const status_t subscribed = gateway->AddMixerSubscription(SingleAddressSet(GetDeckAddress(unit, deck)), this);
  if (subscribed.IsError())
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kSubscriptionFailed, unsigned(deck), unsigned(unit), subscribed.GetText());
}

FreeReelsDeckWatcher::~FreeReelsDeckWatcher() { mHolders.Clear(); }

status_t FreeReelsDeckWatcher::AddHolder(FreeReelsDeckWatcherHolder* holder) {
  // The table serves as a set: the pointer is the key and the value is empty, so a holder added
  // twice is still told once.
  return mHolders.Put(holder, zorbel::Void());
}

status_t FreeReelsDeckWatcher::RemoveHolder(FreeReelsDeckWatcherHolder* holder) { return mHolders.Remove(holder); }

void FreeReelsDeckWatcher::ControlPointValueUpdated(const ControlPointAddress& address,
                                                    const ControlPointValue& value) {
  if (address != GetDeckAddress(mUnit, mDeck)) return;
  const zorbel::MessageRef deckMsg = zorbel::InflateMessage(value.GetMessage());
  if ((deckMsg() == nullptr) || mDeckData.SetFromArchive(*deckMsg()).IsError()) mDeckData = FreeReelsDeckData();
  // Set before the holders are called, so that IsValid is already true inside their
  // DeckDataUpdated.
  mValid = true;
  // Registered, so that a holder may leave (or move to another deck) while it is told.
  for (HolderIterator it(mHolders); it.HasCurrentKey(); it.IterateToNextEntry()) it.GetKey()->DeckDataUpdated();
}

void FreeReelsDeckWatcher::MixerGatewayConnectionStateChanged() {
  mValid = false;
  mDeckData = FreeReelsDeckData();
}

}  // namespace orvacommon
