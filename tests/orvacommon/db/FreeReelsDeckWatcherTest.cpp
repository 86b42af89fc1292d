// Deck watchers and their holders: the subscription of the deck's control point, values restoring
// the deck (plain, compressed, unusable), connection changes, the order holders are told in, and
// sharing through a registry (over a recording gateway, and over the hub's own watcher cache).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeckTestSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "db/FreeReelsDeckWatcherHolder.h"
#include "orvacommon/gateways/GatewayTestSupport.h"
#include "support/LogLineCatcher.h"
#include "zlib/ZLibCodec.h"

using namespace orvacommon;
using namespace decktest;
using gwtest::Op;
using gwtest::RecordingGateway;
using zorbel::Message;
using zorbel::MessageRef;

namespace {

// Drives deck watchers through their holders. SetDeck gives a holder a watcher, taken from the
// registry if it was built with one, and a new watcher subscribes its deck's address at the
// gateway. The tests then play the gateway's part, calling the watcher's value and connection
// callbacks, and read the outcome from the holder's deck data and from the names gathered in told.
// Decks are compared by checksum, against one restored from the same archive or against a default
// one. A gateway has to outlive the watchers subscribed to it, because a watcher unregisters from
// it when it goes.
constexpr zorbel::uint16 kNoDeck = FreeReelsDeckWatcherHolder::kNoDeck;

/** A holder that logs its name each time it is told; a hook may act from inside the notice. */
class LoggingHolder : public FreeReelsDeckWatcherHolder {
 public:
  // A null registry is allowed and gives the holder a watcher of its own. The log is kept by
  // reference, so it must be declared before the holder.
  LoggingHolder(FreeReelsDeckWatcherRegistry* registry, std::vector<std::string>& log, const char* name)
      : FreeReelsDeckWatcherHolder(registry), mLog(log), mName(name) {}
  // The name is logged before the hook runs, so the order in the log stands even if the hook moves
  // the holder to another deck.
  void DeckDataUpdated() override {
    mLog.push_back(mName);
    // Calling an empty std::function throws, and most tests set no hook.
    if (onUpdate) onUpdate(*this);
  }
  std::function<void(LoggingHolder&)> onUpdate;

 private:
  // One vector serves all the holders of a test, which is what makes the order between them
  // visible.
  std::vector<std::string>& mLog;
  std::string mName;
};

/** The archive of a deck that differs from the default deck. */
MessageRef DeckMessage() {
  FreeReelsDeckData deck;
  deck.SetCommandText("recall cue 9");
  deck.SetFadeTime(5000);
  FreeReelsDeckEntryRef entry(new FreeReelsDeckEntry);
  entry()->SetFileName("a.wav");
  EXPECT_EQ(deck.GetEntries().Put(2, entry), zorbel::kOK);
  MessageRef m = zorbel::GetMessageFromPool(0);
  EXPECT_EQ(deck.SaveToArchive(*m()), zorbel::kOK);
  return m;
}

// Taken from a deck that has been through the archive, not from the one DeckMessage builds, so the
// expected value also comes from restoring and cannot differ by something the archive does not
// carry.
zorbel::uint32 DeckMessageChecksum() {
  FreeReelsDeckData deck;
  EXPECT_EQ(deck.SetFromArchive(*DeckMessage()()), zorbel::kOK);
  return deck.CalculateChecksum();
}

/** The deck archive carried compressed, as the system sends large decks. */
MessageRef CompressedDeckMessage() {
  const MessageRef inner = DeckMessage();
  // Flatten writes FlattenedSize() bytes into plain memory, so the buffer must have its full size
  // beforehand.
  std::vector<zorbel::uint8> flat(inner()->FlattenedSize());
  inner()->Flatten(flat.data());
  zorbel::ZLibCodec codec(6);
  const zorbel::ByteBufferRef block = codec.Deflate(flat.data(), zorbel::uint32(flat.size()), true);
  // The ASSERT macros only compile in functions returning void, so a failure here is reported and
  // the function goes on.
  EXPECT_TRUE(block());
  // The outer message bears the deck's type code and holds the whole flattened archive in one
  // field; a watcher has to undo both layers to reach the deck.
  MessageRef outer = zorbel::GetMessageFromPool(FreeReelsDeckData::kTypeCode);
  EXPECT_EQ(outer()->AddFlat("_zlib", block), zorbel::kOK);
  return outer;
}

ControlPointValue MessageValue(const MessageRef& m) {
  ControlPointValue v;
  v.SetMessage(m);
  return v;
}

class DeckWatcherTest : public ::testing::Test {
 protected:
  /** Delivers a value as the gateway would, through a plain pointer (no reference of the test's). */
  static void Deliver(const FreeReelsDeckWatcherHolder& holder, const ControlPointAddress& a,
                      const ControlPointValue& v) {
    // A failed ASSERT leaves only this helper, not the test that called it; it is here to keep the
    // next line from using a null watcher.
    ASSERT_TRUE(holder.GetWatcher()());
    holder.GetWatcher()()->ControlPointValueUpdated(a, v);
  }
  static void DeliverDeck(const FreeReelsDeckWatcherHolder& holder, const ControlPointValue& v) {
    const RefCountableFreeReelsDeckWatcher* w = holder.GetWatcher()();
    ASSERT_TRUE(w);
    // The address is built from the watcher's own unit and deck, so the value always fits its
    // subscription. Tests that need a mismatch call Deliver themselves.
    Deliver(holder, FreeReelsDeckWatcher::GetDeckAddress(w->GetUnit(), w->GetDeck()), v);
  }

  RecordingGateway gateway;  // outlives every holder
  // Holders are locals of the test bodies and so are gone before the fixture's members are
  // destroyed.
  FreeReelsDeckWatcherRegistry registry;
  std::vector<std::string> told;
};

TEST_F(DeckWatcherTest, AWatcherSubscribesItsDecksControlPointAndLeavesWithItsLastHolder) {
  {
    LoggingHolder holder(&registry, told, "a");
    holder.SetDeck(2, 7, &gateway);
    // A plain pointer, so that the test adds no reference and the end of the scope really drops
    // the last one.
    const RefCountableFreeReelsDeckWatcher* watcher = holder.GetWatcher()();
    ASSERT_NE(watcher, nullptr);
    // Subscribing alone does not make a watcher valid; that takes a delivered value.
    EXPECT_FALSE(watcher->IsValid());
    ASSERT_EQ(gateway.calls.size(), 2u);
    EXPECT_EQ(gateway.calls[0].op, Op::kRegister);
    EXPECT_EQ(gateway.calls[1].op, Op::kAdd);
    // The gateway recorded an interface pointer, so the watcher is converted to that base before
    // the two are compared.
    EXPECT_EQ(gateway.calls[1].subscriber, static_cast<const IControlPointValueSubscriber*>(watcher));
    EXPECT_EQ(gateway.calls[1].addresses,
              (std::vector<ControlPointAddress>{ControlPointAddress(CPK_FreeReels, CPK_Deck, CPK_Media, 2, 7)}));
    EXPECT_EQ(registry.GetCount(), 1u);
    // The registry key has the unit in the upper 16 bits and the deck in the lower: unit 2, deck 7
    // gives 131072 + 7 = 131079.
    EXPECT_NE(registry.FindValue((2u << 16) | 7u), nullptr);
  }
  EXPECT_TRUE(registry.IsEmpty());
  EXPECT_EQ(gateway.Of(Op::kUnregister).size(), 1u);
}

TEST_F(DeckWatcherTest, ARefusedSubscriptionIsLogged) {
  // Records the call like its base but answers with an error, so the watcher is built normally and
  // only its subscription fails.
  class RefusingGateway : public RecordingGateway {
    zorbel::status_t AddMixerSubscription(const IControlPointAddressSet& a, IControlPointValueSubscriber* s) override {
      (void)RecordingGateway::AddMixerSubscription(a, s);
      return zorbel::kBadArgument;
    }
  } refusing;
  // Lines logged earlier are taken and dropped first, so the count below covers this SetDeck
  // alone.
  testsupport::LogLineCatcher& log = testsupport::LogLineCatcher::Get();
  (void)log.Take();
  LoggingHolder holder(nullptr, told, "a");
  holder.SetDeck(2, 7, &refusing);
  const auto lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_ERROR);
  EXPECT_EQ(lines[0].text, "FreeReelsDeckWatcher: could not subscribe to deck 7 of unit 2 [Bad Argument]");
  // A refusal does not cost the holder its watcher; it stays in place and is simply not valid.
  ASSERT_TRUE(holder.GetWatcher()());
  EXPECT_FALSE(holder.GetWatcher()()->IsValid());
  holder.SetDeck(kNoDeck, kNoDeck, nullptr);  // before the gateway goes
}

TEST_F(DeckWatcherTest, EveryValueRestoresTheDeckOrGivesTheDefaultDeck) {
  const zorbel::uint32 restored = DeckMessageChecksum();
  const zorbel::uint32 byDefault = FreeReelsDeckData().CalculateChecksum();
  MessageRef garbage = zorbel::GetMessageFromPool(FreeReelsDeckData::kTypeCode);
  const zorbel::uint8 junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The type code and field name are those of a compressed deck and only the contents are
  // unusable, so this case differs from one with a wrong code.
  ASSERT_EQ(garbage()->AddData("_zlib", zorbel::kRawDataTypeCode, junk, sizeof(junk)), zorbel::kOK);
  MessageRef otherWhat = DeckMessage();
  // A complete archive in everything but its code, which shows that the code alone decides whether
  // the message is read as a deck.
  otherWhat()->SetWhat(4);
  struct Case {
    const char* name;
    ControlPointValue value;
    zorbel::uint32 checksum;
  };
  const Case cases[] = {
      {"Plain", MessageValue(DeckMessage()), restored},
      {"Compressed", MessageValue(CompressedDeckMessage()), restored},
      {"NoMessage", ControlPointValue(zorbel::int32(3)), byDefault},
      {"OtherWhatCode", MessageValue(otherWhat), byDefault},
      {"CompressedGarbage", MessageValue(garbage), byDefault},
  };
  for (const Case& c : cases) {
    // Each round's holder goes at the end of the round and takes the registry entry along, so
    // every case starts with a new watcher.
    LoggingHolder holder(&registry, told, c.name);
    holder.SetDeck(0, 1, &gateway);
    // A deck restored before must not show through an unusable value.
    DeliverDeck(holder, MessageValue(DeckMessage()));
    // Drops the notice of the first delivery, so that told shows exactly one notice for the value
    // under test.
    told.clear();
    DeliverDeck(holder, c.value);
    // Valid means that a value has arrived, not that it could be used: the default deck given for
    // a bad value counts as well.
    EXPECT_TRUE(holder.GetWatcher()()->IsValid()) << c.name;
    EXPECT_EQ(holder.GetDeckData().CalculateChecksum(), c.checksum) << c.name;
    EXPECT_EQ(told, std::vector<std::string>{c.name});
  }
}

TEST_F(DeckWatcherTest, AValueOfAnotherAddressIsIgnored) {
  LoggingHolder holder(&registry, told, "a");
  holder.SetDeck(0, 1, &gateway);
  Deliver(holder, FreeReelsDeckWatcher::GetDeckAddress(0, 2), MessageValue(DeckMessage()));
  // Unit and deck are right here and only the last part of the address differs, so the whole
  // address has to match.
  Deliver(holder, ControlPointAddress(CPK_FreeReels, CPK_Deck, CPK_Media, 0, 1, 5), MessageValue(DeckMessage()));
  EXPECT_FALSE(holder.GetWatcher()()->IsValid());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(holder.GetDeckData().CalculateChecksum(), FreeReelsDeckData().CalculateChecksum());
}

TEST_F(DeckWatcherTest, AConnectionChangeGivesTheDefaultDeckUntilTheNextValueWithoutTellingHolders) {
  LoggingHolder holder(&registry, told, "a");
  holder.SetDeck(0, 1, &gateway);
  DeliverDeck(holder, MessageValue(DeckMessage()));
  told.clear();
  // Calls the connection callback directly; the deck falls back to the default at once, but told
  // stays empty, so holders cannot rely on a notice for this change.
  holder.GetWatcher()()->MixerGatewayConnectionStateChanged();
  EXPECT_FALSE(holder.GetWatcher()()->IsValid());
  EXPECT_EQ(holder.GetDeckData().CalculateChecksum(), FreeReelsDeckData().CalculateChecksum());
  EXPECT_TRUE(told.empty());
  DeliverDeck(holder, MessageValue(DeckMessage()));
  EXPECT_TRUE(holder.GetWatcher()()->IsValid());
  EXPECT_EQ(holder.GetDeckData().CalculateChecksum(), DeckMessageChecksum());
}

TEST_F(DeckWatcherTest, HoldersOfARegistryShareOneWatcherAndAreToldInJoiningOrder) {
  LoggingHolder a(&registry, told, "a"), b(&registry, told, "b"), c(&registry, told, "c");
  RecordingGateway other;
  a.SetDeck(3, 4, &gateway);
  b.SetDeck(3, 4, &other);  // a shared watcher keeps the gateway it was made with
  c.SetDeck(3, 4, &gateway);
  EXPECT_EQ(a.GetWatcher()(), b.GetWatcher()());
  EXPECT_EQ(a.GetWatcher()(), c.GetWatcher()());
  EXPECT_EQ(gateway.Of(Op::kAdd).size(), 1u);
  EXPECT_TRUE(other.calls.empty());
  EXPECT_EQ(a.GetWatcher()()->GetNumHolders(), 3u);

  DeliverDeck(a, MessageValue(DeckMessage()));
  EXPECT_EQ(told, (std::vector<std::string>{"a", "b", "c"}));
  // The same address, not just equal contents: the deck lives in the shared watcher and holders do
  // not keep copies.
  EXPECT_EQ(&a.GetDeckData(), &c.GetDeckData());

  // Asking again for the same pair changes nothing; leaving and coming back moves to the end.
  b.SetDeck(3, 4, &gateway);
  // Makes a second watcher for deck 5, which goes again when b, its only holder, returns to deck
  // 4.
  b.SetDeck(3, 5, &gateway);
  b.SetDeck(3, 4, &gateway);
  told.clear();
  DeliverDeck(a, MessageValue(DeckMessage()));
  EXPECT_EQ(told, (std::vector<std::string>{"a", "c", "b"}));
  // Coming back to (3, 4) subscribes nothing, since a and c kept that watcher alive meanwhile.
  EXPECT_EQ(gateway.Of(Op::kAdd).size(), 2u);  // only (3, 5) was new

  // The entry of a pair goes with the last of its holders.
  a.SetDeck(0, 0, &gateway);
  // Unit 0, deck 0 is a real deck and not a way of letting go, which is why one entry is left at
  // the end.
  b.SetDeck(0, 0, &gateway);
  EXPECT_NE(registry.FindValue((3u << 16) | 4u), nullptr);
  c.SetDeck(0, 0, &gateway);
  EXPECT_EQ(registry.FindValue((3u << 16) | 4u), nullptr);
  EXPECT_EQ(registry.GetCount(), 1u);
}

TEST_F(DeckWatcherTest, HoldersWithoutARegistryEachHaveTheirOwnWatcher) {
  LoggingHolder a(nullptr, told, "a"), b(nullptr, told, "b");
  a.SetDeck(1, 1, &gateway);
  b.SetDeck(1, 1, &gateway);
  ASSERT_TRUE(a.GetWatcher()());
  EXPECT_NE(a.GetWatcher()(), b.GetWatcher()());
  EXPECT_EQ(gateway.Of(Op::kAdd).size(), 2u);
  DeliverDeck(a, MessageValue(DeckMessage()));
  // The value was handed to a's watcher only, so b, with a watcher of its own for the same deck,
  // hears nothing.
  EXPECT_EQ(told, std::vector<std::string>{"a"});
}

TEST_F(DeckWatcherTest, NoDeckMeansNoWatcherAndTheSharedDefaultDeck) {
  LoggingHolder fresh(&registry, told, "fresh"), high(&registry, told, "high");
  fresh.SetDeck(kNoDeck, kNoDeck, &gateway);
  // Either number at 0x8000 is enough to mean no deck: here it is the unit, in the next call the
  // deck.
  high.SetDeck(0x8000, 1, &gateway);
  EXPECT_FALSE(high.GetWatcher()());
  high.SetDeck(1, 0x8000, &gateway);
  EXPECT_FALSE(high.GetWatcher()());
  EXPECT_TRUE(gateway.calls.empty());
  EXPECT_TRUE(registry.IsEmpty());
  // Without a watcher, holders return a reference to one common default deck, so the addresses are
  // equal.
  EXPECT_EQ(&fresh.GetDeckData(), &high.GetDeckData());
  EXPECT_EQ(fresh.GetDeckData().CalculateChecksum(), FreeReelsDeckData().CalculateChecksum());

  // Takes a real watcher first, so that the next call has something to release.
  high.SetDeck(1, 1, &gateway);
  high.SetDeck(0x8000, 0x8000, &gateway);  // lets go like kNoDeck
  EXPECT_FALSE(high.GetWatcher()());
  EXPECT_TRUE(registry.IsEmpty());
}

TEST_F(DeckWatcherTest, AHolderMayMoveToAnotherDeckWhileItIsTold) {
  LoggingHolder mover(&registry, told, "mover"), stayer(nullptr, told, "stayer");
  mover.SetDeck(0, 1, &gateway);
  // The mover is the watcher's only holder: moving drops the watcher's last outside reference
  // while the watcher is still telling its holders.
  mover.onUpdate = [this](LoggingHolder& h) { h.SetDeck(0, 2, &gateway); };
  // The call goes through a plain pointer, so the watcher has to keep itself alive until its loop
  // over the holders ends.
  DeliverDeck(mover, MessageValue(DeckMessage()));
  // Told once only: the watcher for deck 2 has received no value yet, so the hook does not run
  // again.
  EXPECT_EQ(told, std::vector<std::string>{"mover"});
  ASSERT_TRUE(mover.GetWatcher()());
  EXPECT_EQ(mover.GetWatcher()()->GetDeck(), 2);
  EXPECT_EQ(registry.GetCount(), 1u);
  EXPECT_EQ(gateway.Of(Op::kUnregister).size(), 1u);  // the deck-1 watcher is gone
  (void)stayer;
}

// ---------------------------------------------------------------------------------------------
// Over the hub: its deck watcher cache is the registry, and its deliveries reach the holders.

class HubDeckWatcherTest : public gwtest::HubTest {};

TEST_F(HubDeckWatcherTest, HoldersShareTheHubsWatcherAndHearItsValues) {
  std::vector<std::string> told;
  {
    // The hub plays both parts, its cache as the registry and the hub itself as the gateway.
    LoggingHolder a(&hub.GetFreeReelsDeckWatcherCache(), told, "a");
    LoggingHolder b(&hub.GetFreeReelsDeckWatcherCache(), told, "b");
    a.SetDeck(1, 2, &hub);
    b.SetDeck(1, 2, &hub);
    EXPECT_EQ(a.GetWatcher()(), b.GetWatcher()());
    EXPECT_EQ(hub.GetFreeReelsDeckWatcherCache().GetCount(), 1u);
    // Two holders lead to a single subscription upstream, because they share the watcher.
    ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
    EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses,
              (std::vector<ControlPointAddress>{FreeReelsDeckWatcher::GetDeckAddress(1, 2)}));

    const SingleAddressSet address(FreeReelsDeckWatcher::GetDeckAddress(1, 2));
    const SingleValueSet value(MessageValue(DeckMessage()));
    // The address and value sets are locals, so the references are made with false and leave their
    // lifetime to this scope.
    hub.DeliverControlPointValues(ConstControlPointAddressSetRef(&address, false),
                                  ConstControlPointValueSetRef(&value, false));
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(a.GetWatcher()()->IsValid());
    EXPECT_EQ(b.GetDeckData().CalculateChecksum(), DeckMessageChecksum());
  }
  EXPECT_TRUE(hub.GetFreeReelsDeckWatcherCache().IsEmpty());
}

}  // namespace
