// The value-set factory: pools per kind, unknown codes, failed restores; and the value-set payload
// of control point values, which is read back through it.
#include <gtest/gtest.h>

#include <string>

#include "ValueSetTestSupport.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/FilterValueSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/MultiValueSet.h"
#include "controlpoints/sets/NegateValueSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/sets/TableValueSet.h"

using namespace orvacommon;
using namespace valuetest;
using zorbel::FourCC;
using zorbel::uint32;

namespace {

// The factory is one shared instance for the whole process and keeps its pools between tests. Pool
// counts are therefore compared with an earlier reading and not with fixed numbers, which would
// depend on the tests run before.
ControlPointValueSetFactory& Factory() { return ControlPointValueSetFactory::GetInstance(); }

// Builds an archive from handmade bytes, so that content no set would write can be offered for
// restoring. It uses EXPECT because the ASSERT macros return without a value and so don't compile
// in a function that returns one.
zorbel::Message ArchiveWithBytes(uint32 what, const Bytes& bytes) {
  zorbel::Message m(what);
  EXPECT_EQ(m.AddData("cpvs", zorbel::kRawDataTypeCode, bytes.data(), uint32(bytes.size())), zorbel::kOK);
  return m;
}

// Counts matching lines, not matches: a line that contains the text twice adds one.
size_t CountLines(const settest::ScopedLogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const auto& line : log.Lines())
    if (line.text.find(text) != std::string::npos) n++;
  return n;
}

}  // namespace

TEST(ControlPointValueSetFactoryTest, RestoresListSetsFromOnePool) {
  ListValueSet sent(CPV(1.0f));
  ASSERT_EQ(sent.GetValueList().AddTail(CPV("two")), zorbel::kOK);
  sent.SetRepeatIndex(0);
  zorbel::Message archive;
  ASSERT_EQ(sent.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.What(), ListValueSet::kTypeCode);

  ControlPointValueSetRef first = Factory().GetControlPointValueSet(archive);
  ASSERT_NE(first(), nullptr);
  // Read after the first restore, since that call may itself have created the pool.
  const uint32 pools = Factory().GetNumPools();
  ControlPointValueSetRef second = Factory().GetControlPointValueSet(archive);
  ASSERT_NE(second(), nullptr);
  EXPECT_EQ(Factory().GetNumPools(), pools);  // the 'cvi1' pool is reused
  // Both sets report the same manager, so they come from one pool, which the unchanged count alone
  // wouldn't prove.
  EXPECT_EQ(first()->GetManager(), second()->GetManager());

  // The factory returns a reference to the base type; the cast checks that the concrete kind
  // matches the code and gives access to the list's own members.
  const ListValueSet* back = dynamic_cast<const ListValueSet*>(first());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ToVector(back->GetValueList()), ToVector(sent.GetValueList()));
  EXPECT_EQ(back->GetRepeatIndex(), 0);
  EXPECT_EQ(back->CalculateChecksum(), sent.CalculateChecksum());
}

TEST(ControlPointValueSetFactoryTest, BlankAndRefusedArchives) {
  // No "cpvs": an empty list with -1, -1.
  ControlPointValueSetRef blank = Factory().GetControlPointValueSet(zorbel::Message(ListValueSet::kTypeCode));
  const ListValueSet* list = dynamic_cast<const ListValueSet*>(blank());
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->GetValueList().IsEmpty());
  EXPECT_EQ(list->GetRepeatIndex(), -1);
  EXPECT_EQ(list->GetReportedSize(), -1);

  // The type-code entry: a single set holding an unset value.
  ControlPointValueSetRef single = Factory().GetControlPointValueSet(SingleValueSet::kTypeCode);
  const SingleValueSet* s = dynamic_cast<const SingleValueSet*>(single());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetValue().GetType(), CPV_TYPE_UNSET);

  // A value list that starts with a repeat byte: the restore fails and the set goes back.
  EXPECT_EQ(Factory().GetControlPointValueSet(ArchiveWithBytes(ListValueSet::kTypeCode, Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(2), 0x80})))(), nullptr);
  // A table value set cannot be restored, though its pool is made.
  EXPECT_EQ(Factory().GetControlPointValueSet(zorbel::Message(FourCC("cvi2")))(), nullptr);
}

TEST(ControlPointValueSetFactoryTest, UnknownCodesAreLoggedEveryTime) {
  // None of these codes belongs to a value set the factory can make; 0 is included as the code of
  // a message that was never given one.
  const uint32 codes[] = {FourCC("cvi7"), FourCC("csi1"), 0};
  for (uint32 code : codes) {
    SCOPED_TRACE(code);
    // A new capture for each code, so the count below covers just the two calls of this round.
    settest::ScopedLogCapture log;
    const uint32 pools = Factory().GetNumPools();
    EXPECT_EQ(Factory().GetControlPointValueSet(zorbel::Message(code))(), nullptr);
    EXPECT_EQ(Factory().GetControlPointValueSet(code)(), nullptr);
    // One line from each of the two entry points, which also shows that a repeated code isn't
    // silenced. The newline at the end keeps code 0 from matching a longer number that starts with
    // 0.
    EXPECT_EQ(CountLines(log, "GetControlPointValueSet():  Unknown type code " + std::to_string(code) + "\n"), 2u);
    EXPECT_EQ(Factory().GetNumPools(), pools);
  }
}

TEST(ControlPointValueSetFactoryTest, EveryRestorableKindRoundTrips) {
  // The sets are built through plain pointers so that they can be filled, and the references in
  // the case table take them over. A return before that point would leak them, hence EXPECT and
  // not ASSERT in between.
  ListValueSet* list = new ListValueSet(CPV(1.0f));
  EXPECT_EQ(list->GetValueList().AddTail(CPV("two")), zorbel::kOK);
  list->SetRepeatIndex(0);
  list->SetReportedSize(3);
  MultiValueSet* multi = new MultiValueSet();
  EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointValueSetRef(new ListValueSet(CPV(int32_t(4))))), zorbel::kOK);
  EXPECT_EQ(multi->GetSubsets().AddTail(ConstControlPointValueSetRef(new SingleValueSet(CPV(true)))), zorbel::kOK);
  // Holds the same value twice in a row, then one of another type, so a restore that merged equal
  // neighbours or forced one type would show.
  ListValueSet* filtered = new ListValueSet(CPV(2.5f));
  EXPECT_EQ(filtered->GetValueList().AddTail(CPV(2.5f)), zorbel::kOK);
  EXPECT_EQ(filtered->GetValueList().AddTail(CPV(int32_t(-1))), zorbel::kOK);
  struct Case {
    uint32 code;
    ControlPointValueSetRef set;
  };
  const Case cases[] = {
      {ListValueSet::kTypeCode, ControlPointValueSetRef(list)},
      {MultiValueSet::kTypeCode, ControlPointValueSetRef(multi)},
      {SingleValueSet::kTypeCode, ControlPointValueSetRef(new SingleValueSet(CPV(zorbel::Point(1.0f, -2.0f))))},
      {FilterValueSet::kTypeCode,
       ControlPointValueSetRef(new FilterValueSet(ConstControlPointAddressSetRef(), ConstControlPointValueSetRef(filtered)))},
      {NegateValueSet::kTypeCode, ControlPointValueSetRef(new NegateValueSet(ConstControlPointValueSetRef(new ListValueSet(CPV(int32_t(7))))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set()->GetTypeName());
    zorbel::Message archive;
    ASSERT_EQ(c.set()->SaveToArchive(archive), zorbel::kOK);
    EXPECT_EQ(archive.What(), c.code);
    ControlPointValueSetRef back = Factory().GetControlPointValueSet(archive);
    ASSERT_NE(back(), nullptr);
    EXPECT_EQ(back()->TypeCode(), c.code);
    EXPECT_STREQ(back()->GetTypeName(), c.set()->GetTypeName());
    EXPECT_EQ(back()->CalculateChecksum(), c.set()->CalculateChecksum());
    uint32 sent = 0, restored = 0;
    ASSERT_EQ(c.set()->GetSize(sent), zorbel::kOK);
    ASSERT_EQ(back()->GetSize(restored), zorbel::kOK);
    EXPECT_EQ(restored, sent);
    // Asks for two values more than the size, so the comparison also covers how each set behaves
    // at its end.
    EXPECT_EQ(Take(*back(), sent + 2), Take(*c.set(), sent + 2));
    zorbel::Message again;
    ASSERT_EQ(back()->SaveToArchive(again), zorbel::kOK);
    // Saving the restored set must give the same bytes again. This catches differences that the
    // values taken above don't reveal, such as in fields that are stored but not iterated.
    EXPECT_EQ(settest::FieldBytes(again, "cpvs"), settest::FieldBytes(archive, "cpvs"));
  }
}

TEST(ValueSetPayloadTest, RoundTripsAsListValueSet) {
  ControlPointValueSetRef inner(new ListValueSet(CPV(int32_t(4))));
  // The size is set before the value is flattened, so it becomes part of the payload. One stored
  // value with a reported size of 3 then yields 4, 4, 4, and the later request for ten values
  // stops after three.
  static_cast<ListValueSet*>(inner())->SetReportedSize(3);
  const CPV v = Timed(CPV(inner), 12);
  const Bytes b = Flat(v);
  CPV back;
  uint32 used = 0;
  ASSERT_EQ(back.Unflatten(b.data(), uint32(b.size()), &used), zorbel::kOK);
  // The payload must be used up exactly; a smaller count would make a reader of several values in
  // a row start the next one in the wrong place.
  EXPECT_EQ(used, b.size());
  EXPECT_EQ(back.GetTimeStamp(), 12);
  const ListValueSet* set = dynamic_cast<const ListValueSet*>(back.GetValueSet()());
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->GetManager(), nullptr);  // from the factory's pool
  EXPECT_EQ(Take(*set, 10), std::vector<CPV>({CPV(int32_t(4)), CPV(int32_t(4)), CPV(int32_t(4))}));
  EXPECT_EQ(set->CalculateChecksum(), inner()->CalculateChecksum());
}

TEST(ValueSetPayloadTest, NestingIsCapped) {
  // A value holding a set holding a value ... depth levels of value sets.
  auto nested = [](uint32 depth) {
    CPV v(1.0f);
    // Each pass wraps the previous value in a new list set, so depth 1 is a set holding 1.0 and
    // depth 2 a set holding such a set. Depth 0 would be the plain float.
    for (uint32 i = 0; i < depth; i++) v = CPV(ControlPointValueSetRef(new ListValueSet(v)));
    return v;
  };
  struct Case {
    uint32 depth;
    zorbel::status_t expected;
  };
  // The cap is inclusive: the maximum depth can still be read, and one level more fails the whole
  // value.
  const Case cases[] = {{1, zorbel::kOK}, {kMaxValueSetNestingDepth, zorbel::kOK},
                        {kMaxValueSetNestingDepth + 1, zorbel::kError}, {50, zorbel::kError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const Bytes b = Flat(nested(c.depth));
    CPV back;
    EXPECT_EQ(back.Unflatten(b.data(), uint32(b.size())), c.expected);
    if (c.expected.IsOK()) {
      uint32 depth = 0;
      // Follows the sets inward until a value isn't a set, counting one per step. The pointer
      // refers to values owned by the sets inside back, so back must stay unchanged during the
      // walk.
      for (const CPV* v = &back; v->GetType() == CPV_TYPE_VALUE_SET; depth++) {
        const ListValueSet* set = dynamic_cast<const ListValueSet*>(v->GetValueSet()());
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->GetValueList().GetNumItems(), 1u);
        v = &set->GetValueList()[0];
      }
      EXPECT_EQ(depth, c.depth);
    }
    EXPECT_EQ(GetValueSetReadingDepth().GetCount(), 0u);  // every level was left again
  }
}

TEST(ValueSetPayloadTest, BrokenInnerListIsError) {
  // Payload: length, then a list value set whose value list begins with a repeat byte. The set
  // itself answers "Bad Data"; the value answers "Error", as for every payload it cannot read.
  const Bytes inner = Cat({LE32(0xFFFFFFFF), LE32(0xFFFFFFFF), LE32(2), 0x80});
  // The length in front is that of the inner bytes, three 4-byte numbers and one single byte, so
  // 13. It is correct on purpose: the failure has to come from the list inside and not from a
  // payload cut short.
  const Bytes b = Cat({0x2A, LE32(uint32(inner.size())), inner});
  CPV back(int32_t(42));
  // Starts at a value that can't be right, so the check for 0 shows that the count is also written
  // when reading fails.
  uint32 used = 999;
  EXPECT_EQ(back.Unflatten(b.data(), uint32(b.size()), &used), zorbel::kError);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(back.GetInt32(), 42);  // the old payload stays
}
