// Deck entries: defaults, the archive both ways (only non-default fields written, legacy and
// mistyped fields read), the two forms of gain envelopes, bad envelope items, checksum and text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DeckTestSupport.h"
#include "db/FreeReelsDeckEntry.h"
#include "message/TypeCodes.h"
#include "support/LogLineCatcher.h"
#include "support/MessageThroughBytes.h"
#include "util/ByteBuffer.h"

using namespace orvacommon;
using namespace decktest;
using zorbel::Message;

namespace {

// Builds deck entries or raw archive Messages, passes them through SetFromArchive and
// SaveToArchive, and checks values, written fields, log lines, checksums and descriptions.
// FullEntry feeds the reset, round-trip and description tests. A recurring theme is that reading
// is lenient while writing uses a single form: byte channels come back as shorts, gains turn into
// envelopes, and envelopes leave either as plain levels or, if one of them needs it, all as
// flattened bytes. The helpers here turn an entry's tables and lists into vectors that compare and
// print well.
std::vector<zorbel::int16> ChannelsOf(const FreeReelsDeckEntry& e) {
  std::vector<zorbel::int16> out;
  for (zorbel::uint32 i = 0; i < e.GetChannels().GetNumItems(); i++) out.push_back(e.GetChannels()[i]);
  return out;
}

// The key is widened to int because a uint8 would be printed as a character in a failure message.
std::vector<std::pair<int, std::string>> KeyTextsOf(const FreeReelsDeckEntry& e) {
  std::vector<std::pair<int, std::string>> out;
  for (zorbel::HashtableIterator<zorbel::uint8, zorbel::String> it(e.GetKeyTexts()); it.HasCurrentKey();
       it.IterateToNextEntry())
    out.emplace_back(it.GetKey(), it.GetValue().GetChars());
  return out;
}

/** Per envelope: its single level at 0, or NAN for one that is not a plain level. */
std::vector<float> LevelsOf(const FreeReelsDeckEntry& e) {
  std::vector<float> out;
  // A null envelope list gives an empty vector, the same as a list without envelopes; tests that
  // care look at the reference itself.
  if (const FreeReelsGainEnvelopeList* list = e.GetGainEnvelopes()())
    for (zorbel::uint32 i = 0; i < list->GetNumEnvelopes(); i++) {
      // NAN compares unequal to everything, so an envelope that is no plain level cannot match an
      // expected number by accident.
      float level = NAN;
      (void)list->GetEnvelopeAt(i).GetConstantLevel(false, &level);
      out.push_back(level);
    }
  return out;
}

/** An entry with every field away from its default. */
FreeReelsDeckEntry FullEntry() {
  FreeReelsDeckEntry e;
  // Key 3 goes in before key 1, so a round trip also covers keys that were not added in ascending
  // order.
  EXPECT_EQ(e.PutKeyText(3, "three"), zorbel::kOK);
  EXPECT_EQ(e.PutKeyText(1, "one"), zorbel::kOK);
  e.SetEnabled(false);
  // Zero-based channels with a gap: the description prints them one-based, as 5-7,10.
  for (zorbel::int16 c : {4, 5, 6, 9}) EXPECT_EQ(e.GetChannels().AddTail(c), zorbel::kOK);
  e.SetFileName("take [2].wav");
  e.SetPlayAtTime(kSecond);
  e.SetFileOffset(2 * kSecond);
  e.SetPlayLength(30 * kSecond);
  // -1 stands for endless looping and is described as (Infinite).
  e.SetLoopCount(-1);
  e.SetLoopStart(3 * kSecond);
  e.SetLoopEnd(13 * kSecond);
  e.SetCrossfade(20 * kMilli);
  e.SetLengthHint(40 * kSecond);
  e.SetType(FreeReelsDeckEntry::ENTRY_TYPE_RECORD);
  e.SetRecordFileFormat(0);
  e.SetRecordSampleFormat(2);
  e.SetSendMode(2);
  e.SetFadeSpliceFlags(3);
  e.SetColor(0x11223344);
  e.SetThm(0.5f);
  // The second envelope has no points and counts as 0 dB. With two envelopes the list still has to
  // be written, one level for each.
  e.SetGainEnvelopes(ListOf({Envelope(kLooped, {{kS0, 0, -6.0f}}), Envelope(kLooped, {})}));
  return e;
}

// ---------------------------------------------------------------------------------------------

TEST(DeckEntryTest, AnEmptyArchiveRestoresTheDefaultsAndTheyWriteNothing) {
  // Begins with each field changed, so a field that the read forgot to reset would show up.
  FreeReelsDeckEntry e = FullEntry();
  ASSERT_EQ(e.SetFromArchive(Message(1234)), zorbel::kOK);  // the what code is not looked at
  EXPECT_TRUE(e.IsEnabled());
  EXPECT_EQ(e.GetType(), FreeReelsDeckEntry::ENTRY_TYPE_PLAYBACK);
  EXPECT_STREQ(e.GetTypeName().GetChars(), "Playback");
  EXPECT_EQ(e.GetPlayLength(), -1);
  EXPECT_EQ(e.GetLoopCount(), 1);
  EXPECT_EQ(e.GetLoopEnd(), -1);
  EXPECT_EQ(e.GetCrossfade(), 10000000);
  EXPECT_EQ(e.GetLengthHint(), -1);
  EXPECT_EQ(e.GetRecordFileFormat(), 2);
  EXPECT_EQ(e.GetThm(), 1.0f);
  EXPECT_TRUE(e.GetChannels().IsEmpty());
  EXPECT_TRUE(e.GetKeyTexts().IsEmpty());
  EXPECT_TRUE(e.GetFileName().IsEmpty());
  // No envelope field means a null list, not an empty one.
  EXPECT_EQ(e.GetGainEnvelopes()(), nullptr);
  // Covers the fields that are not looked at one by one above.
  EXPECT_EQ(e.CalculateChecksum(), FreeReelsDeckEntry().CalculateChecksum());

  Message written;
  ASSERT_EQ(e.SaveToArchive(written), zorbel::kOK);
  EXPECT_EQ(written.CountFields(), 0u);
}

TEST(DeckEntryTest, ArchivesRoundTripThroughTheirBytes) {
  // The cases hold functions, so an entry is built, with the checks inside its builder, when its
  // turn comes.
  const std::vector<std::pair<const char*, std::function<FreeReelsDeckEntry()>>> cases = {
      {"Full", FullEntry},
      {"FlattenedEnvelopes",
       [] {
         FreeReelsDeckEntry e;
         // The second envelope has a point in the loop section, which no single level can express,
         // and so all three travel as flattened bytes.
         e.SetGainEnvelopes(ListOf({Envelope(kLooped, {{kS0, 0, -3.0f}}),
                                    Envelope(kLooped, {{kS0, 0, -3.0f}, {kS1, kSecond, -20.0f}}),
                                    Envelope(kPlayTime, {})}));
         return e;
       }},
      {"CommandEntry",
       [] {
         FreeReelsDeckEntry e;
         e.SetType(FreeReelsDeckEntry::ENTRY_TYPE_COMMAND);
         e.SetFileName("recall cue 4");
         e.SetLoopCount(0);
         return e;
       }},
  };
  for (const auto& c : cases) {
    const FreeReelsDeckEntry original = c.second();
    Message written;
    ASSERT_EQ(original.SaveToArchive(written), zorbel::kOK) << c.first;
    FreeReelsDeckEntry back;
    ASSERT_EQ(back.SetFromArchive(testsupport::ThroughBytes(written)), zorbel::kOK) << c.first;
    EXPECT_EQ(back.CalculateChecksum(), original.CalculateChecksum()) << c.first;
    // One side is made a std::string so that the characters are compared, not two pointers.
    EXPECT_EQ(std::string(back.GetDescription().GetChars()), original.GetDescription().GetChars()) << c.first;
    Message again;
    ASSERT_EQ(back.SaveToArchive(again), zorbel::kOK) << c.first;
    // Saving the copy must reproduce the Message exactly, so repeated loading and saving does not
    // change the data.
    EXPECT_TRUE(again == written) << c.first;
  }
}

TEST(DeckEntryTest, KeyTextsKeepTheLaterTextOfAKeyAndAscendingKeys) {
  Message archive;
  // The first character is the key and the rest its text: "5five" is key 5 with "five". The empty
  // string has no key and is dropped, "0" is key 0 with an empty text, and "1uno" replaces "one".
  for (const char* s : {"5five", "1one", "", "1uno", "0"}) ASSERT_EQ(archive.AddString("fre_saa", s), zorbel::kOK);
  FreeReelsDeckEntry e;
  ASSERT_EQ(e.SetFromArchive(archive), zorbel::kOK);
  // The keys come out ascending although 5 was read first.
  EXPECT_EQ(KeyTextsOf(e), (std::vector<std::pair<int, std::string>>{{0, ""}, {1, "uno"}, {5, "five"}}));

  Message written;
  ASSERT_EQ(e.SaveToArchive(written), zorbel::kOK);
  ASSERT_EQ(written.CountFieldItems("fre_saa"), 3u);
  EXPECT_STREQ(written.GetString("fre_saa", "", 0).GetChars(), "0");
  EXPECT_STREQ(written.GetString("fre_saa", "", 1).GetChars(), "1uno");
  EXPECT_STREQ(written.GetString("fre_saa", "", 2).GetChars(), "5five");
}

TEST(DeckEntryTest, ByteChannelsAreSignExtendedAndWrittenAsShorts) {
  Message archive;
  // As a byte this is 0xFF; it must stay -1 and not become 255 when widened to a short.
  ASSERT_EQ(archive.AddInt8("fre_chn", -1), zorbel::kOK);
  ASSERT_EQ(archive.AddInt8("fre_chn", 5), zorbel::kOK);
  FreeReelsDeckEntry e;
  ASSERT_EQ(e.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(ChannelsOf(e), (std::vector<zorbel::int16>{-1, 5}));

  Message written;
  ASSERT_EQ(e.SaveToArchive(written), zorbel::kOK);
  // Reading accepts bytes, but writing uses the short type, so an old archive changes its field
  // type once it is saved again.
  EXPECT_EQ(written.GetFieldTypeCode("fre_chn"), zorbel::kInt16TypeCode);
  EXPECT_EQ(written.CountFieldItems("fre_chn"), 2u);
}

TEST(DeckEntryTest, ScalarFieldsLegacyFieldsAndMistypedFields) {
  struct Case {
    const char* name;
    std::function<void(Message&)> fill;
    std::function<void(const FreeReelsDeckEntry&)> check;
  };
  // In the flags case 7 is binary 111, of which the two lowest bits remain, giving 3. The old
  // boolean "fre_usp" maps true to send mode 1, unless "fre_ccm" is present and decides instead.
  const Case cases[] = {
      {"FlagsKeepTwoBits", [](Message& m) { (void)m.AddInt32("fre_flg", 7); },
       [](const FreeReelsDeckEntry& e) { EXPECT_EQ(e.GetFadeSpliceFlags(), 3); }},
      {"LegacySendsTrue", [](Message& m) { (void)m.AddBool("fre_usp", true); },
       [](const FreeReelsDeckEntry& e) { EXPECT_EQ(e.GetSendMode(), 1); }},
      {"SendModeWinsOverLegacy",
       [](Message& m) {
         (void)m.AddBool("fre_usp", true);
         (void)m.AddInt32("fre_ccm", 2);
       },
       [](const FreeReelsDeckEntry& e) { EXPECT_EQ(e.GetSendMode(), 2); }},
      {"MistypedTimeAndFlag",
       [](Message& m) {
         (void)m.AddInt32("fre_so", 5);
         (void)m.AddInt32("fre_act", 0);
         (void)m.AddInt16("fre_acn", 3);
       },
       [](const FreeReelsDeckEntry& e) {
         // The three fields are present but with the wrong types, so each keeps its default
         // instead of 5, false and 3.
         EXPECT_EQ(e.GetPlayAtTime(), 0);
         EXPECT_TRUE(e.IsEnabled());
         EXPECT_EQ(e.GetType(), 0);
       }},
      {"TypeByteAboveOneHundredTwentySeven", [](Message& m) { (void)m.AddInt8("fre_acn", zorbel::int8(200)); },
       [](const FreeReelsDeckEntry& e) {
         // int8(200) is stored as -56, so the type has to be read back as an unsigned byte. 200
         // has no name.
         EXPECT_EQ(e.GetType(), 200);
         EXPECT_STREQ(e.GetTypeName().GetChars(), "???");
       }},
  };
  for (const Case& c : cases) {
    Message archive;
    c.fill(archive);
    FreeReelsDeckEntry e;
    ASSERT_EQ(e.SetFromArchive(archive), zorbel::kOK) << c.name;
    // Failures inside check cannot name their case, so the trace adds it to their messages.
    SCOPED_TRACE(c.name);
    c.check(e);
  }
}

TEST(DeckEntryTest, LevelFieldsBecomeEnvelopes) {
  struct Case {
    const char* name;
    std::vector<float> gains;   // "fre_gn"
    std::vector<float> levels;  // "fre_db"
    std::vector<float> expected;
    bool hasPoint;  // of the first envelope
  };
  // A gain of 0.1 becomes -10, which is ten times its base-ten logarithm, not twenty. Gain 0 has
  // no logarithm and becomes -90, while gain 1 is level 0 and leaves the envelope without a point.
  const Case cases[] = {
      {"UnityGainHasNoPoint", {1.0f}, {}, {0.0f}, false},
      {"ZeroGainIsSilence", {0.0f, 0.1f}, {}, {-90.0f, -10.0f}, true},
      {"GainsWinOverLevels", {1.0f}, {-6.0f, -3.0f}, {0.0f}, false},
      {"Levels", {}, {-6.0f, 0.0f}, {-6.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    Message archive;
    // When both fields are given, the gains alone count: one gain beside two levels yields one
    // envelope, not two or three.
    for (float g : c.gains) ASSERT_EQ(archive.AddFloat("fre_gn", g), zorbel::kOK);
    for (float l : c.levels) ASSERT_EQ(archive.AddFloat("fre_db", l), zorbel::kOK);
    FreeReelsDeckEntry e;
    ASSERT_EQ(e.SetFromArchive(archive), zorbel::kOK) << c.name;
    const std::vector<float> levels = LevelsOf(e);
    ASSERT_EQ(levels.size(), c.expected.size()) << c.name;
    // The levels from gains are computed, so the comparison allows for rounding.
    for (size_t i = 0; i < levels.size(); i++) EXPECT_FLOAT_EQ(levels[i], c.expected[i]) << c.name;
    // An empty envelope and one with a point at level 0 report the same level, so the section
    // itself is examined.
    EXPECT_EQ(e.GetGainEnvelopes()()->GetEnvelopeAt(0).GetSection(kS0).HasItems(), c.hasPoint) << c.name;
  }
}

TEST(DeckEntryTest, EnvelopesAreWrittenAsLevelsWhenTheyAreLevels) {
  struct Case {
    const char* name;
    std::vector<FreeReelsGainEnvelopeRef> envelopes;
    zorbel::uint32 levelItems;      // "fre_db"
    zorbel::uint32 flattenedItems;  // "fre_dbe"
  };
  // Levels are written only if each envelope is looped and has at most a point at time 0 before
  // the loop. A single empty envelope writes nothing, two write two zero levels, and one envelope
  // beyond that form moves the whole list to bytes.
  const Case cases[] = {
      {"OneEmptyLevel", {Envelope(kLooped, {})}, 0, 0},
      {"TwoEmptyLevels", {Envelope(kLooped, {}), Envelope(kLooped, {})}, 2, 0},
      {"OneLevel", {Envelope(kLooped, {{kS0, 0, -6.0f}})}, 1, 0},
      {"PointLater", {Envelope(kLooped, {{kS0, kSecond, -6.0f}})}, 0, 1},
      {"PlayTimeEnvelope", {Envelope(kPlayTime, {})}, 0, 1},
      {"OneNeedsTheBytesSoAllDo", {Envelope(kLooped, {{kS0, 0, -6.0f}}), Envelope(kLooped, {{kS1, 0, -1.0f}})}, 0, 2},
  };
  for (const Case& c : cases) {
    FreeReelsDeckEntry e;
    e.SetGainEnvelopes(ListOf(c.envelopes));
    Message written;
    ASSERT_EQ(e.SaveToArchive(written), zorbel::kOK) << c.name;
    // The type code is part of the count, so items of another type under this name would not be
    // counted.
    EXPECT_EQ(written.CountFieldItems("fre_db", zorbel::kFloatTypeCode), c.levelItems) << c.name;
    EXPECT_EQ(written.CountFieldItems("fre_dbe", FreeReelsGainEnvelope::kTypeCode), c.flattenedItems) << c.name;
  }
  // The table above counts items; this part checks that the value written is the level itself.
  FreeReelsDeckEntry e;
  e.SetGainEnvelopes(ListOf({Envelope(kLooped, {{kS0, 0, -6.0f}})}));
  Message written;
  ASSERT_EQ(e.SaveToArchive(written), zorbel::kOK);
  float level = 0.0f;
  ASSERT_EQ(written.FindFloat("fre_db", level), zorbel::kOK);
  EXPECT_EQ(level, -6.0f);
}

TEST(DeckEntryTest, ABadEnvelopeItemIsLoggedAndLeftOut) {
  Message archive;
  const std::vector<zorbel::uint8> good = Flattened(*Envelope(kPlayTime, {{kS0, kSecond, -3.0f}})());
  const std::vector<zorbel::uint8> bad = {2, 0, 0, 0, 0, 0};  // type 2
  // The bad item stands between two good ones, which shows that reading goes on after it.
  for (const auto* bytes : {&good, &bad, &good}) {
    const zorbel::ByteBufferRef buffer = zorbel::GetByteBufferFromPool(zorbel::uint32(bytes->size()), bytes->data());
    ASSERT_EQ(archive.AddFlatWithTypeCode("fre_dbe", buffer, FreeReelsGainEnvelope::kTypeCode), zorbel::kOK);
  }
  // An envelope object held by the Message itself is copied.
  ASSERT_EQ(archive.AddFlat("fre_dbe", Envelope(kPlayTime, {{kS0, 2 * kSecond, -9.0f}})), zorbel::kOK);

  testsupport::LogLineCatcher& log = testsupport::LogLineCatcher::Get();
  (void)log.Take();
  FreeReelsDeckEntry e;
  ASSERT_EQ(e.SetFromArchive(archive), zorbel::kOK);
  const auto lines = log.Take();
  // One line for the one bad item; the good ones pass without a message.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_ERROR);
  EXPECT_EQ(lines[0].text, "FreeReelsDeckEntry: Error unflattening FreeReelsGainEnvelope! [Bad Data]");

  const FreeReelsGainEnvelopeList* list = e.GetGainEnvelopes()();
  ASSERT_NE(list, nullptr);
  // Two good items and the envelope object make three, as the bad item leaves no empty place
  // behind.
  ASSERT_EQ(list->GetNumEnvelopes(), 3u);
  EXPECT_EQ(PointsOf(list->GetEnvelopeAt(0), kS0), (std::vector<std::pair<int64, float>>{{kSecond, -3.0f}}));
  // The object was added fourth and sits at index 2, because the bad item took no index.
  EXPECT_EQ(PointsOf(list->GetEnvelopeAt(2), kS0), (std::vector<std::pair<int64, float>>{{2 * kSecond, -9.0f}}));
}

TEST(DeckEntryTest, DescriptionsShowEveryField) {
  // Worked values: color 0x11223344 splits into bytes 17, 34, 51 and 68, and a crossfade of 20 ms
  // prints as 01920, the number of 96000ths of a second in it. Brackets in the file name are not
  // escaped.
  EXPECT_STREQ(FullEntry().GetDescription().GetChars(),
               "Enabled=0 Type=Record WAV 24bit Sends=b5-7,10 FileName=[take [2].wav] Level=(-6.0dB, +0.0dB) "
               "PlayAt=00:00:01.00000 FileOffset=00:00:02.00000 PlayLength=00:00:30.00000 Loops=(Infinite) "
               "LoopStart=00:00:03.00000 LoopEnd=00:00:13.00000 Crossfade=00:00:00.01920 LengthHint=00:00:40.00000 "
               "FadeSpliceFlags=03 Color=R17,G34,B51,A68 thm=0.5");
  // The -1 defaults print as words that say what they mean, such as (FileLength) and (EndOfFile).
  EXPECT_STREQ(FreeReelsDeckEntry().GetDescription().GetChars(),
               "Enabled=1 Type=Playback Sends=p FileName=[] Level=() PlayAt=00:00:00.00000 FileOffset=00:00:00.00000 "
               "PlayLength=(FileLength) Loops=1 LoopStart=00:00:00.00000 LoopEnd=(EndOfFile) Crossfade=00:00:00.00960 "
               "LengthHint=(None) FadeSpliceFlags=00 Color=R0,G0,B0,A0 thm=1");
}

TEST(DeckEntryTest, TypeNames) {
  struct Case {
    zorbel::uint8 type, fileFormat, sampleFormat;
    const char* name;
  };
  // Only the record type adds its file and sample format to the name; file format 6 and sample
  // format 5 are past the known ones. Types 9 and 15 have no name, although 10 and 14 do.
  const Case cases[] = {
      {0, 2, 0, "Playback"},           {1, 2, 0, "Record RF64 float"},  {1, 5, 4, "Record Ogg 8bit"},
      {1, 6, 5, "Record ??? ???"},     {2, 2, 0, "Sine Wave"},          {8, 2, 0, "Sawtooth Wave"},
      {9, 2, 0, "???"},                {10, 2, 0, "SMPTE Time Code"},   {14, 2, 0, "Speech/Music Classifier"},
      {15, 2, 0, "???"},
  };
  for (const Case& c : cases) {
    FreeReelsDeckEntry e;
    e.SetType(c.type);
    e.SetRecordFileFormat(c.fileFormat);
    e.SetRecordSampleFormat(c.sampleFormat);
    EXPECT_STREQ(e.GetTypeName().GetChars(), c.name);
  }
}

TEST(DeckEntryTest, ChecksumsFollowEveryFieldAndCountNegativeZeroAsZero) {
  FreeReelsDeckEntry a, b;
  a.SetThm(0.0f);
  // Equal to 0.0f in a comparison but different in its sign bit, which must not reach the
  // checksum.
  b.SetThm(-0.0f);
  EXPECT_EQ(a.CalculateChecksum(), b.CalculateChecksum());
  const zorbel::uint32 base = FreeReelsDeckEntry().CalculateChecksum();
  const std::vector<std::function<void(FreeReelsDeckEntry&)>> changes = {
      [](FreeReelsDeckEntry& e) { e.SetEnabled(false); },
      [](FreeReelsDeckEntry& e) { e.SetLoopEnd(5); },
      [](FreeReelsDeckEntry& e) { e.SetColor(1); },
      [](FreeReelsDeckEntry& e) { (void)e.GetChannels().AddTail(3); },
      [](FreeReelsDeckEntry& e) { (void)e.PutKeyText(2, "x"); },
      [](FreeReelsDeckEntry& e) { e.SetGainEnvelopes(ListOf({Envelope(kLooped, {{kS0, 0, -1.0f}})})); },
  };
  for (size_t i = 0; i < changes.size(); i++) {
    // A fresh entry for each change, so a difference from the base can come from that change
    // alone.
    FreeReelsDeckEntry e;
    changes[i](e);
    EXPECT_NE(e.CalculateChecksum(), base) << "change " << i;
  }
}

}  // namespace
