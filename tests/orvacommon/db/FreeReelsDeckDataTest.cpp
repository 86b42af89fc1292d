// Deck data: defaults, the archive both ways (only non-default fields, entries by id in id order,
// the units default, the auto-select table), checksum, text and command targets.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeckTestSupport.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/sets/AddressListArchive.h"
#include "db/FreeReelsDeckData.h"
#include "support/MessageThroughBytes.h"

using namespace orvacommon;
using namespace decktest;
using zorbel::Message;
using zorbel::MessageRef;

namespace {

// Fills decks and archive Messages by hand, moves data between them with SetFromArchive and
// SaveToArchive, and compares the outcome field by field or by checksum. FullDeck supplies a deck
// on which a forgotten reset or an unwritten field shows up, while the entry helpers build
// Messages with ids of a chosen width. Range texts go in one-based, yet RangesOf prints the sets
// zero-based, so "1-2,5" comes back as "0-1,4". The order of ids matters too: IdsOf reports the
// table's own order, whereas the archive is written in ascending order.
std::string RangesOf(const IndexRangeSet& set) { return set.ToString(true, false).GetChars(); }

// Does not sort, so a test can tell the order in which the table holds its entries from the order
// in which they are written.
std::vector<zorbel::int16> IdsOf(const FreeReelsDeckData& deck) {
  std::vector<zorbel::int16> out;
  for (zorbel::HashtableIterator<zorbel::int16, FreeReelsDeckEntryRef> it(deck.GetEntries()); it.HasCurrentKey();
       it.IterateToNextEntry())
    out.push_back(it.GetKey());
  return out;
}

/** An entry Message with the given file name and, unless null, the id item. */
MessageRef EntryMessage(const char* fileName, std::function<void(Message&)> addId) {
  MessageRef m = zorbel::GetMessageFromPool(0);
  EXPECT_EQ(m()->AddString("fre_fn", fileName), zorbel::kOK);
  // An empty function tests false. Passing nullptr therefore gives an entry without an id, where
  // calling it would throw.
  if (addId) addId(*m());
  return m;
}

std::function<void(Message&)> ShortId(zorbel::int16 id) {
  // The id is captured by value because the returned function outlives the parameter.
  return [id](Message& m) { EXPECT_EQ(m.AddInt16("frd_id", id), zorbel::kOK); };
}
// Stores the id one byte wide, the narrower form that reading has to accept beside the short.
std::function<void(Message&)> ByteId(zorbel::int8 id) {
  return [id](Message& m) { EXPECT_EQ(m.AddInt8("frd_id", id), zorbel::kOK); };
}

// Builds and fills an entry within one expression, so it can be written straight into a Put call.
FreeReelsDeckEntryRef Entry(std::function<void(FreeReelsDeckEntry&)> fill) {
  FreeReelsDeckEntryRef e(new FreeReelsDeckEntry);
  fill(*e());
  return e;
}

/** A deck with every field away from its default. */
FreeReelsDeckData FullDeck() {
  FreeReelsDeckData d;
  d.SetEnabled(false);
  d.SetRecallAction(FreeReelsDeckData::RECALL_ACTION_PLAY_NOW);
  d.SetCompleteAction(FreeReelsDeckData::COMPLETE_ACTION_CONTINUE_FROM_TOP);
  d.SetTimeCodeCompleteAction(FreeReelsDeckData::TIME_CODE_COMPLETE_ACTION_REWIND);
  d.SetCommandText("recall cue 12; update subcue 3");
  d.SetPlayOffset(2 * kSecond);
  d.SetRof(-7);
  d.SetSen(true);
  d.SetStm(99);
  d.SetCdd(true);
  d.SetGnu(true);
  d.SetKeyText("key");
  d.SetTrim(-1.5f);
  d.SetFadeTime(250000);
  // With true as the second argument the text counts from one: "1-2,5" is held as 0, 1 and 4.
  EXPECT_EQ(d.GetUnits().SetFromString("1-2,5", true), zorbel::kOK);
  EXPECT_EQ(d.GetDecks().SetFromString("3", true), zorbel::kOK);
  // Id 4 goes in before id 1 on purpose, so that ascending order in the archive cannot come from
  // insertion order.
  EXPECT_EQ(d.GetEntries().Put(4, Entry([](FreeReelsDeckEntry& e) { e.SetFileName("b.wav"); })), zorbel::kOK);
  EXPECT_EQ(d.GetEntries().Put(1, Entry([](FreeReelsDeckEntry& e) {
              e.SetFileName("a.wav");
              e.SetLoopCount(3);
            })),
            zorbel::kOK);
  IndexRangeSetRef outputs(new IndexRangeSet);
  EXPECT_EQ(outputs()->SetFromString("1-4", true), zorbel::kOK);
  EXPECT_EQ(d.GetAutoSelectTable().Put(ControlPointAddress(CPK_Output, CPK_Level), outputs), zorbel::kOK);
  return d;
}

// ---------------------------------------------------------------------------------------------

TEST(DeckDataTest, AnEmptyArchiveRestoresTheDefaultsWithTheFirstUnit) {
  // Starting from a full deck proves that reading resets the fields; a fresh deck would pass even
  // if nothing were touched.
  FreeReelsDeckData d = FullDeck();
  ASSERT_EQ(d.SetFromArchive(Message(FreeReelsDeckData::kTypeCode)), zorbel::kOK);
  EXPECT_TRUE(d.IsEnabled());
  EXPECT_EQ(d.GetRecallAction(), 6);
  EXPECT_EQ(d.GetCompleteAction(), 0);
  EXPECT_EQ(d.GetTimeCodeCompleteAction(), 0);
  EXPECT_TRUE(d.GetCommandText().IsEmpty());
  EXPECT_TRUE(d.GetKeyText().IsEmpty());
  // The OR is zero only if all three values are zero, since a bit set in one of them, as in the -7
  // of FullDeck, survives.
  EXPECT_EQ(d.GetPlayOffset() | d.GetRof() | d.GetStm(), 0);
  EXPECT_FALSE(d.GetSen() || d.GetCdd() || d.GetGnu());
  EXPECT_EQ(d.GetTrim(), 0.0f);
  EXPECT_EQ(d.GetFadeTime(), 0);
  // A missing units field means the first unit, zero-based 0, while missing decks leave their set
  // empty.
  EXPECT_EQ(RangesOf(d.GetUnits()), "0");
  EXPECT_TRUE(d.GetDecks().IsEmpty());
  EXPECT_TRUE(d.GetEntries().IsEmpty());
  EXPECT_TRUE(d.GetAutoSelectTable().IsEmpty());
}

TEST(DeckDataTest, AFreshDeckWritesNoFieldAndReadsBackWithTheFirstUnit) {
  Message written;
  ASSERT_EQ(FreeReelsDeckData().SaveToArchive(written), zorbel::kOK);
  EXPECT_EQ(written.What(), FreeReelsDeckData::kTypeCode);
  EXPECT_EQ(written.CountFields(), 0u);
  FreeReelsDeckData back;
  ASSERT_EQ(back.SetFromArchive(written), zorbel::kOK);
  // Not a true round trip: a fresh deck describes its units as [*], but after reading an archive
  // without a units field it holds unit 0.
  EXPECT_EQ(RangesOf(back.GetUnits()), "0");
}

TEST(DeckDataTest, AnotherWhatCodeIsRefusedAndChangesNothing) {
  FreeReelsDeckData d = FullDeck();
  // The checksum stands for the fields as a whole; the entry count below confirms that the table
  // was not cleared before the refusal.
  const zorbel::uint32 before = d.CalculateChecksum();
  EXPECT_EQ(d.SetFromArchive(Message(4)), zorbel::kTypeMismatch);
  EXPECT_EQ(d.CalculateChecksum(), before);
  EXPECT_EQ(d.GetEntries().GetCount(), 2u);
}

TEST(DeckDataTest, ArchivesRoundTripThroughTheirBytes) {
  const FreeReelsDeckData original = FullDeck();
  Message written;
  ASSERT_EQ(original.SaveToArchive(written), zorbel::kOK);
  FreeReelsDeckData back;
  ASSERT_EQ(back.SetFromArchive(testsupport::ThroughBytes(written)), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), original.CalculateChecksum());
  EXPECT_EQ(RangesOf(back.GetUnits()), "0-1,4");
  EXPECT_EQ(RangesOf(back.GetDecks()), "2");
  EXPECT_EQ(back.GetTrim(), -1.5f);
  // The original holds 4 before 1, and the copy takes the ascending order of the archive.
  EXPECT_EQ(IdsOf(back), (std::vector<zorbel::int16>{1, 4}));
  EXPECT_STREQ((*back.GetEntries().FindValue(1))()->GetFileName().GetChars(), "a.wav");
  EXPECT_EQ((*back.GetEntries().FindValue(1))()->GetLoopCount(), 3);
  ASSERT_EQ(back.GetAutoSelectTable().GetCount(), 1u);
  Message again;
  ASSERT_EQ(back.SaveToArchive(again), zorbel::kOK);
  // Original and copy hold their entries in different orders, so equal Messages show that the
  // written form does not depend on table order.
  EXPECT_TRUE(again == written);
}

TEST(DeckDataTest, EntriesNeedANonNegativeIdAndALaterEntryOfAnIdReplacesTheEarlier) {
  Message archive(FreeReelsDeckData::kTypeCode);
  // The byte 0xFF has to be sign-extended to -1 and dropped; read as unsigned it would become id
  // 255 and be kept. Id 9 appears twice to exercise replacement.
  const MessageRef entries[] = {
      EntryMessage("nine", ShortId(9)),        EntryMessage("minus one", ByteId(zorbel::int8(0xFF))),
      EntryMessage("two", ByteId(2)),          EntryMessage("no id", nullptr),
      EntryMessage("minus two", ShortId(-2)),  EntryMessage("five", ShortId(5)),
      EntryMessage("nine again", ShortId(9)),
  };
  for (const MessageRef& m : entries) ASSERT_EQ(archive.AddMessage("frd_e", m), zorbel::kOK);
  FreeReelsDeckData d;
  ASSERT_EQ(d.SetFromArchive(archive), zorbel::kOK);
  // Replacing id 9 keeps its first position in the table, so it stays ahead of 2 and 5.
  EXPECT_EQ(IdsOf(d), (std::vector<zorbel::int16>{9, 2, 5}));
  EXPECT_STREQ((*d.GetEntries().FindValue(9))()->GetFileName().GetChars(), "nine again");

  // Written in ascending id order, each with its id as a short.
  Message written;
  ASSERT_EQ(d.SaveToArchive(written), zorbel::kOK);
  ASSERT_EQ(written.CountFieldItems("frd_e"), 3u);
  const zorbel::int16 expectedIds[] = {2, 5, 9};
  for (zorbel::uint32 i = 0; i < 3; i++) {
    MessageRef entry;
    ASSERT_EQ(written.FindMessage("frd_e", i, entry), zorbel::kOK);
    EXPECT_EQ(entry()->What(), 0u);
    // Starts at -1, which is not among the expected ids, so a failed find cannot pass the
    // comparison.
    zorbel::int16 id = -1;
    // Id 2 arrived as a byte, yet it is found here as a short like the others.
    EXPECT_EQ(entry()->FindInt16("frd_id", id), zorbel::kOK);
    EXPECT_EQ(id, expectedIds[i]);
  }
}

TEST(DeckDataTest, MistypedAndBadFieldsReadAsTheirDefaults) {
  Message archive(FreeReelsDeckData::kTypeCode);
  // The value 2 differs from the default 6, so accepting the wrong type would be noticed.
  ASSERT_EQ(archive.AddInt64("frd_ra", 2), zorbel::kOK);
  // Taken as a flag, this zero would disable the deck; since its type is wrong, the deck stays
  // enabled.
  ASSERT_EQ(archive.AddInt32("frd_enb", 0), zorbel::kOK);
  ASSERT_EQ(archive.AddInt32("frd_off", 5), zorbel::kOK);
  ASSERT_EQ(archive.AddInt32("frd_cc", 5), zorbel::kOK);
  const zorbel::uint8 threeBytes[] = {1, 2, 3};
  ASSERT_EQ(archive.AddData("frd_uni", zorbel::kRawDataTypeCode, threeBytes, 3), zorbel::kOK);
  ASSERT_EQ(archive.AddData("frd_dek", zorbel::kRawDataTypeCode, threeBytes, 3), zorbel::kOK);
  FreeReelsDeckData d;
  // Bad fields do not fail the read: the call succeeds and each such field falls back on its own.
  ASSERT_EQ(d.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(d.GetRecallAction(), 6);
  EXPECT_TRUE(d.IsEnabled());
  EXPECT_EQ(d.GetPlayOffset(), 0);
  EXPECT_TRUE(d.GetCommandText().IsEmpty());
  // The same three bytes end differently for the two sets, because the units fall back to the
  // first unit and the decks to none.
  EXPECT_EQ(RangesOf(d.GetUnits()), "0");
  EXPECT_TRUE(d.GetDecks().IsEmpty());
}

TEST(DeckDataTest, AutoSelectTablesTravelSortedByTokenWithOneBasedTexts) {
  FreeReelsDeckData d;
  IndexRangeSetRef someRows(new IndexRangeSet), none(new IndexRangeSet);
  ASSERT_EQ(someRows()->SetFromString("2-3", true), zorbel::kOK);
  const ControlPointAddress indexFirst(5, CPK_Level);        // an index token sorts after keywords
  const ControlPointAddress keywordFirst(CPK_Output, CPK_Level, 1);
  // Put in first although it sorts last, so the order checked below must come from sorting.
  ASSERT_EQ(d.GetAutoSelectTable().Put(indexFirst, someRows), zorbel::kOK);
  ASSERT_EQ(d.GetAutoSelectTable().Put(keywordFirst, none), zorbel::kOK);

  Message written;
  ASSERT_EQ(d.SaveToArchive(written), zorbel::kOK);
  zorbel::Queue<ControlPointAddress> addresses;
  // Addresses and the "v" texts are parallel lists: text 0 belongs to address 0, text 1 to address
  // 1.
  ASSERT_EQ(RestoreAddressesFromArchive(addresses, written), zorbel::kOK);
  ASSERT_EQ(addresses.GetNumItems(), 2u);
  EXPECT_EQ(addresses[0], keywordFirst);
  EXPECT_EQ(addresses[1], indexFirst);
  // An empty set still writes an empty text, which keeps the later texts beside their addresses.
  EXPECT_STREQ(written.GetString("v", "?", 0).GetChars(), "");
  EXPECT_STREQ(written.GetString("v", "?", 1).GetChars(), "2-3");

  FreeReelsDeckData back;
  ASSERT_EQ(back.SetFromArchive(testsupport::ThroughBytes(written)), zorbel::kOK);
  ASSERT_EQ(back.GetAutoSelectTable().GetCount(), 2u);
  // The one-based text "2-3" is read back as the zero-based rows 1 and 2.
  EXPECT_EQ(RangesOf(*(*back.GetAutoSelectTable().FindValue(indexFirst))()), "1-2");
  EXPECT_TRUE((*back.GetAutoSelectTable().FindValue(keywordFirst))()->IsEmpty());
  EXPECT_EQ(back.CalculateChecksum(), d.CalculateChecksum());

  // An address without its text is left out.
  ASSERT_EQ(written.RemoveItem("v", 1), zorbel::kOK);
  ASSERT_EQ(back.SetFromArchive(written), zorbel::kOK);
  EXPECT_EQ(back.GetAutoSelectTable().GetCount(), 1u);
  EXPECT_NE(back.GetAutoSelectTable().FindValue(keywordFirst), nullptr);
}

TEST(DeckDataTest, ChecksumsCountNegativeZeroTrimAsZeroAndFollowTheFields) {
  FreeReelsDeckData a, b;
  a.SetTrim(0.0f);
  // Negative zero equals zero in a comparison but has a different bit pattern, so a checksum over
  // the raw bits would tell the two decks apart.
  b.SetTrim(-0.0f);
  EXPECT_EQ(a.CalculateChecksum(), b.CalculateChecksum());
  const zorbel::uint32 base = FreeReelsDeckData().CalculateChecksum();
  // The last change adds an entry that is itself all defaults, so its presence under an id must
  // count.
  const std::vector<std::function<void(FreeReelsDeckData&)>> changes = {
      [](FreeReelsDeckData& d) { d.SetGnu(true); },
      [](FreeReelsDeckData& d) { d.SetRecallAction(2); },
      [](FreeReelsDeckData& d) { d.SetStm(1); },
      [](FreeReelsDeckData& d) { (void)d.GetDecks().AddRange(IndexRange(1, 1)); },
      [](FreeReelsDeckData& d) { (void)d.GetEntries().Put(3, Entry([](FreeReelsDeckEntry&) {})); },
  };
  for (size_t i = 0; i < changes.size(); i++) {
    // Each change starts from a fresh deck, so none can hide or cancel another.
    FreeReelsDeckData d;
    changes[i](d);
    EXPECT_NE(d.CalculateChecksum(), base) << "change " << i;
  }
}

TEST(DeckDataTest, Descriptions) {
  EXPECT_STREQ(FreeReelsDeckData().GetDescription().GetChars(),
               "DeckEnabled=1 OnRecall=PlayFromTop OnComplete=Stop OnTCComplete=Continue "
               "DeckPlayOffset=00:00:00.00000 Trim=0.00 FadeTime=0uS Units=[*] Decks=[*]\n");

  FreeReelsDeckData d;
  d.SetRecallAction(8);
  d.SetCompleteAction(FreeReelsDeckData::COMPLETE_ACTION_RESET_DECK);
  d.SetTimeCodeCompleteAction(-1);
  // The digits after the dot are no decimal fraction but 96000ths of a second: half a second
  // prints as 48000.
  d.SetPlayOffset(kSecond + kSecond / 2);
  d.SetTrim(-3.25f);
  d.SetFadeTime(1500);
  // The unmatched bracket shows that the text is printed as it stands, without escaping.
  d.SetCommandText("recall [cue 5");
  ASSERT_EQ(d.GetUnits().SetFromString("1-3", true), zorbel::kOK);
  ASSERT_EQ(d.GetEntries().Put(12, Entry([](FreeReelsDeckEntry& e) { e.SetFileName("x"); })), zorbel::kOK);
  // The entry's part is taken from its own GetDescription, so this test fixes just the id prefix
  // and the line break around it.
  EXPECT_STREQ(d.GetDescription().GetChars(),
               ("DeckEnabled=1 OnRecall=??? OnComplete=ResetDeck OnTCComplete=??? DeckPlayOffset=00:00:01.48000 "
                "Trim=-3.25 FadeTime=1500uS Units=[1-3] OnCCmd=[recall [cue 5]] Decks=[*]\n12. " +
                std::string((*d.GetEntries().FindValue(12))()->GetDescription().GetChars()) + "\n")
                   .c_str());
}

TEST(DeckDataTest, CommandTargetsComeFromTheDeckAndItsEnabledCommandEntries) {
  FreeReelsDeckData d;
  d.SetCommandText("recall cue 1");
  auto command = [](const char* text, bool enabled, zorbel::uint8 type) {
    return Entry([=](FreeReelsDeckEntry& e) {
      e.SetFileName(text);
      e.SetEnabled(enabled);
      e.SetType(type);
    });
  };
  constexpr zorbel::uint8 kCommand = FreeReelsDeckEntry::ENTRY_TYPE_COMMAND;
  // Repeats the deck's cue 1 and adds a subcue, covering duplicates and a second command in one
  // text.
  ASSERT_EQ(d.GetEntries().Put(1, command("update subcue 2; recall cue 1", true, kCommand)), zorbel::kOK);
  ASSERT_EQ(d.GetEntries().Put(2, command("recall cue 3", false, kCommand)), zorbel::kOK);
  // Its text reads like a command, but the entry is a playback entry, so cue 4 must not be
  // collected.
  ASSERT_EQ(d.GetEntries().Put(3, command("recall cue 4", true, FreeReelsDeckEntry::ENTRY_TYPE_PLAYBACK)), zorbel::kOK);
  ASSERT_EQ(d.GetEntries().Put(4, command("recall cue 6", true, kCommand)), zorbel::kOK);

  const CommandTargetTable targets = d.CollectCommandTargets();
  ASSERT_EQ(targets.GetCount(), 2u);
  const zorbel::Queue<zorbel::int32>* cues = targets.FindValue("cue");
  const zorbel::Queue<zorbel::int32>* subcues = targets.FindValue("subcue");
  ASSERT_NE(cues, nullptr);
  ASSERT_NE(subcues, nullptr);
  // The deck's cue 1 comes first, entry 1 repeats it without adding a second item, entry 2 is
  // disabled, entry 3 is no command, and entry 4 adds cue 6.
  ASSERT_EQ(cues->GetNumItems(), 2u);
  EXPECT_EQ((*cues)[0], 1);
  EXPECT_EQ((*cues)[1], 6);
  ASSERT_EQ(subcues->GetNumItems(), 1u);
  EXPECT_EQ((*subcues)[0], 2);
}

}  // namespace
