// orvacommon::FreeReelsDeckWatcher: follows the control point of one multitrack deck (FreeReels
// Deck Media <unit> <deck>) through a control point value gateway and keeps the deck restored from
// its value, telling its holders each time.
//
// The value carries the whole deck record as a Message, possibly compressed in a "_zlib" field.
// Every value restores the deck from scratch; a value without a usable deck gives the default deck
// (so nothing of a partial restore survives) and still counts as a value. A change of the gateway's
// connection state also gives the default deck and makes the watcher not valid until the next
// value; holders are told only of values.
//
// Shared by holders through RefCountableFreeReelsDeckWatcher (FreeReelsDeckWatcherHolder); lives on
// the message thread, where the gateway delivers, and takes no locks.
#ifndef ORVACOMMON_DB_FREEREELSDECKWATCHER_H
#define ORVACOMMON_DB_FREEREELSDECKWATCHER_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "db/FreeReelsDeckData.h"
#include "support/Void.h"
#include "util/Hashtable.h"

namespace orvacommon {

class FreeReelsDeckWatcherHolder;
class IControlPointValueUpdateGateway;

class FreeReelsDeckWatcher : public IControlPointValueSubscriber {
 public:
  /** The deck's control point: FreeReels Deck Media, then the zero-based unit and deck. */
  static ControlPointAddress GetDeckAddress(zorbel::uint16 unit, zorbel::uint16 deck);

  /** Registers with gateway (may be null: then the watcher never gets a value) without batch
   *  endings and subscribes the deck's control point; a refused subscription is logged and leaves
   *  the watcher without values. */
  FreeReelsDeckWatcher(zorbel::uint16 unit, zorbel::uint16 deck, IControlPointValueUpdateGateway* gateway);
  /** Forgets its holders; the subscriber base then unregisters from the gateway. */
  ~FreeReelsDeckWatcher() override;

  zorbel::uint16 GetUnit() const { return mUnit; }
  zorbel::uint16 GetDeck() const { return mDeck; }
  /** A value arrived since construction or since the last connection-state change. */
  bool IsValid() const { return mValid; }
  /** The deck as last restored (the default deck before the first value). */
  const FreeReelsDeckData& GetDeckData() const { return mDeckData; }

  /** Holders are told in the order they joined; "Out of Memory" when the table cannot grow. */
  zorbel::status_t AddHolder(FreeReelsDeckWatcherHolder* holder);
  /** "Data not Found" when it is not a holder. */
  zorbel::status_t RemoveHolder(FreeReelsDeckWatcherHolder* holder);
  bool HasHolders() const { return mHolders.HasItems(); }

  // ---- IControlPointValueSubscriber -------------------------------------------------------------
  /** Only the deck's own address counts: restores the deck, sets valid, tells every holder. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** Back to the default deck and not valid; holders are not told. */
  void MixerGatewayConnectionStateChanged() override;

 private:
  zorbel::uint16 mUnit;
  zorbel::uint16 mDeck;
  bool mValid;
  FreeReelsDeckData mDeckData;
  zorbel::Hashtable<FreeReelsDeckWatcherHolder*, zorbel::Void> mHolders;  // in joining order, not owned
};

}  // namespace orvacommon

#endif
