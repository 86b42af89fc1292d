// The map normalizers: lookups both ways with case folding and the nearest-text fallback, the
// pair invariant of AddMapping, presets, archive, checksum, clones and the filter-type table.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "NormTestSupport.h"
#include "norm/HighLowPassMapControlPointValueNormalizer.h"
#include "norm/MapControlPointValueNormalizer.h"
#include "support/CountingAllocator.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::uint32;

namespace {

// 0 "Stop", 1 "Pause", 2 "Play".
void FillTransport(MapControlPointValueNormalizer& map) {
  // ASSERT_EQ needs a void function and, on failure, leaves this helper but not the calling test,
  // which then goes on with a partly filled map.
  ASSERT_EQ(map.AddMapping(I32(0), S("Stop")), zorbel::kOK);
  ASSERT_EQ(map.AddMapping(I32(1), S("Pause")), zorbel::kOK);
  ASSERT_EQ(map.AddMapping(I32(2), S("Play")), zorbel::kOK);
}

// Copies the keys in iteration order, so comparing the vectors checks the order of a table as well
// as its content.
std::vector<CPV> Keys(const MapControlPointValueNormalizer::ValueTable& table) {
  std::vector<CPV> keys;
  for (auto it = table.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) keys.push_back(it.GetKey());
  return keys;
}

}  // namespace

TEST(MapNormalizerTest, LooksUpBothWaysAndFallsBackToTheNearestText) {
  MapControlPointValueNormalizer map(false);
  FillTransport(map);
  struct Case {
    const char* name;
    bool forward;
    CPV in;
    CPV out;
  };
  // A text without an exact match goes to the key with the smallest edit distance. "Paus" is one
  // edit from "Pause". "xyz" and the empty text are both four edits from "Stop" and from "Play",
  // so the earlier entry, 0, wins. A value that is not a string gets no such fallback.
  const Case cases[] = {
      {"raw to text", true, I32(1), S("Pause")},
      {"unknown raw", true, I32(7), CPV()},
      {"text in another case", false, S("play"), I32(2)},
      {"a letter short", false, S("Paus"), I32(1)},
      {"no likeness: the first of equal distances", false, S("xyz"), I32(0)},
      {"not a string and no key", false, I32(3), CPV()},
      {"the empty text", false, S(""), I32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CPV got = c.forward ? map.Normalize(c.in, kAbsolute) : map.Denormalize(c.in, kAbsolute);
    EXPECT_EQ(got, c.out) << got.ToString().GetChars();
  }
  // The stored texts keep their case; only the keys are folded.
  EXPECT_EQ(Text(map.Normalize(I32(2), kAbsolute)), "Play");
  // Folding is to upper case, and this table keeps the order in which the mappings were added.
  EXPECT_EQ(Keys(map.GetDisplayToRawTable()), (std::vector<CPV>{S("STOP"), S("PAUSE"), S("PLAY")}));
}

TEST(MapNormalizerTest, CaseSensitiveMapFindsOnlyExactTextsExactly) {
  MapControlPointValueNormalizer map(true);
  ASSERT_EQ(map.AddMapping(I32(0), S("plan")), zorbel::kOK);
  ASSERT_EQ(map.AddMapping(I32(1), S("Play")), zorbel::kOK);
  EXPECT_EQ(map.Denormalize(S("Play"), kAbsolute), I32(1));
  // "play" is one edit from both keys, so the first in table order wins.
  EXPECT_EQ(map.Denormalize(S("play"), kAbsolute), I32(0));

  MapControlPointValueNormalizer folded(false);
  ASSERT_EQ(folded.AddMapping(I32(0), S("plan")), zorbel::kOK);
  ASSERT_EQ(folded.AddMapping(I32(1), S("Play")), zorbel::kOK);
  // Folded, the text equals the key "PLAY". The exact match is tried before the nearest text, so
  // the earlier entry "plan", one edit away, does not win.
  EXPECT_EQ(folded.Denormalize(S("play"), kAbsolute), I32(1));
}

TEST(MapNormalizerTest, AddingARawValueAgainReplacesItsTextInPlace) {
  MapControlPointValueNormalizer map(false);
  ASSERT_EQ(map.AddMapping(I32(0), S("Off")), zorbel::kOK);
  ASSERT_EQ(map.AddMapping(I32(1), S("On")), zorbel::kOK);
  ASSERT_EQ(map.AddMapping(I32(0), S("Low")), zorbel::kOK);
  EXPECT_EQ(Text(map.Normalize(I32(0), kAbsolute)), "Low");
  // Raw 0 keeps its first place although its text was replaced last.
  EXPECT_EQ(Keys(map.GetRawToDisplayTable()), (std::vector<CPV>{I32(0), I32(1)}));
  // The old text still leads to 0 after the replacement, so the reverse table can hold more
  // entries than the forward one.
  EXPECT_EQ(map.Denormalize(S("off"), kAbsolute), I32(0));
  EXPECT_EQ(map.Denormalize(S("low"), kAbsolute), I32(0));
}

TEST(MapNormalizerTest, AFailedAddLeavesBothTablesAsTheyWere) {
  // Seven texts for one raw value fill the reverse table's first array; the next text makes only
  // the reverse table grow, so that is the put that fails.
  MapControlPointValueNormalizer map(false);
  for (const char* text : {"A", "B", "C", "D", "E", "F", "G"}) ASSERT_EQ(map.AddMapping(I32(0), S(text)), zorbel::kOK);
  // Precondition of the test: were there a free slot, the next put would need no larger array and
  // would not fail as intended.
  ASSERT_EQ(map.GetDisplayToRawTable().GetCount(), map.GetDisplayToRawTable().GetCapacity());
  const uint32 checksum = map.CalculateChecksum();
  {
    // The block ends before the checks, so that these can allocate again.
    testsupport::ScopedAllocationFailure noMemory(1, ~size_t(0));
    // Neither failure may leave half a pair behind: the first must not keep raw 1 in the forward
    // table, and the second must leave raw 0 with its text "G".
    EXPECT_EQ(map.AddMapping(I32(1), S("H")), zorbel::kOutOfMemory);  // a new raw value
    EXPECT_EQ(map.AddMapping(I32(0), S("H")), zorbel::kOutOfMemory);  // a replaced one
  }
  EXPECT_EQ(map.CalculateChecksum(), checksum);
  EXPECT_EQ(Keys(map.GetRawToDisplayTable()), std::vector<CPV>{I32(0)});
  EXPECT_EQ(Text(map.Normalize(I32(0), kAbsolute)), "G");
}

TEST(MapNormalizerTest, PresetsAreTheRawValuesInOrder) {
  MapControlPointValueNormalizer map(false);
  FillTransport(map);
  EXPECT_EQ(Presets(map, 2), (std::vector<CPV>{I32(0), I32(1)}));
  // A limit of 0 still yields the first raw value, and a limit above the count yields what there
  // is. An empty map has no presets at all.
  EXPECT_EQ(Presets(map, 0), std::vector<CPV>{I32(0)});
  EXPECT_EQ(Presets(map, 10), (std::vector<CPV>{I32(0), I32(1), I32(2)}));
  EXPECT_TRUE(Presets(MapControlPointValueNormalizer(false), 3).empty());
}

TEST(MapNormalizerTest, ArchiveRoundTripKeepsOrderFlagAndChecksum) {
  for (bool caseSensitive : {false, true}) {
    SCOPED_TRACE(caseSensitive);
    MapControlPointValueNormalizer map(caseSensitive);
    map.SetKey(37);
    // Raw 3 goes in before 0, 1 and 2, so insertion order differs from numeric order and a table
    // that sorted its keys on restore would fail. The bool added last shows that raw values may be
    // of mixed types.
    ASSERT_EQ(map.AddMapping(I32(3), S("Record")), zorbel::kOK);
    FillTransport(map);
    ASSERT_EQ(map.AddMapping(CPV(true), S("Yes")), zorbel::kOK);
    zorbel::Message archive;
    ASSERT_EQ(map.SaveToArchive(archive), zorbel::kOK);
    // The flag is written just for a case-sensitive map; a missing field reads as not sensitive.
    EXPECT_EQ(archive.LookupField("m_cs") != nullptr, caseSensitive);

    // The target starts with the opposite flag and a mapping of its own. Both have to go, so a
    // restore replaces the content and does not merge into it.
    MapControlPointValueNormalizer back(!caseSensitive);
    ASSERT_EQ(back.AddMapping(I32(9), S("Gone")), zorbel::kOK);
    ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
    EXPECT_EQ(back.IsCaseSensitive(), caseSensitive);
    EXPECT_EQ(back.GetKey(), 37);
    EXPECT_EQ(back.CalculateChecksum(), map.CalculateChecksum());
    EXPECT_EQ(Keys(back.GetRawToDisplayTable()), Keys(map.GetRawToDisplayTable()));
    EXPECT_EQ(Keys(back.GetDisplayToRawTable()), Keys(map.GetDisplayToRawTable()));
    // With folding, "paus" is one edit from "Pause"; in the case-sensitive map it is two, for the
    // capital and the last letter, and still the nearest.
    EXPECT_EQ(back.Denormalize(S("paus"), kAbsolute), I32(1));
  }
}

TEST(MapNormalizerTest, UnreadableTablesRestoreEmpty) {
  MapControlPointValueNormalizer map(false);
  FillTransport(map);
  zorbel::Message archive(NORMALIZER_TYPE_MAP);
  // The field is there but holds a string where a list is expected. The restore still succeeds and
  // drops the old mappings, so kOK does not mean that a table was read.
  ASSERT_EQ(archive.AddString("m_v", "not a list"), zorbel::kOK);
  EXPECT_EQ(map.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(map.GetRawToDisplayTable().GetCount(), 0u);
  EXPECT_EQ(map.GetDisplayToRawTable().GetCount(), 0u);
  // With no keys left there is no nearest text either, so the lookup gives an unset value.
  EXPECT_EQ(map.Denormalize(S("Play"), kAbsolute), CPV());
  EXPECT_EQ(map.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_STRING)), zorbel::kTypeMismatch);
}

TEST(MapNormalizerTest, TypedKeysNeedAFallback) {
  MapControlPointValueNormalizer map(false);
  FillTransport(map);
  zorbel::String edit("Pa");
  // With no fallback set up, the map does not judge typed keys itself: it reports kBadObject and
  // leaves the edited text alone.
  EXPECT_EQ(map.HandleKeyPress(edit, "u"), zorbel::kBadObject);
  EXPECT_EQ(edit, "Pa");
}

TEST(MapNormalizerTest, FilterTypeTables) {
  // The constructor argument picks the table: true for high pass, false for low pass. The texts
  // differ at raw 11, and raw 12 has a text in the high-pass table alone.
  const HighLowPassMapControlPointValueNormalizer highPass(true);
  const HighLowPassMapControlPointValueNormalizer lowPass(false);
  EXPECT_EQ(highPass.TypeCode(), NORMALIZER_TYPE_MAP);
  EXPECT_TRUE(highPass.IsCaseSensitive());
  struct Case {
    CPV raw;
    const char* highPassText;  // null: no text
    const char* lowPassText;
  };
  // The unset value is a real key here, with an empty text as its display. That differs from raw
  // 13, which has no entry and gives an unset result.
  const Case cases[] = {
      {CPV(), "", ""},
      {I32(11), "2nd Order", "Low Pass"},
      {I32(12), "Elliptical", nullptr},
      {I32(1), "Butterworth 6dB/Oct", "Butterworth 6dB/Oct"},
      {I32(8), "Butterworth 48dB/Oct", "Butterworth 48dB/Oct"},
      {I32(10), "Linkwitz-Reily 24dB/Oct", "Linkwitz-Reily 24dB/Oct"},
      {I32(13), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.ToString().GetChars());
    EXPECT_EQ(highPass.Normalize(c.raw, kAbsolute), c.highPassText ? S(c.highPassText) : CPV());
    EXPECT_EQ(lowPass.Normalize(c.raw, kAbsolute), c.lowPassText ? S(c.lowPassText) : CPV());
  }
  // Looks into the table itself, because Denormalize could reach an answer through the nearest
  // text even if this key were missing.
  EXPECT_NE(highPass.GetDisplayToRawTable().FindValue(S("Butterworth 6dB/Oct")), nullptr);
  EXPECT_EQ(highPass.Denormalize(S("Butterworth 18dB/Oct"), kAbsolute), I32(3));

  // The order is that of insertion: the unset value, 11, 12, then 1 to 10, which makes 13 entries.
  // The low-pass table lacks 12 and so has 12 entries.
  std::vector<CPV> expected{CPV(), I32(11), I32(12)};
  for (int32 i = 1; i <= 10; i++) expected.push_back(I32(i));
  EXPECT_EQ(Presets(highPass, 100), expected);
  EXPECT_EQ(Presets(lowPass, 100).size(), 12u);

  std::unique_ptr<MapControlPointValueNormalizer> copy(highPass.Clone());
  ASSERT_NE(copy, nullptr);
  // The clone is a plain map, not the filter class. The copied tables and flag are enough, as the
  // matching checksum and lookups show.
  EXPECT_EQ(typeid(*copy), typeid(MapControlPointValueNormalizer));
  EXPECT_EQ(copy->TypeCode(), NORMALIZER_TYPE_MAP);
  EXPECT_EQ(copy->CalculateChecksum(), highPass.CalculateChecksum());
  for (const Case& c : cases) EXPECT_EQ(copy->Normalize(c.raw, kAbsolute), highPass.Normalize(c.raw, kAbsolute));
}
