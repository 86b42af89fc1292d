// Core geometries: exact lookups and range-set keys, the archive and its reader's skip rules, the
// order-independent checksum, the text forms, and type-7 control point values (alone and, with
// type-12 time bases, inside a value list).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "message/TypeCodes.h"
#include "util/HashtableIterator.h"

using namespace orvacommon;
using zorbel::ConstMessageRef;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint8;
using Bytes = std::vector<uint8>;
using CPA = ControlPointAddress;

namespace {

// Builds core geometries through small helpers and checks them from several sides: lookup by
// address, the archive Message and back, the checksum, the text, and the byte form inside a
// control point value. The addresses declared first key every mapping of the shared fixture, so
// the numeric names in the archive tests and the keyword names in the text tests mean the same
// entries. MakeFixtureGeometry serves the archive, text and value tests; the lookup and checksum
// tests fill their geometries by hand, because there the order of the calls or the exact entries
// matter.
const CPA kInputLevel(CPK_Input, CPK_Level);
// An archive names this address by its tokens as signed 16-bit numbers, "-32757 -32741 3", while
// the text form shows "Output Mute 3".
const CPA kOutputMute3(CPK_Output, CPK_Mute, 3);
const CPA kInputDelay2(CPK_Input, CPK_Delay, 2);

// Ranges go in as listed, neither sorted nor joined, so the braces fix the exact key a test means.
// The check is an EXPECT because gtest's ASSERT macros leave by a plain return, which a function
// with a result cannot use.
IndexRangeSet Ranges(std::initializer_list<IndexRange> ranges) {
  IndexRangeSet s;
  for (const IndexRange& r : ranges) EXPECT_EQ(s.AddRange(r), zorbel::kOK);
  return s;
}

// The entry order is kept, which the text and checksum tests depend on. A key equal to an earlier
// one would replace that entry, so n pairs give n entries only if their key sets differ.
ConstDoubleMappingRef MakeDouble(std::initializer_list<std::pair<IndexRangeSet, IndexRangeSet>> entries) {
  DoubleMappingRef m(new DoubleMapping);
  for (const auto& e : entries) EXPECT_EQ(m()->GetTable().Put(e.first, e.second), zorbel::kOK);
  return m;
}

// Each call makes a separate Message, even for equal numbers. Tests that check sharing therefore
// keep the returned reference and compare its pointer later.
MessageRef Description(zorbel::int32 min, zorbel::int32 max) {
  MessageRef m = zorbel::GetMessageFromPool(zorbel::FourCC("vrng"));
  EXPECT_EQ(m()->AddInt32("min", min), zorbel::kOK);
  EXPECT_EQ(m()->AddInt32("max", max), zorbel::kOK);
  return m;
}

// A null description is accepted here without an error. One test needs that to print such an
// entry, another to make the archiving fail.
ConstDoubleValueRangeMappingRef MakeDoubleVR(std::initializer_list<std::pair<IndexRangeSet, ConstMessageRef>> entries) {
  DoubleValueRangeMappingRef m(new DoubleValueRangeMapping);
  for (const auto& e : entries) EXPECT_EQ(m()->GetTable().Put(e.first, e.second), zorbel::kOK);
  return m;
}

// The names come out in the order of the Message's fields, so comparing the whole vector checks
// the order and rules out extra fields too.
std::vector<std::string> FieldNames(const Message& m) {
  std::vector<std::string> names;
  for (zorbel::MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++)
    names.push_back(it.GetFieldName().GetChars());
  return names;
}

// Reads item 0 of the field. The name is added to the failure text because one test line may open
// two nested sections.
MessageRef Section(const Message& archive, const char* name) {
  MessageRef m;
  EXPECT_EQ(archive.FindMessage(name, 0, m), zorbel::kOK) << name;
  return m;
}

// Makes a copy that no longer depends on the String passed in, which is often a temporary, and
// lets gtest compare characters instead of pointers.
std::string Str(const String& s) { return s.GetChars(); }

// One geometry with every kind of mapping, used by the archive and text tests.
CoreGeometryRef MakeFixtureGeometry(const MessageRef& single, const MessageRef& pairValue) {
  // The caller passes the two description Messages in, so that it can still compare their pointers
  // or their text with what comes out of the geometry.
  CoreGeometryRef g(new CoreGeometry);
  EXPECT_EQ(g()->PutSingleMapping(kInputLevel, Ranges({{0, 63}})), zorbel::kOK);
  // The empty set exercises the special case of both forms: a bool in the archive and a star in
  // the text.
  EXPECT_EQ(g()->PutSingleMapping(kOutputMute3, IndexRangeSet()), zorbel::kOK);
  EXPECT_EQ(g()->PutDoubleMapping(kInputLevel, MakeDouble({{Ranges({{0, 3}}), Ranges({{4, 4}})},
                                                           {Ranges({{5, 5}}), Ranges({{6, 7}})}})),
            zorbel::kOK);
  // A Delay address is needed here because the brief text leaves out its double mapping while the
  // full text shows it.
  EXPECT_EQ(g()->PutDoubleMapping(kInputDelay2, MakeDouble({{IndexRangeSet(), Ranges({{1, 1}})}})), zorbel::kOK);
  EXPECT_EQ(g()->PutSingleValueRangeMapping(kOutputMute3, single), zorbel::kOK);
  EXPECT_EQ(g()->PutDoubleValueRangeMapping(kInputLevel, MakeDoubleVR({{Ranges({{2, 9}}), pairValue}})), zorbel::kOK);
  // Serial number and flag both differ from their defaults, which makes the archive write its two
  // optional fields, "c_sn" and "c_p".
  g()->SetSerialNumber(7);
  g()->SetProblematic(true);
  return g;
}

// ---- Lookups and keys --------------------------------------------------------------------------

TEST(CoreGeometryTest, LookupsAreExact) {
  CoreGeometry g;
  // A missing mapping is reported as a null reference, which keeps it apart from a mapping whose
  // set is empty.
  EXPECT_EQ(g.GetSingleMapping(kInputLevel)(), nullptr);
  EXPECT_EQ(g.GetDoubleMapping(kInputLevel)(), nullptr);

  ASSERT_EQ(g.PutSingleMapping(kInputLevel, IndexRangeSet()), zorbel::kOK);
  // Kept in a local so that its pointer can be compared with the one the lookup gives back.
  const ConstDoubleMappingRef dm = MakeDouble({{Ranges({{1, 2}}), Ranges({{3, 3}})}});
  ASSERT_EQ(g.PutDoubleMapping(kOutputMute3, dm), zorbel::kOK);

  // An empty set is a mapping; the reference does not count (the set lives in the table).
  const ConstIndexRangeSetRef single = g.GetSingleMapping(kInputLevel);
  ASSERT_NE(single(), nullptr);
  EXPECT_TRUE(single()->IsEmpty());
  // Such a reference keeps nothing alive, so a caller must not use it after the geometry is gone.
  EXPECT_FALSE(single.IsRefCounting());
  EXPECT_EQ(g.GetDoubleMapping(kInputLevel)(), nullptr);  // only a single mapping there
  EXPECT_EQ(g.GetSingleMapping(kOutputMute3)(), nullptr);  // only a double mapping there
  EXPECT_EQ(g.GetDoubleMapping(kOutputMute3)(), dm());
  // A double mapping is a counted object of its own, so a caller may hold this reference longer
  // than the geometry lives.
  EXPECT_TRUE(g.GetDoubleMapping(kOutputMute3).IsRefCounting());

  // Any token different, a trailing index included, finds nothing; nor does a shorter address.
  EXPECT_EQ(g.GetDoubleMapping(CPA(CPK_Output, CPK_Mute, 4))(), nullptr);
  // Only the eighth token differs. The four zeros before it are what an address made from three
  // tokens holds as well, so the comparison has to reach the last token.
  EXPECT_EQ(g.GetDoubleMapping(CPA(CPK_Output, CPK_Mute, 3, 0, 0, 0, 0, 1))(), nullptr);
  EXPECT_EQ(g.GetDoubleMapping(CPA(CPK_Output, CPK_Mute))(), nullptr);

  // Null references are refused.
  EXPECT_EQ(g.PutDoubleMapping(kInputLevel, ConstDoubleMappingRef()), zorbel::kBadArgument);
  EXPECT_EQ(g.PutSingleValueRangeMapping(kInputLevel, ConstMessageRef()), zorbel::kBadArgument);
  // The one entry is the mapping stored above, so the refused null added nothing; the value-range
  // table likewise stays empty.
  EXPECT_EQ(g.GetDoubleMappings().GetCount(), 1u);
  EXPECT_EQ(g.GetSingleValueRangeMappings().GetCount(), 0u);
}

// The table keeps insertion order, and archive and text follow it. Replacing a value must not move
// the entry to the end, or both forms would change their order after a plain update.
TEST(CoreGeometryTest, ReplacingADoubleMappingKeepsItsPlace) {
  CoreGeometry g;
  // The test holds its own reference, so that the count can still be read after the table has
  // dropped the mapping.
  const ConstDoubleMappingRef first = MakeDouble({});
  const ConstDoubleMappingRef replacement = MakeDouble({{Ranges({{1, 1}}), Ranges({{2, 2}})}});
  ASSERT_EQ(g.PutDoubleMapping(kInputLevel, first), zorbel::kOK);
  ASSERT_EQ(g.PutDoubleMapping(kOutputMute3, MakeDouble({})), zorbel::kOK);
  ASSERT_EQ(g.PutDoubleMapping(kInputLevel, replacement), zorbel::kOK);
  EXPECT_EQ(g.GetDoubleMappings().GetCount(), 2u);
  // kInputLevel was put first and then put again after kOutputMute3. Had the second call removed
  // and appended it, kOutputMute3 would be the first key now.
  EXPECT_EQ(*g.GetDoubleMappings().GetFirstKey(), kInputLevel);
  EXPECT_EQ(g.GetDoubleMapping(kInputLevel)(), replacement());
  EXPECT_EQ(first()->GetRefCount(), 1u);  // the table let go of it
}

TEST(CoreGeometryTest, RangeSetKeysCountOrderAndSplits) {
  DoubleMapping m;
  // The first three sets cover the same indices 1, 2, 3 and 5, once in order, once reversed and
  // once with 1-3 split in two; the last lacks the 5. A key that compared indices instead of
  // stored ranges would merge the first three.
  const IndexRangeSet keys[] = {Ranges({{1, 3}, {5, 5}}), Ranges({{5, 5}, {1, 3}}), Ranges({{1, 2}, {3, 3}, {5, 5}}),
                                Ranges({{1, 3}})};
  // Each value is the range (i, i), so the number read back tells which key it was stored under.
  for (uint32 i = 0; i < 4; i++) ASSERT_EQ(m.GetTable().Put(keys[i], Ranges({{int16_t(i), int16_t(i)}})), zorbel::kOK);
  EXPECT_EQ(m.GetTable().GetCount(), 4u);
  for (uint32 i = 0; i < 4; i++) EXPECT_EQ(m.GetTable().FindValue(keys[i])->GetRangeAt(0).first, int16_t(i));
  // This key is built afresh and equals keys[1] by content only. The count therefore stays at 4
  // and the value found under keys[1] changes from 1 to 9.
  ASSERT_EQ(m.GetTable().Put(Ranges({{5, 5}, {1, 3}}), Ranges({{9, 9}})), zorbel::kOK);  // an equal key
  EXPECT_EQ(m.GetTable().GetCount(), 4u);
  EXPECT_EQ(m.GetTable().FindValue(keys[1])->GetRangeAt(0).first, 9);
}

// ---- Archive -----------------------------------------------------------------------------------

TEST(CoreGeometryArchiveTest, EmptyGeometryArchivesAsFourEmptySections) {
  CoreGeometry g;
  Message archive(zorbel::FourCC("abcd"));
  ASSERT_EQ(g.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), zorbel::FourCC("abcd"));  // left alone
  // The four sections are written even when they hold nothing, while the serial number 0 and the
  // cleared flag leave no field at all.
  EXPECT_EQ(FieldNames(archive), (std::vector<std::string>{"single", "double", "singlevr", "doublevr"}));
  for (const char* name : {"single", "double", "singlevr", "doublevr"}) {
    EXPECT_FALSE(Section(archive, name)()->HasFields()) << name;
    EXPECT_EQ(Section(archive, name)()->What(), 0u) << name;
  }

  // The target is filled beforehand with a serial number, the flag and a mapping, so the checks
  // below prove that reading replaces the old state instead of adding to it.
  CoreGeometry back;
  back.SetSerialNumber(3);
  back.SetProblematic(true);
  ASSERT_EQ(back.PutSingleMapping(kInputLevel, IndexRangeSet()), zorbel::kOK);
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(back.GetSerialNumber(), 0u);
  EXPECT_FALSE(back.IsProblematic());
  EXPECT_EQ(back.GetSingleMappings().GetCount(), 0u);
  EXPECT_EQ(back.CalculateChecksum(), g.CalculateChecksum());
}

TEST(CoreGeometryArchiveTest, FixtureArchiveAndItsRoundTrip) {
  const MessageRef single = Description(0, 10);
  const MessageRef pairValue = Description(-5, 5);
  const CoreGeometryRef g = MakeFixtureGeometry(single, pairValue);
  Message archive;
  ASSERT_EQ(g()->SaveToArchive(archive), zorbel::kOK);
  // The sections come first and in a fixed order, followed by the flag and then the serial number.
  EXPECT_EQ(FieldNames(archive), (std::vector<std::string>{"single", "double", "singlevr", "doublevr", "c_p", "c_sn"}));
  bool p = false;
  ASSERT_EQ(archive.FindBool("c_p", p), zorbel::kOK);
  EXPECT_TRUE(p);
  zorbel::int64 sn = 0;
  ASSERT_EQ(archive.FindInt64("c_sn", sn), zorbel::kOK);
  EXPECT_EQ(sn, 7);

  // "single": the numeric address text; (0, 63) is one int32 word; an empty set one bool, true.
  const MessageRef s = Section(archive, "single");
  // One name per address in table order, with as many numbers as the address has tokens in use:
  // Input is -32758 and Level -32744, and the index 3 makes a third number.
  EXPECT_EQ(FieldNames(*s()), (std::vector<std::string>{"-32758 -32744", "-32757 -32741 3"}));
  EXPECT_EQ(s()->CountFieldItems("-32758 -32744", zorbel::kInt32TypeCode), 1u);
  zorbel::int32 word = 0;
  ASSERT_EQ(s()->FindInt32("-32758 -32744", word), zorbel::kOK);
  // A range is packed with its last index in the high 16 bits and its first in the low 16, so (0,
  // 63) gives 63 * 65536 + 0 = 4128768.
  EXPECT_EQ(word, 63 * 65536);
  bool emptyMarker = false;
  ASSERT_EQ(s()->FindBool("-32757 -32741 3", emptyMarker), zorbel::kOK);
  EXPECT_TRUE(emptyMarker);

  // "double": a pair Message per address, "f0", "t0", "f1", "t1".
  const MessageRef d = Section(archive, "double");
  EXPECT_EQ(FieldNames(*d()), (std::vector<std::string>{"-32758 -32744", "-32758 -32703 2"}));
  // The first "double" entry has two pairs, so its Message needs the numbers 0 and 1; "t1" is the
  // target of the second pair, (6, 7).
  const MessageRef pairs = Section(*d(), "-32758 -32744");
  EXPECT_EQ(FieldNames(*pairs()), (std::vector<std::string>{"f0", "t0", "f1", "t1"}));
  ASSERT_EQ(pairs()->FindInt32("t1", word), zorbel::kOK);
  EXPECT_EQ(word, 7 * 65536 + 6);

  // The value-range Messages are the very ones of the geometry.
  EXPECT_EQ(Section(archive, "singlevr")()->GetFieldTypeCode("-32757 -32741 3"), zorbel::kMessageTypeCode);
  // The pointers are compared, not the contents: saving adds a reference to the Message and makes
  // no copy. A later change to that Message would therefore show in the archive too.
  EXPECT_EQ(Section(*Section(archive, "singlevr")(), "-32757 -32741 3")(), single());
  const MessageRef vrPairs = Section(*Section(archive, "doublevr")(), "-32758 -32744");
  EXPECT_EQ(FieldNames(*vrPairs()), (std::vector<std::string>{"f0", "t0"}));
  EXPECT_EQ(Section(*vrPairs(), "t0")(), pairValue());

  CoreGeometry back;
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(back.GetSerialNumber(), 7u);
  EXPECT_TRUE(back.IsProblematic());
  ASSERT_NE(back.GetSingleMapping(kOutputMute3)(), nullptr);
  EXPECT_TRUE(back.GetSingleMapping(kOutputMute3)()->IsEmpty());  // not a missing mapping
  EXPECT_EQ(*back.GetSingleMapping(kInputLevel)(), Ranges({{0, 63}}));
  // The text counts from one, so (0, 3)->(4, 4) reads "(1-4)->(5)" and (5, 5)->(6, 7) reads
  // "(6)->(7-8)".
  EXPECT_EQ(Str(back.GetDoubleMapping(kInputLevel)()->ToString(true)), "(1-4)->(5) (6)->(7-8)");
  EXPECT_EQ(back.GetSingleValueRangeMappings().FindValue(kOutputMute3)->GetItemPointer(), single());  // shared
  EXPECT_EQ(back.CalculateChecksum(), g()->CalculateChecksum());
  // The checksum ignores order, so it cannot show that the entries kept their places. The full
  // text lists them in table order and does.
  EXPECT_EQ(Str(back.Print(false)), Str(g()->Print(false)));
}

TEST(CoreGeometryArchiveTest, ReaderSkipsWhatItCannotRead) {
  Message archive;
  const MessageRef single = zorbel::GetMessageFromPool(0);
  // Only numeric names are read as addresses; the keyword form that the text output uses is not
  // accepted in an archive.
  ASSERT_EQ(single()->AddInt32("Input Level", 5), zorbel::kOK);          // keyword names: skipped
  // The name is a valid address, so the entry survives, but a string holds no range words and the
  // set comes out empty.
  ASSERT_EQ(single()->AddString("-32758 -32744", "x"), zorbel::kOK);     // readable name, no words
  ASSERT_EQ(single()->AddInt32("5", 0x00030001), zorbel::kOK);           // (5) ...
  // Trailing zeros do not make a different address, so "5 0 0" equals "5". The word 0x00030001
  // stands for (1, 3) and 0x00090009 for (9, 9), and the later one wins.
  ASSERT_EQ(single()->AddInt32("5 0 0", 0x00090009), zorbel::kOK);       // ... the same address again
  ASSERT_EQ(archive.AddMessage("single", single), zorbel::kOK);

  const MessageRef dbl = zorbel::GetMessageFromPool(0);
  const MessageRef gapped = zorbel::GetMessageFromPool(0);  // pairs 0 and 2: reading stops at 1
  for (const char* f : {"f0", "t0", "f2", "t2"}) ASSERT_EQ(gapped()->AddInt32(f, 0x00020002), zorbel::kOK);
  ASSERT_EQ(dbl()->AddMessage("1", gapped), zorbel::kOK);
  const MessageRef otherTo = zorbel::GetMessageFromPool(0);  // a "t" of another type: empty set
  ASSERT_EQ(otherTo()->AddInt32("f0", 0x00010001), zorbel::kOK);
  // Unlike in the value-range section below, a target of the wrong type does not drop the pair
  // here; it is shown as "(2)->(*)".
  ASSERT_EQ(otherTo()->AddString("t0", "x"), zorbel::kOK);
  ASSERT_EQ(dbl()->AddMessage("2", otherTo), zorbel::kOK);
  // A Message without pairs still gives a mapping with an empty table, whereas the int32 under "4"
  // gives no mapping at all.
  ASSERT_EQ(dbl()->AddMessage("3", zorbel::GetMessageFromPool(0)), zorbel::kOK);  // no pairs
  ASSERT_EQ(dbl()->AddInt32("4", 1), zorbel::kOK);                                // not a Message
  ASSERT_EQ(dbl()->AddMessage("Input", zorbel::GetMessageFromPool(0)), zorbel::kOK);
  ASSERT_EQ(archive.AddMessage("double", dbl), zorbel::kOK);

  const MessageRef svr = zorbel::GetMessageFromPool(0);
  ASSERT_EQ(svr()->AddInt32("6", 1), zorbel::kOK);  // not a Message: skipped
  ASSERT_EQ(svr()->AddMessage("7", Description(1, 2)), zorbel::kOK);
  ASSERT_EQ(archive.AddMessage("singlevr", svr), zorbel::kOK);

  const MessageRef dvr = zorbel::GetMessageFromPool(0);
  const MessageRef vrPairs = zorbel::GetMessageFromPool(0);
  ASSERT_EQ(vrPairs()->AddInt32("f0", 0x00010001), zorbel::kOK);
  ASSERT_EQ(vrPairs()->AddInt32("t0", 3), zorbel::kOK);  // not a Message: pair skipped, reading goes on
  ASSERT_EQ(vrPairs()->AddInt32("f1", 0x00020002), zorbel::kOK);
  ASSERT_EQ(vrPairs()->AddMessage("t1", Description(3, 4)), zorbel::kOK);
  ASSERT_EQ(dvr()->AddMessage("8", vrPairs), zorbel::kOK);
  ASSERT_EQ(archive.AddMessage("doublevr", dvr), zorbel::kOK);
  ASSERT_EQ(archive.AddInt32("c_sn", 9), zorbel::kOK);  // not an int64: serial number 0

  CoreGeometry g;
  ASSERT_EQ(g.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(g.GetSerialNumber(), 0u);

  // Two entries remain: the address whose string field gave an empty set, and address 5, which was
  // named twice.
  ASSERT_EQ(g.GetSingleMappings().GetCount(), 2u);
  EXPECT_TRUE(g.GetSingleMapping(kInputLevel)()->IsEmpty());
  EXPECT_EQ(*g.GetSingleMappings().GetLastKey(), CPA(5));
  EXPECT_EQ(*g.GetSingleMapping(CPA(5))(), Ranges({{9, 9}}));  // the last content at the first place

  // Addresses 1, 2 and 3 are left. "4" fell out for its type and "Input" for its name.
  ASSERT_EQ(g.GetDoubleMappings().GetCount(), 3u);
  EXPECT_EQ(Str(g.GetDoubleMapping(CPA(1))()->ToString(true)), "(3)->(3)");
  EXPECT_EQ(Str(g.GetDoubleMapping(CPA(2))()->ToString(true)), "(2)->(*)");
  ASSERT_NE(g.GetDoubleMapping(CPA(3))(), nullptr);
  EXPECT_EQ(g.GetDoubleMapping(CPA(3))()->GetTable().GetCount(), 0u);
  EXPECT_EQ(g.GetDoubleMapping(CPA(4))(), nullptr);

  ASSERT_EQ(g.GetSingleValueRangeMappings().GetCount(), 1u);
  EXPECT_NE(g.GetSingleValueRangeMappings().FindValue(CPA(7)), nullptr);
  ASSERT_EQ(g.GetDoubleValueRangeMappings().GetCount(), 1u);
  // The table belongs to a mapping that g holds, so this reference is good only while g keeps that
  // entry.
  const DoubleValueRangeMapping::Table& vr = (*g.GetDoubleValueRangeMappings().FindValue(CPA(8)))()->GetTable();
  // Pair 0 had no Message as its target and was dropped, so the key of pair 1, the word 0x00020002
  // or (2, 2), is now the first.
  ASSERT_EQ(vr.GetCount(), 1u);
  EXPECT_EQ(*vr.GetFirstKey(), Ranges({{2, 2}}));
}

// ---- Checksum and text -------------------------------------------------------------------------

TEST(CoreGeometryTest, ChecksumIgnoresOrderAndCountsTheFlag) {
  const MessageRef d1 = Description(1, 2), d2 = Description(3, 4);
  // Both geometries get the same content, but b is filled in the opposite order, both in its calls
  // and in the pairs within each double mapping.
  CoreGeometry a, b;
  ASSERT_EQ(a.PutSingleMapping(kInputLevel, Ranges({{0, 1}})), zorbel::kOK);
  ASSERT_EQ(a.PutSingleMapping(kOutputMute3, Ranges({{2, 5}})), zorbel::kOK);
  ASSERT_EQ(a.PutDoubleMapping(kInputLevel, MakeDouble({{Ranges({{1, 1}}), Ranges({{2, 2}})},
                                                        {Ranges({{3, 3}}), Ranges({{4, 4}})}})),
            zorbel::kOK);
  ASSERT_EQ(a.PutDoubleValueRangeMapping(kOutputMute3, MakeDoubleVR({{Ranges({{1, 1}}), d1}, {Ranges({{2, 2}}), d2}})),
            zorbel::kOK);
  ASSERT_EQ(a.PutSingleValueRangeMapping(kInputLevel, d1), zorbel::kOK);
  // The number needs more than 32 bits, although the checksum itself has only 32.
  a.SetSerialNumber(0x1234567890ULL);

  ASSERT_EQ(b.PutSingleValueRangeMapping(kInputLevel, d1), zorbel::kOK);
  ASSERT_EQ(b.PutDoubleValueRangeMapping(kOutputMute3, MakeDoubleVR({{Ranges({{2, 2}}), d2}, {Ranges({{1, 1}}), d1}})),
            zorbel::kOK);
  ASSERT_EQ(b.PutDoubleMapping(kInputLevel, MakeDouble({{Ranges({{3, 3}}), Ranges({{4, 4}})},
                                                        {Ranges({{1, 1}}), Ranges({{2, 2}})}})),
            zorbel::kOK);
  ASSERT_EQ(b.PutSingleMapping(kOutputMute3, Ranges({{2, 5}})), zorbel::kOK);
  ASSERT_EQ(b.PutSingleMapping(kInputLevel, Ranges({{0, 1}})), zorbel::kOK);
  b.SetSerialNumber(0x1234567890ULL);

  EXPECT_EQ(a.CalculateChecksum(), b.CalculateChecksum());
  const uint32 clear = a.CalculateChecksum();
  a.SetProblematic(true);
  // The flag adds exactly 1 to the sum, so two geometries that differ only in it never have equal
  // checksums.
  EXPECT_EQ(a.CalculateChecksum(), clear + 1);
  b.SetSerialNumber(1);
  EXPECT_NE(b.CalculateChecksum(), clear);
  // The flag of a is still set, so the new checksum has to be compared with clear + 1; only the
  // change from (0, 1) to (0, 2) can then make the difference.
  ASSERT_EQ(a.PutSingleMapping(kInputLevel, Ranges({{0, 2}})), zorbel::kOK);
  EXPECT_NE(a.CalculateChecksum(), clear + 1);
}

TEST(CoreGeometryTest, TextForms) {
  const MessageRef single = Description(0, 10);
  const MessageRef pairValue = Description(-5, 5);
  const CoreGeometryRef g = MakeFixtureGeometry(single, pairValue);
  // The Message text is taken from the library at run time, so this test fixes only what the
  // geometry puts around it.
  const std::string singleText = Str(single()->ToString(0xFFFFFFFF, 0));
  const std::string pairText = Str(pairValue()->ToString(0xFFFFFFFF, 0));

  // Ranges and indices are shown one-based, (0, 63) as "1-64" and the key (2, 9) as "(3-10)", but
  // the 3 of "Output Mute 3" is an address token and is shown as it stands.
  EXPECT_EQ(Str(g()->Print(false)),
            "Begin CoreGeometry #7 (PROBLEMATIC!)\n"
            "Single mappings (2):\n"
            "Input Level -> 1-64\n"
            "Output Mute 3 -> *\n"
            "Double mappings (2):\n"
            "Input Level -> (1-4)->(5) (6)->(7-8)\n"
            "Input Delay 2 -> (*)->(2)\n"
            "Single value-range mappings (1):\n"
            "  Output Mute 3 -> " + singleText + "\n"
            "Double value-range mappings (1):\n"
            "  Input Level -> DoubleValueRangeMapping: [((3-10): " + pairText + ")]\n"
            "End CoreGeometry");
  // Brief: no headers, no value-range mappings, no double mapping of a Delay address.
  EXPECT_EQ(Str(g()->Print(true)),
            "Begin CoreGeometry #7 (PROBLEMATIC!)\n"
            "Input Level -> 1-64\n"
            "Output Mute 3 -> *\n"
            "Input Level -> (1-4)->(5) (6)->(7-8)\n"
            "End CoreGeometry");
  // An empty geometry with serial number 0 still prints both frame lines, and without the flag the
  // remark in brackets is absent.
  EXPECT_EQ(Str(CoreGeometry().Print(true)), "Begin CoreGeometry #0\nEnd CoreGeometry");

  // With false an empty set prints as nothing, hence "()", where the calls above with true give a
  // star. The value-range text uses the star without being asked.
  EXPECT_EQ(Str(MakeDouble({{IndexRangeSet(), Ranges({{1, 1}})}})()->ToString(false)), "()->(2)");
  EXPECT_EQ(Str(MakeDoubleVR({{IndexRangeSet(), ConstMessageRef()}})()->ToString()),
            "DoubleValueRangeMapping: [((*): <null>)]");
}

// ---- Type-7 values -----------------------------------------------------------------------------

TEST(CoreGeometryValueTest, ValueByteFormCarriesTheArchive) {
  const CoreGeometryRef g = MakeFixtureGeometry(Description(0, 10), Description(-5, 5));
  ControlPointValue v(g);
  v.SetTimeStamp(11);
  Message archive;
  ASSERT_EQ(g()->SaveToArchive(archive), zorbel::kOK);

  const uint32 size = v.FlattenedSize();
  // One header byte and 12 further bytes come before the archive, so the archive starts at offset
  // 13.
  ASSERT_EQ(size, 1 + 12 + archive.FlattenedSize());
  Bytes b(size);
  ASSERT_EQ(v.Flatten(b.data()), zorbel::kOK);
  EXPECT_EQ(b[0], 0x67);
  Bytes archiveBytes(archive.FlattenedSize());
  archive.Flatten(archiveBytes.data());
  // The geometry's part of the value is byte for byte what the archive Message flattens to by
  // itself, with nothing in between or after it.
  EXPECT_EQ(Bytes(b.begin() + 13, b.end()), archiveBytes);

  ControlPointValue back;
  uint32 used = 0;
  ASSERT_EQ(back.Unflatten(b.data(), size, &used), zorbel::kOK);
  EXPECT_EQ(used, size);
  ASSERT_NE(back.GetCoreGeometry()(), nullptr);
  EXPECT_NE(back.GetCoreGeometry()(), g());  // a geometry of its own: values compare by identity
  EXPECT_FALSE(back == v);
  EXPECT_EQ(back.GetCoreGeometry()()->CalculateChecksum(), g()->CalculateChecksum());
  // Hash and checksum depend on content while equality depends on the object, so two values may
  // agree in both and still compare unequal.
  EXPECT_EQ(back.HashCode(), v.HashCode());
  EXPECT_EQ(back.CalculateChecksum(), v.CalculateChecksum());
  // The flag of ToString is the reverse of the one Print takes: by default the value shows the
  // brief geometry text, and with true the full one.
  EXPECT_EQ(Str(back.ToString()), "value(C)=" + Str(g()->Print(true)) + " (ts=11 clp=-1 subcue=-1)");
  EXPECT_EQ(Str(back.ToString(true)), "value(C)=" + Str(g()->Print(false)) + " (ts=11 clp=-1 subcue=-1)");
}

TEST(CoreGeometryValueTest, AGeometryThatCannotBeArchivedFailsTheFlatten) {
  // A null description inside a double value-range mapping cannot be added to an archive.
  CoreGeometryRef g(new CoreGeometry);
  ASSERT_EQ(g()->PutDoubleValueRangeMapping(kInputLevel, MakeDoubleVR({{Ranges({{1, 1}}), ConstMessageRef()}})),
            zorbel::kOK);
  Message archive;
  // The error from adding the null Message is passed on to the caller, who must not use the
  // archive in that case.
  EXPECT_EQ(g()->SaveToArchive(archive), zorbel::kBadArgument);

  const ControlPointValue v(g);
  ASSERT_EQ(v.FlattenedSize(), 1u);  // the header alone, and the flatten says it failed
  Bytes b(1);
  // The size alone does not reveal the failure, since one byte is also a complete value. A caller
  // has to check the status that Flatten returns.
  EXPECT_TRUE(v.Flatten(b.data()).IsError());
  EXPECT_EQ(b[0], 0x37);  // the null-reference bit: a reader takes it as no geometry
  ControlPointValue back;
  ASSERT_EQ(back.Unflatten(b.data(), 1), zorbel::kOK);
  EXPECT_EQ(back.GetCoreGeometry()(), nullptr);
}

TEST(CoreGeometryValueTest, GeometryAndTimeBaseValuesRoundTripInsideAValueList) {
  // Equal neighbours become repeat bytes; a repeat copies the value just read, so both copies of
  // the geometry share the one geometry that was read, and the interned time base comes back as
  // the very object that was written.
  const CoreGeometryRef g = MakeFixtureGeometry(Description(0, 10), Description(-5, 5));
  TrajectoryPlaybackTimeBase tb;
  tb.SetPlayback(1000, 1.5f, 8000, 0);
  const ConstTrajectoryPlaybackTimeBaseRef shared = GetTrajectoryPlaybackTimeBaseFromPool(tb);
  ASSERT_NE(shared(), nullptr);

  ListValueSet set;
  ControlPointValue timedGeometry(g);
  timedGeometry.SetTimeStamp(42);
  // The order is chosen for the repeat logic: two equal pairs of neighbours, then a float that
  // separates them from the last value, which holds the same geometry g but no time stamp.
  for (const ControlPointValue& v : {timedGeometry, timedGeometry, ControlPointValue(shared),
                                     ControlPointValue(shared), ControlPointValue(0.25f), ControlPointValue(g)}) {
    ASSERT_EQ(set.GetValueList().AddTail(v), zorbel::kOK);
  }
  Bytes b(set.FlattenedSize());
  ASSERT_EQ(set.FlattenWithStatus(b.data()), zorbel::kOK);

  ListValueSet back;
  ASSERT_EQ(back.Unflatten(b.data(), uint32(b.size())), zorbel::kOK);
  const zorbel::Queue<ControlPointValue>& list = back.GetValueList();
  ASSERT_EQ(list.GetNumItems(), 6u);

  const CoreGeometry* first = list[0].GetCoreGeometry()();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, g());
  EXPECT_EQ(first->CalculateChecksum(), g()->CalculateChecksum());
  // The second value came from a repeat byte, so it has the same geometry pointer as the first,
  // and its time stamp was copied along with it.
  EXPECT_EQ(list[1].GetCoreGeometry()(), first);
  EXPECT_EQ(list[0].GetTimeStamp(), 42);
  EXPECT_EQ(list[1].GetTimeStamp(), 42);
  EXPECT_EQ(list[0].CalculateChecksum(), timedGeometry.CalculateChecksum());

  EXPECT_EQ(list[2].GetTrajectoryPlaybackTimeBase()(), shared());
  EXPECT_EQ(list[3].GetTrajectoryPlaybackTimeBase()(), shared());
  EXPECT_TRUE(list[4] == ControlPointValue(0.25f));
  // The untimed geometry after other values is written in full again: a geometry of its own.
  ASSERT_NE(list[5].GetCoreGeometry()(), nullptr);
  EXPECT_NE(list[5].GetCoreGeometry()(), first);
  EXPECT_EQ(list[5].GetCoreGeometry()()->CalculateChecksum(), g()->CalculateChecksum());

  // Written again, the list read back gives the same bytes.
  Bytes again(back.FlattenedSize());
  ASSERT_EQ(back.FlattenWithStatus(again.data()), zorbel::kOK);
  // Equal neighbours are found by identity for geometries, so the same bytes can only come out if
  // the reader kept the first two sharing one object.
  EXPECT_EQ(again, b);
}

}  // namespace
