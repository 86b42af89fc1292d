// Requests built from sets, and replies turned back into pooled sets and address/value pairs.
#include <gtest/gtest.h>

#include <string>

#include "../controlpoints/SetTestSupport.h"
#include "../controlpoints/ValueSetTestSupport.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "util/GatewayMessageFunctions.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::FourCC;
using zorbel::uint32;

namespace {

// Checks the way from address and value sets to a request message and back. The sets are archived
// as sub-messages "a" and "v" beside an optional "flags" field; the readers rebuild sets from
// those fields, and the pairing step walks both sets side by side to fill a table. Tests therefore
// compare the archived bytes as well as the pairs that come out at the end. A reader that finds
// nothing usable gives a null reference, which has to be tested before use.
const ControlPointAddress kX(CPK_Input, CPK_Level, 1);
const ControlPointAddress kY(CPK_Input, CPK_Level, 2);
const ControlPointAddress kZ(CPK_Output, CPK_Mute, 3);

// Its iteration order matters here: the sets walk it, and the expected pairs are listed in the
// order of first insertion.
typedef zorbel::Hashtable<ControlPointAddress, ControlPointValue> PairTable;

// Keeps the message's field order, so the comparisons also fix the order in which fields were
// added.
std::vector<std::string> FieldNames(const zorbel::Message& m) {
  std::vector<std::string> out;
  for (zorbel::MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++)
    out.push_back(it.GetFieldName().GetChars());
  return out;
}

// A vector lets two tables be compared entry by entry, order included.
std::vector<std::pair<ControlPointAddress, CPV>> Pairs(const PairTable& t) {
  std::vector<std::pair<ControlPointAddress, CPV>> out;
  for (auto it = t.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) out.push_back({it.GetKey(), it.GetValue()});
  return out;
}

}  // namespace

TEST(GatewayMessageTest, RequestFromPendingWrites) {
  PairTable pending;
  ASSERT_EQ(pending.Put(kX, CPV(0.5f)), zorbel::kOK);
  // The same value as for kX, directly after it. In the expected bytes further down, 0x80 stands
  // between the two flattened values where a second flattened 0.5 would otherwise be.
  ASSERT_EQ(pending.Put(kY, CPV(0.5f)), zorbel::kOK);
  ASSERT_EQ(pending.Put(kZ, CPV(true)), zorbel::kOK);
  // Both sets are views of the same table, one over its keys and one over its values, so the nth
  // address and the nth value belong to the same entry.
  const TableAddressSet<ControlPointValue> addresses(&pending);
  const TableValueSet<ControlPointAddress> values(&pending);

  zorbel::MessageRef msg = CreateGatewayMessage(FourCC("qnt4"), &addresses, &values, 0);
  ASSERT_NE(msg(), nullptr);
  EXPECT_EQ(msg()->What(), FourCC("qnt4"));
  EXPECT_EQ(FieldNames(*msg()), std::vector<std::string>({"a", "v"}));  // no "flags" for 0

  zorbel::MessageRef a, v;
  ASSERT_EQ(msg()->FindMessage("a", a), zorbel::kOK);
  ASSERT_EQ(msg()->FindMessage("v", v), zorbel::kOK);
  // The sub-message's code names the kind of set, and the readers choose the class to rebuild from
  // it.
  EXPECT_EQ(a()->What(), FourCC("csi3"));
  EXPECT_EQ(FieldNames(*a()), std::vector<std::string>({"cpas"}));
  // A table-backed address set archives to the same bytes as a list of its keys.
  EXPECT_EQ(settest::FieldBytes(*a(), "cpas"), settest::ListForm({kX, kY, kZ}));
  EXPECT_EQ(v()->What(), FourCC("cvi1"));
  EXPECT_EQ(FieldNames(*v()), std::vector<std::string>({"cpvs"}));
  EXPECT_EQ(settest::FieldBytes(*v(), "cpvs"),
            Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(3), Flat(CPV(0.5f)), 0x80, Flat(CPV(true))}));

  // The receiver pairs them back entry by entry.
  ControlPointAddressSetRef backA = GetAddressSetFromMessage(*msg());
  ControlPointValueSetRef backV = GetValueSetFromMessage(*msg());
  ASSERT_NE(backA(), nullptr);
  ASSERT_NE(backV(), nullptr);
  PairTable received;
  // The limit is the largest 32-bit number, so in practice the sets alone decide where the pairing
  // ends.
  ASSERT_EQ(PutAddressesAndValues(*backA(), *backV(), received, 0xFFFFFFFF), zorbel::kOK);
  EXPECT_EQ(Pairs(received), Pairs(pending));
}

TEST(GatewayMessageTest, FlagsAndMissingSets) {
  zorbel::MessageRef bare = CreateGatewayMessage(FourCC("qnt1"), nullptr, nullptr, 0);
  ASSERT_NE(bare(), nullptr);
  EXPECT_EQ(bare()->What(), FourCC("qnt1"));
  // Null sets add no empty "a" or "v", and zero flags add no field either.
  EXPECT_FALSE(bare()->HasFields());

  // The top bit makes the stored int32 negative; the cast back to unsigned below must restore the
  // same bits.
  zorbel::MessageRef flagged = CreateGatewayMessage(FourCC("qnt2"), nullptr, nullptr, 0x80000000u);
  ASSERT_NE(flagged(), nullptr);
  EXPECT_EQ(FieldNames(*flagged()), std::vector<std::string>({"flags"}));
  zorbel::int32 flags = 0;
  ASSERT_EQ(flagged()->FindInt32("flags", flags), zorbel::kOK);
  EXPECT_EQ(uint32(flags), 0x80000000u);

  // A set that cannot archive itself fails the whole request.
  class Unarchivable : public ListAddressSet {
   public:
    zorbel::status_t SaveToArchive(zorbel::Message&) const override { return zorbel::kError; }
  } broken;
  // The whole request is given up with a null reference, rather than sent out without its "a".
  EXPECT_EQ(CreateGatewayMessage(FourCC("qnt1"), &broken, nullptr, 0)(), nullptr);
}

TEST(GatewayMessageTest, SingleSetsRoundTrip) {
  const SingleAddressSet address(kY);
  const SingleValueSet value(CPV(int32_t(9)));
  zorbel::MessageRef msg = CreateGatewayMessage(FourCC("qnt4"), &address, &value, 3);
  ASSERT_NE(msg(), nullptr);
  // The order is fixed: addresses, values, then flags, which appear here because they are 3.
  EXPECT_EQ(FieldNames(*msg()), std::vector<std::string>({"a", "v", "flags"}));
  zorbel::MessageRef a, v;
  ASSERT_EQ(msg()->FindMessage("a", a), zorbel::kOK);
  ASSERT_EQ(msg()->FindMessage("v", v), zorbel::kOK);
  // Single sets have codes of their own, csi6 and cvi4, unlike the csi3 and cvi1 of the
  // table-backed sets.
  EXPECT_EQ(a()->What(), FourCC("csi6"));
  EXPECT_EQ(v()->What(), FourCC("cvi4"));

  ControlPointAddressSetRef backA = GetAddressSetFromMessage(*msg());
  ControlPointValueSetRef backV = GetValueSetFromMessage(*msg());
  ASSERT_NE(backA(), nullptr);
  ASSERT_NE(backV(), nullptr);
  EXPECT_NE(backA()->GetManager(), nullptr);  // pooled
  EXPECT_NE(backV()->GetManager(), nullptr);
  EXPECT_EQ(settest::Walk(*backA()), std::vector<ControlPointAddress>({kY}));
  EXPECT_EQ(Take(*backV(), 1), std::vector<CPV>({CPV(int32_t(9))}));
  // The checksum must survive the round trip, so that a received set can be compared with the one
  // sent.
  EXPECT_EQ(backV()->CalculateChecksum(), value.CalculateChecksum());
}

TEST(GatewayMessageTest, ReadersGiveNullForMissingOrUnknownSets) {
  const SingleAddressSet address(kX);
  zorbel::MessageRef msg = CreateGatewayMessage(FourCC("qnr1"), &address, nullptr, 0);
  ASSERT_NE(msg(), nullptr);
  // Both extra arguments are optional: the item's position within the field, 0 by default, and the
  // field's name, "a" for addresses.
  EXPECT_NE(GetAddressSetFromMessage(*msg())(), nullptr);
  EXPECT_EQ(GetAddressSetFromMessage(*msg(), 1)(), nullptr);         // no second item
  EXPECT_EQ(GetValueSetFromMessage(*msg())(), nullptr);              // no "v"
  EXPECT_EQ(GetAddressSetFromMessage(*msg(), 0, "v")(), nullptr);    // no such field
  EXPECT_NE(GetAddressSetFromMessage(*msg(), 0, "a")(), nullptr);

  zorbel::Message wrongKind(FourCC("qnr1"));
  // The field has the right name but holds a number instead of a message, which must read as
  // missing.
  ASSERT_EQ(wrongKind.AddInt32("a", 4), zorbel::kOK);
  EXPECT_EQ(GetAddressSetFromMessage(wrongKind)(), nullptr);

  zorbel::Message unknown(FourCC("qnr1"));
  ASSERT_EQ(unknown.AddMessage("a", zorbel::GetMessageFromPool(FourCC("zzzz"))), zorbel::kOK);
  // Starts after the earlier failures, so the single line expected below belongs to the unknown
  // code alone.
  settest::ScopedLogCapture log;
  EXPECT_EQ(GetAddressSetFromMessage(unknown)(), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text,
            "GetControlPointAddressSet():  Unknown type code " + std::to_string(FourCC("zzzz")) + "\n");
}

TEST(GatewayMessageTest, PairingFollowsTheValueWalk) {
  // Paired with the values 1 to 4, kX is first given 1.0 and finally 4.0, while kY and kZ take 2.0
  // and 3.0.
  const ListAddressSet three(kX, kY, kZ, kX);  // kX again at the end
  ListAddressSet xyz(kX, kY);
  ASSERT_EQ(xyz.GetAddressList().AddTail(kZ), zorbel::kOK);

  ListValueSet twoThenNone(CPV(1.0f));
  ASSERT_EQ(twoThenNone.GetValueList().AddTail(CPV(2.0f)), zorbel::kOK);
  // The reported size bounds the walk: 2 ends it after the second value, so a third address gets
  // no pair.
  twoThenNone.SetReportedSize(2);
  ListValueSet twoRepeating(twoThenNone);
  // With -1 the walk has no end and the last value is given again and again, so kZ also gets 2.0.
  twoRepeating.SetReportedSize(-1);
  // Copied after the size was set to -1, so this set repeats its last value too; its four values
  // are enough for the four addresses, so no repeat is needed.
  ListValueSet four(twoRepeating);
  ASSERT_EQ(four.GetValueList().AddTail(CPV(3.0f)), zorbel::kOK);
  ASSERT_EQ(four.GetValueList().AddTail(CPV(4.0f)), zorbel::kOK);

  struct Case {
    const char* name;
    // References to the sets above, which must outlive the case table.
    const IControlPointAddressSet& addresses;
    const IControlPointValueSet& values;
    uint32 maxPairs;
    std::vector<std::pair<ControlPointAddress, CPV>> expected;
  };
  const Case cases[] = {
      {"values run out", xyz, twoThenNone, 0xFFFFFFFF, {{kX, CPV(1.0f)}, {kY, CPV(2.0f)}}},
      {"last value repeats", xyz, twoRepeating, 0xFFFFFFFF, {{kX, CPV(1.0f)}, {kY, CPV(2.0f)}, {kZ, CPV(2.0f)}}},
      {"first pair only", xyz, twoRepeating, 1, {{kX, CPV(1.0f)}}},
      {"nothing", xyz, twoRepeating, 0, {}},
      // A repeated address keeps its first place and takes its later value.
      {"repeated address", three, four, 0xFFFFFFFF, {{kX, CPV(4.0f)}, {kY, CPV(2.0f)}, {kZ, CPV(3.0f)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairTable table;
    // Running out of values, or a limit of 0, is a normal end and still gives kOK.
    EXPECT_EQ(PutAddressesAndValues(c.addresses, c.values, table, c.maxPairs), zorbel::kOK);
    EXPECT_EQ(Pairs(table), c.expected);
  }
}
