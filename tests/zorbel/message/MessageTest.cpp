// The in-memory Message: statuses of its operations, inline items and arrays, sharing rules,
// field iteration and pooling.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageDataArrayPools.h"
#include "message/StringDataArray.h"
#include "support/CountingAllocator.h"

namespace zorbel {

// Statuses print as their texts in failure reports.
static void PrintTo(const status_t& status, std::ostream* os) { *os << status.GetText(); }

namespace {

using zorbel_message_imp::MessageField;

// Counts the objects of a pool now held by callers: the nodes of its slabs less the spare ones. A
// slab gained or dropped moves both terms by the same amount, so the difference stays fit for
// comparing before and after, which PoolRoundTripLeavesNothingAlive relies on.
template <class T>
uint32 InUse(const ObjectPool<T>& pool) {
  return pool.GetNumSlabs() * ObjectPool<T>::kNodesPerSlab - pool.GetNumSpareObjects();
}

// The names, type codes and item counts of a Message's fields, in order.
std::vector<std::string> Shape(const Message& m) {
  // Each entry reads name:code:count with the code in decimal, so two Messages with the same shape
  // may still hold different item values. A test that must notice a changed value has to read the
  // item itself.
  std::vector<std::string> shape;
  for (MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++) {
    shape.push_back(std::string(it.GetFieldName().GetChars()) + ":" + std::to_string(it.GetField().TypeCode()) +
                    ":" + std::to_string(it.GetField().GetNumItems()));
  }
  return shape;
}

// The filter goes straight to the iterator; the default kAnyTypeCode lets every field through, and
// a code that no field has gives an empty vector.
std::vector<std::string> Names(const Message& m, uint32 typeCode = kAnyTypeCode) {
  std::vector<std::string> names;
  for (MessageFieldIterator it = m.GetFieldIterator(typeCode); it.HasData(); it++)
    names.push_back(it.GetFieldName().GetChars());
  return names;
}

// Reads upward from index 0 until FindInt32 stops returning OK. A missing name, a field of another
// type and a field without items therefore all give an empty vector, and the loop ends only
// because a read past the last item fails.
std::vector<int32> Int32s(const Message& m, const char* name) {
  std::vector<int32> v;
  int32 x;
  for (uint32 i = 0; m.FindInt32(name, i, x).IsOK(); i++) v.push_back(x);
  return v;
}

// A flattenable object that claims a given type code.
class Claimer : public FlatCountable {
 public:
  // The code is free to choose, so a test can offer an object that claims to be a point or a
  // Message without being one and see whether the Message takes it.
  explicit Claimer(uint32 code = FourCC("clam")) : mCode(code) {}
  bool IsFixedSize() const override { return true; }
  uint32 TypeCode() const override { return mCode; }
  // Zero bytes agrees with a Flatten that writes nothing; if one changes, the other must follow,
  // since the size tells callers how much room to give.
  uint32 FlattenedSize() const override { return 0; }
  void Flatten(uint8*) const override {}
  status_t Unflatten(const uint8*, uint32) override { return kOK; }
  uint32 mCode;
};

// A fixture Message with one field of each shape the operations distinguish.
MessageRef MakeFixture() {
  MessageRef m = GetMessageFromPool(FourCC("fixt"));
  // These checks are EXPECT and not ASSERT because ASSERT returns without a value, which does not
  // compile in a function that returns a MessageRef.
  EXPECT_EQ(m()->AddInt32("i", 1), kOK);              // one inline item
  EXPECT_EQ(m()->AddInt32("ii", 1), kOK);             // an array of two
  EXPECT_EQ(m()->AddInt32("ii", 2), kOK);
  EXPECT_EQ(m()->AddInt64("l", 7), kOK);
  EXPECT_EQ(m()->AddString("s", "x"), kOK);
  EXPECT_EQ(m()->AddString("ss", "x"), kOK);
  EXPECT_EQ(m()->AddString("ss", "y"), kOK);
  EXPECT_EQ(m()->AddMessage("m", GetMessageFromPool(5)), kOK);
  // The inner GetMessageFromPool() yields a temporary reference whose raw pointer is wrapped in a
  // new reference. The temporary lives to the end of the full expression, so the object is already
  // held by the tag when the temporary lets go.
  EXPECT_EQ(m()->AddTag("t", RefCountableRef(GetMessageFromPool()())), kOK);
  // The byte count is what asks for two items here: with null data, 2 * sizeof(MessageRef) makes
  // index 0 a new Message and index 1 a null reference, which the case "message find of a null
  // item" reads.
  EXPECT_EQ(m()->AddData("mm", kMessageTypeCode, nullptr, 2 * sizeof(MessageRef)), kOK);  // fresh, then null
  EXPECT_EQ(m()->AddData("any", kAnyTypeCode, "abc", 3), kOK);
  // GetOrCreateField makes the field without adding an item, a state that AddInt32 cannot leave
  // behind. It still counts as a field, which gives the fixture ten fields, three of them int32
  // ("i", "ii" and "e").
  EXPECT_NE(m()->GetOrCreateField("e", kInt32TypeCode), nullptr);  // an empty field
  return m;
}

// Runs one operation per case on a newly built fixture and checks both its status and whether the
// fields changed. Cases cannot affect one another, so rows may be added or reordered freely, but
// changing MakeFixture can change what many rows expect.
TEST(MessageTest, StatusOfOperations) {
  // This value and the out variables below are captured by reference in the case lambdas, so they
  // have to be declared before the table and outlive the loop that runs it.
  const int32 i32 = 3;
  int32 out32 = 0;
  String outStr;
  const String* outStrPtr = nullptr;
  const void* data = nullptr;
  MessageRef outMsg;
  RefCountableRef outTag;
  FlatCountableRef outFlat;
  ByteBufferRef outBuf;
  Message other;
  // The status for an index past the end depends on how the items are stored. For int32, index 1
  // of the inline "i" gives kBadArgument while index 2 of the array "ii" gives kDataNotFound; for
  // strings both give kDataNotFound. Replacing or removing past the end gives kBadArgument for
  // inline items and arrays alike.
  struct Case {
    const char* what;
    // std::function lets lambdas with and without captures share one table.
    std::function<status_t(Message&)> op;
    status_t expected;
    bool changes;  // whether the Message's shape changes
  } cases[] = {
      {"add of another type", [](Message& m) { return m.AddFloat("i", 2.0f); }, kTypeMismatch, false},
      {"add to an array", [](Message& m) { return m.AddInt32("ii", 3); }, kOK, true},
      {"fixed find past an inline item", [&](Message& m) { return m.FindInt32("i", 1, out32); }, kBadArgument, false},
      {"fixed find past an array", [&](Message& m) { return m.FindInt32("ii", 2, out32); }, kDataNotFound, false},
      {"fixed find of a missing name", [&](Message& m) { return m.FindInt32("no", 0, out32); }, kDataNotFound, false},
      {"fixed find of another type", [&](Message& m) { return m.FindInt32("s", 0, out32); }, kDataNotFound, false},
      {"fixed find in an empty field", [&](Message& m) { return m.FindInt32("e", 0, out32); }, kBadArgument, false},
      {"string find past an inline item", [&](Message& m) { return m.FindString("s", 1, outStr); }, kDataNotFound, false},
      {"string find past an array", [&](Message& m) { return m.FindString("ss", 2, outStrPtr); }, kDataNotFound, false},
      {"string find of another type", [&](Message& m) { return m.FindString("i", 0, outStr); }, kDataNotFound, false},
      {"data find past an inline item", [&](Message& m) { return m.FindData("i", kInt32TypeCode, 1, &data, nullptr); }, kBadArgument, false},
      {"data find past an array", [&](Message& m) { return m.FindData("ii", kInt32TypeCode, 2, &data, nullptr); }, kDataNotFound, false},
      {"data find of a tag", [&](Message& m) { return m.FindData("t", kTagTypeCode, 0, &data, nullptr); }, kTypeMismatch, false},
      {"data find on an 'ANYT' field", [&](Message& m) { return m.FindData("any", kAnyTypeCode, 0, &data, nullptr); }, kBadObject, false},
      {"message find of a null item", [&](Message& m) { return m.FindMessage("mm", 1, outMsg); }, kBadObject, false},
      {"message find of another type", [&](Message& m) { return m.FindMessage("i", 0, outMsg); }, kDataNotFound, false},
      {"tag find", [&](Message& m) { return m.FindTag("t", 0, outTag); }, kOK, false},
      {"flat find of a value", [&](Message& m) { return m.FindFlat("i", 0, outFlat); }, kTypeMismatch, false},
      {"flat find past the items", [&](Message& m) { return m.FindFlat("m", 1, outFlat); }, kDataNotFound, false},
      {"buffer find of a Message", [&](Message& m) { return m.FindFlat("m", 0, outBuf); }, kBadArgument, false},
      {"add of a null Message", [](Message& m) { return m.AddMessage("m", MessageRef()); }, kBadArgument, false},
      {"prepend of a null Message", [](Message& m) { return m.PrependMessage("m", MessageRef()); }, kBadArgument, false},
      {"flat add of null", [](Message& m) { return m.AddFlat("f", FlatCountableRef()); }, kBadArgument, false},
      {"typed flat add of null", [](Message& m) { return m.AddFlatWithTypeCode("f", FlatCountableRef(), FourCC("abcd")); }, kTypeMismatch, false},
      {"flat add of a 'BPNT' object", [](Message& m) { return m.AddFlat("f", FlatCountableRef(new Claimer(kPointTypeCode))); }, kTypeMismatch, false},
      {"flat add under a value code", [](Message& m) { return m.AddFlatWithTypeCode("f", FlatCountableRef(new Claimer), kInt32TypeCode); }, kTypeMismatch, false},
      {"flat add of a non-Message as 'MSGG'", [](Message& m) { return m.AddFlat("f", FlatCountableRef(new Claimer(kMessageTypeCode))); }, kBadArgument, false},
      {"data add of no bytes", [](Message& m) { return m.AddData("d", kInt32TypeCode, "abcdefgh", 0); }, kBadArgument, false},
      {"data add of a partial item", [](Message& m) { return m.AddData("d", kInt32TypeCode, "abcdefgh", 6); }, kBadArgument, false},
      {"replace in a missing field", [](Message& m) { return m.ReplaceInt64(false, "no", 0, 1); }, kDataNotFound, false},
      {"replace past an inline item", [](Message& m) { return m.ReplaceInt64(false, "l", 1, 1); }, kBadArgument, false},
      {"replace past an array", [](Message& m) { return m.ReplaceString(false, "ss", 2, "z"); }, kBadArgument, false},
      {"replace in an empty field", [](Message& m) { return m.ReplaceFlat(false, "e", 0, FlatCountableRef(new Claimer), kInt32TypeCode); }, kTypeMismatch, false},
      {"replace adding to another type", [](Message& m) { return m.ReplaceInt64(true, "i", 0, 1); }, kTypeMismatch, false},
      {"remove from a missing field", [](Message& m) { return m.RemoveItem("no", 0); }, kDataNotFound, false},
      {"remove past an inline item", [](Message& m) { return m.RemoveItem("i", 1); }, kBadArgument, false},
      {"remove past an array", [](Message& m) { return m.RemoveItem("ii", 2); }, kBadArgument, false},
      {"remove the empty field", [](Message& m) { return m.RemoveItem("e", 0); }, kOK, true},
      {"remove a missing field", [](Message& m) { return m.RemoveField("no"); }, kDataNotFound, false},
      {"remove a field", [](Message& m) { return m.RemoveField("ii"); }, kOK, true},
      {"move a missing field", [&](Message& m) { return m.MoveField("no", other, "x"); }, kDataNotFound, false},
      {"move a field onto itself", [](Message& m) { return m.MoveField("ii", m, "ii"); }, kOK, false},
      {"copy a missing field", [&](Message& m) { return m.CopyField("no", other, "x"); }, kDataNotFound, false},
      {"copy a field onto itself", [](Message& m) { return m.CopyField("ss", m, "ss"); }, kOK, false},
      {"int32 item added as data", [&](Message& m) { return m.AddData("ii", kInt32TypeCode, &i32, 4); }, kOK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageRef m = MakeFixture();
    // Taken before the operation, since the same Message is compared with itself afterwards.
    const std::vector<std::string> before = Shape(*m());
    EXPECT_EQ(c.op(*m()), c.expected);
    if (c.changes) {
      // Only a difference is asked for, not a particular result; the tests further down check
      // exact contents.
      EXPECT_NE(Shape(*m()), before);
    } else {
      // Holds for refused operations, which must leave no half-made field behind, and also for
      // ones that return kOK without an effect on the shape, such as moving "ii" onto itself.
      EXPECT_EQ(Shape(*m()), before);
    }
  }
  // Looks at a fixture built just for this line, not at one the cases ran on. The temporary
  // reference lives until the whole expression is done, so the Message stays valid while Int32s
  // reads it.
  EXPECT_EQ(Int32s(*MakeFixture()(), "i"), std::vector<int32>{1});
}

TEST(MessageTest, LookupsAndCounts) {
  MessageRef m = MakeFixture();
  uint32 code = 0;
  // CountFieldItems gives 0 alike for a wrong type, a missing name and a field without items, so a
  // count of 0 does not tell whether the field exists.
  EXPECT_EQ(m()->CountFieldItems("ii"), 2u);
  EXPECT_EQ(m()->CountFieldItems("ii", kStringTypeCode), 0u);
  EXPECT_EQ(m()->CountFieldItems("no"), 0u);
  EXPECT_EQ(m()->CountFieldItems("e"), 0u);
  // A null result covers both an index past the end and a field with no items at all, where even
  // index 0 is past the end.
  EXPECT_EQ(m()->LookupFieldAndTypeCode("e", 0, code), nullptr);
  EXPECT_EQ(m()->LookupFieldAndTypeCode("ii", 2, code), nullptr);
  EXPECT_NE(m()->LookupFieldAndTypeCode("ii", 1, code), nullptr);
  // The successful lookup of "ii" hands the field's type back through the reference argument.
  EXPECT_EQ(code, kInt32TypeCode);
  EXPECT_EQ(m()->GetFieldTypeCode("s"), kStringTypeCode);
  // The second argument is the answer for a missing field; 99 shows that it comes back unchanged.
  EXPECT_EQ(m()->GetFieldTypeCode("no", 99), 99u);
  EXPECT_EQ(m()->CountFields(), 10u);
  // The empty field "e" is counted with "i" and "ii": having no items does not hide a field from a
  // count by type.
  EXPECT_EQ(m()->CountFields(kInt32TypeCode), 3u);

  const void* data = nullptr;
  uint32 numBytes = 0;
  // Asking for kAnyTypeCode accepts the int32 field "ii", while the size returned is still that of
  // one item, 4 bytes, and not that of the whole array.
  ASSERT_EQ(m()->FindData("ii", kAnyTypeCode, 1, &data, &numBytes), kOK);
  EXPECT_EQ(*static_cast<const int32*>(data), 2);
  EXPECT_EQ(numBytes, 4u);
  ASSERT_EQ(m()->FindData("s", kStringTypeCode, 0, &data, &numBytes), kOK);
  EXPECT_STREQ(static_cast<const char*>(data), "x");
  // The size of a string item includes its terminating NUL: "x" counts as 2 bytes.
  EXPECT_EQ(numBytes, 2u);
  EXPECT_EQ(m()->GetString("ss", "dflt", 1), "y");
  // "ss" holds two strings, so index 2 is the first one past the end and yields the default.
  EXPECT_EQ(m()->GetString("ss", "dflt", 2), "dflt");
}

// The first item lives inline, the second moves both into an array, and a field keeps its array
// when items are removed down to one.
TEST(MessageTest, InlineItemsPromoteToArrays) {
  // Each row pairs a way to add item k with a way to recognise it, and both must derive the value
  // from k in the same manner. For bool, items 1, 2 and 3 become true, false and true, so
  // neighbours always differ and a shifted item is noticed.
  struct Case {
    const char* name;
    std::function<status_t(Message&, int)> add;  // adds item k
    std::function<bool(const Message&, uint32, int)> is;  // item index holds item k
  } cases[] = {
      {"bool", [](Message& m, int k) { return m.AddBool("f", k % 2 == 1); },
       [](const Message& m, uint32 i, int k) { bool v; return m.FindBool("f", i, v).IsOK() && v == (k % 2 == 1); }},
      {"int8", [](Message& m, int k) { return m.AddInt8("f", int8(k)); },
       [](const Message& m, uint32 i, int k) { int8 v; return m.FindInt8("f", i, v).IsOK() && v == k; }},
      {"int16", [](Message& m, int k) { return m.AddInt16("f", int16(k)); },
       [](const Message& m, uint32 i, int k) { int16 v; return m.FindInt16("f", i, v).IsOK() && v == k; }},
      {"int64", [](Message& m, int k) { return m.AddInt64("f", k); },
       [](const Message& m, uint32 i, int k) { int64 v; return m.FindInt64("f", i, v).IsOK() && v == k; }},
      {"float", [](Message& m, int k) { return m.AddFloat("f", float(k)); },
       [](const Message& m, uint32 i, int k) { float v; return m.FindFloat("f", i, v).IsOK() && v == k; }},
      {"double", [](Message& m, int k) { return m.AddDouble("f", k); },
       [](const Message& m, uint32 i, int k) { double v; return m.FindDouble("f", i, v).IsOK() && v == k; }},
      {"pointer", [](Message& m, int k) { return m.AddPointer("f", reinterpret_cast<void*>(uintptr_t(k))); },
       [](const Message& m, uint32 i, int k) { void* v; return m.FindPointer("f", i, v).IsOK() && v == reinterpret_cast<void*>(uintptr_t(k)); }},
      {"point", [](Message& m, int k) { return m.AddPoint("f", Point(k, -k)); },
       [](const Message& m, uint32 i, int k) { Point v; return m.FindPoint("f", i, v).IsOK() && v == Point(k, -k); }},
      {"rect", [](Message& m, int k) { return m.AddRect("f", Rect(k, 0, 0, 0)); },
       [](const Message& m, uint32 i, int k) { Rect v; return m.FindRect("f", i, v).IsOK() && v == Rect(k, 0, 0, 0); }},
      {"string", [](Message& m, int k) { return m.AddString("f", String("a long string number ") += char('0' + k)); },
       [](const Message& m, uint32 i, int k) { return m.GetString("f", "", i) == (String("a long string number ") += char('0' + k)); }},
      {"message", [](Message& m, int k) { return m.AddMessage("f", GetMessageFromPool(uint32(k))); },
       [](const Message& m, uint32 i, int k) { MessageRef v; return m.FindMessage("f", i, v).IsOK() && v()->What() == uint32(k); }},
      {"raw", [](Message& m, int k) { const uint8 b[2] = {uint8(k), 9}; return m.AddData("f", kRawDataTypeCode, b, 2); },
       [](const Message& m, uint32 i, int k) { ByteBufferRef v; return m.FindFlat("f", i, v).IsOK() && v()->GetNumBytes() == 2 && v()->GetBuffer()[0] == k; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRef m = GetMessageFromPool();
    ASSERT_EQ(c.add(*m(), 1), kOK);
    // The pointer is kept across the adds and removals that follow, so the test also relies on the
    // field staying at its address while it exists. It must not be used after the last RemoveItem,
    // which takes the field away.
    const MessageField* field = m()->LookupField("f");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetState(), MessageField::kStateInline);
    EXPECT_TRUE(c.is(*m(), 0, 1));
    ASSERT_EQ(c.add(*m(), 2), kOK);
    // The state changes on the second add, through the same field object that was inline a moment
    // before.
    EXPECT_EQ(field->GetState(), MessageField::kStateArray);
    ASSERT_EQ(c.add(*m(), 3), kOK);
    // Item 1 was stored inline first, so reading it at index 0 now shows that it was carried into
    // the array ahead of the later ones.
    EXPECT_TRUE(c.is(*m(), 0, 1));
    EXPECT_TRUE(c.is(*m(), 1, 2));
    EXPECT_TRUE(c.is(*m(), 2, 3));

    // Removing index 0 twice takes the items from 1, 2, 3 to 2, 3 and then to 3, which is why item
    // 3 is expected at index 0 below.
    ASSERT_EQ(m()->RemoveItem("f", 0), kOK);
    ASSERT_EQ(m()->RemoveItem("f", 0), kOK);
    EXPECT_EQ(field->GetState(), MessageField::kStateArray);  // one item left, still an array
    EXPECT_EQ(m()->CountFieldItems("f"), 1u);
    EXPECT_TRUE(c.is(*m(), 0, 3));
    // Index 1 has to fail as a lookup, so that a value left in a vacated slot is not handed out as
    // an item.
    EXPECT_FALSE(c.is(*m(), 1, 3));
    ASSERT_EQ(m()->RemoveItem("f", 0), kOK);
    EXPECT_EQ(m()->CountFields(), 0u);  // the last item took the field with it
  }
}

TEST(MessageTest, OrderOfAddsPrependsAndRemovals) {
  MessageRef m = GetMessageFromPool();
  MessageRef a = GetMessageFromPool(1), b = GetMessageFromPool(2), c = GetMessageFromPool(3);
  // Two adds followed by a prepend give c, a, b. The first add stores inline, so the prepend works
  // on the array made by the second one.
  ASSERT_EQ(m()->AddMessage("m", a), kOK);
  ASSERT_EQ(m()->AddMessage("m", b), kOK);
  ASSERT_EQ(m()->PrependMessage("m", c), kOK);
  MessageRef found;
  std::vector<Message*> order;
  // Collects raw pointers, so the comparison is by object and not by content; a, b and c keep the
  // Messages alive meanwhile.
  for (uint32 i = 0; m()->FindMessage("m", i, found).IsOK(); i++) order.push_back(found());
  EXPECT_EQ(order, (std::vector<Message*>{c(), a(), b()}));

  // A removed field comes back last.
  ASSERT_EQ(m()->AddInt32("x", 1), kOK);
  ASSERT_EQ(m()->AddInt32("y", 1), kOK);
  // Taking the only item removes the field "x" and with it its place in the order, so the next add
  // creates it anew after "y".
  ASSERT_EQ(m()->RemoveItem("x", 0), kOK);
  ASSERT_EQ(m()->AddInt32("x", 2), kOK);
  EXPECT_EQ(Names(*m()), (std::vector<std::string>{"m", "y", "x"}));
}

TEST(MessageTest, AddDataOfStringsAndRawBytes) {
  MessageRef m = GetMessageFromPool();
  // Five bytes are passed, but the string ends at the first NUL, so "cd" is dropped.
  ASSERT_EQ(m()->AddData("s", kStringTypeCode, "ab\0cd", 5), kOK);
  EXPECT_EQ(m()->GetString("s"), "ab");
  // Bytes without a NUL are read no further than given.
  const char noNul[3] = {'x', 'y', 'z'};
  // The last argument prepends, so "xy" lands at index 0 and "ab" moves to index 1. The third
  // byte, 'z', lies outside the given length and must not appear.
  ASSERT_EQ(m()->AddData("s", kStringTypeCode, noNul, 2, true), kOK);
  EXPECT_EQ(m()->GetString("s", "", 0), "xy");
  // Null data still adds an item, here an empty string at index 2. The default "dflt" in the next
  // check would show if the item were missing.
  ASSERT_EQ(m()->AddData("s", kStringTypeCode, nullptr, 1), kOK);
  EXPECT_EQ(m()->GetString("s", "dflt", 2), "");

  const int32 two[2] = {5, 6};
  // For types of fixed size the byte count is divided into items: 8 bytes of int32 make two.
  ASSERT_EQ(m()->AddData("l", kInt32TypeCode, two, 8), kOK);
  EXPECT_EQ(Int32s(*m(), "l"), (std::vector<int32>{5, 6}));
  // 5 is put in front first and then 6 in front of it, which turns 5, 6 into 6, 5, 5, 6.
  ASSERT_EQ(m()->AddData("l", kInt32TypeCode, two, 8, true), kOK);  // each prepended: reversed
  EXPECT_EQ(Int32s(*m(), "l"), (std::vector<int32>{6, 5, 5, 6}));
  // With null data the new item is zero, where a string would have become empty.
  ASSERT_EQ(m()->AddData("z", kInt32TypeCode, nullptr, 4), kOK);
  EXPECT_EQ(Int32s(*m(), "z"), (std::vector<int32>{0}));

  // A type code that has no value type of its own keeps the bytes as one item of any length, so 3
  // bytes are one item and not a partial one.
  ASSERT_EQ(m()->AddData("r", FourCC("abcd"), "abc", 3), kOK);
  EXPECT_EQ(m()->GetFieldTypeCode("r"), FourCC("abcd"));
  const void* data = nullptr;
  uint32 numBytes = 0;
  ASSERT_EQ(m()->FindData("r", FourCC("abcd"), 0, &data, &numBytes), kOK);
  EXPECT_EQ(numBytes, 3u);
  EXPECT_EQ(memcmp(data, "abc", 3), 0);
  // The second item is longer than the first and moves the field into an array. That array must go
  // on reporting 'abcd', as checked below, and not the code of its items' class.
  ASSERT_EQ(m()->AddData("r", FourCC("abcd"), "defg", 4), kOK);
  ByteBufferRef second;
  ASSERT_EQ(m()->FindFlat("r", 1, second), kOK);
  EXPECT_EQ(second()->GetNumBytes(), 4u);
  EXPECT_EQ(m()->LookupField("r")->GetArray()->TypeCode(), FourCC("abcd"));
  // The field already exists under 'abcd', so adding int32 data to it is refused although the same
  // bytes were fine for "l".
  EXPECT_EQ(m()->AddData("r", kInt32TypeCode, two, 4), kTypeMismatch);
}

TEST(MessageTest, ReplaceFlatStoresTheObjectItself) {
  MessageRef m = GetMessageFromPool();
  FlatCountableRef object(new Claimer);
  // With the first argument true a missing field is created and the index does not matter: 5 is
  // asked for, yet the object is found at index 0.
  ASSERT_EQ(m()->ReplaceFlat(true, "f", 5, object, FourCC("clam")), kOK);
  FlatCountableRef found;
  ASSERT_EQ(m()->FindFlat("f", 0, found), kOK);
  // Compares addresses: the Message keeps a reference to the object it was given, not a copy of
  // it.
  EXPECT_EQ(found(), object());
  FlatCountableRef other(new Claimer);
  ASSERT_EQ(m()->ReplaceFlat(false, "f", 0, other, FourCC("clam")), kOK);
  ASSERT_EQ(m()->FindFlat("f", 0, found), kOK);
  EXPECT_EQ(found(), other());
  // The find just above has made found point to other, so object is the only reference left and
  // the count is 1. Without that second find, found would still hold the first object.
  EXPECT_EQ(object()->GetRefCount(), 1u);  // the replaced item let go

  ASSERT_EQ(m()->ReplaceString(true, "s", 0, "one"), kOK);
  // "s" has one item, so index 9 appends and the new string becomes item 1, the one replaced next.
  ASSERT_EQ(m()->ReplaceString(true, "s", 9, "two"), kOK);  // far past the end: appended
  ASSERT_EQ(m()->ReplaceString(false, "s", 1, "deux"), kOK);
  EXPECT_EQ(m()->GetString("s", "", 1), "deux");
  // With false nothing is created, so the field is still missing when the next line adds it with
  // true.
  ASSERT_EQ(m()->ReplaceInt64(false, "n", 0, 1), kDataNotFound);
  ASSERT_EQ(m()->ReplaceInt64(true, "n", 0, 1), kOK);
  ASSERT_EQ(m()->ReplaceInt64(false, "n", 0, 2), kOK);
  int64 n = 0;
  EXPECT_EQ(m()->FindInt64("n", n), kOK);
  EXPECT_EQ(n, 2);
}

TEST(MessageTest, MoveAndCopyFields) {
  MessageRef a = GetMessageFromPool(), b = GetMessageFromPool();
  ASSERT_EQ(a()->AddInt32("x", 1), kOK);
  ASSERT_EQ(a()->AddInt32("y", 1), kOK);
  ASSERT_EQ(a()->AddInt32("y", 2), kOK);
  ASSERT_EQ(a()->AddString("z", "zed"), kOK);

  // Within one Message: a new name goes last; an existing name is taken over in its place.
  ASSERT_EQ(a()->MoveField("x", *a(), "w"), kOK);
  // "x" was first; under its new name "w" it goes behind "y" and "z".
  EXPECT_EQ(Names(*a()), (std::vector<std::string>{"y", "z", "w"}));
  // "w" takes the place of "y" and its items are discarded: 1, 2 gives way to the single 1, while
  // the order stays y, z.
  ASSERT_EQ(a()->MoveField("w", *a(), "y"), kOK);
  EXPECT_EQ(Names(*a()), (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(Int32s(*a(), "y"), std::vector<int32>{1});

  // Into another Message the array moves itself, no copy made.
  ASSERT_EQ(a()->AddInt32("y", 2), kOK);
  // "y" holds one item after the move above, so a second is added first to make sure there is an
  // array whose address can be compared.
  const zorbel_message_imp::AbstractDataArray* array = a()->LookupField("y")->GetArray();
  ASSERT_EQ(a()->MoveField("y", *b(), "moved"), kOK);
  EXPECT_EQ(a()->LookupField("y"), nullptr);
  // The same address in the other Message shows that the array changed hands.
  EXPECT_EQ(b()->LookupField("moved")->GetArray(), array);

  // A copied array field shares its array with the source.
  ASSERT_EQ(b()->CopyField("moved", *a(), "shared"), kOK);
  // The item is added through a and read through b as well. Code that copies a field and then
  // edits it changes both Messages, unlike after an assignment, which the next test covers.
  ASSERT_EQ(a()->AddInt32("shared", 3), kOK);
  EXPECT_EQ(Int32s(*a(), "shared"), (std::vector<int32>{1, 2, 3}));
  EXPECT_EQ(Int32s(*b(), "moved"), (std::vector<int32>{1, 2, 3}));

  // A copied inline item is the copy's own.
  ASSERT_EQ(a()->CopyField("z", *b(), "z2"), kOK);
  // "z" has a single item held in the field, so the copy in b can be replaced while a keeps "zed".
  ASSERT_EQ(b()->ReplaceString(false, "z2", 0, "other"), kOK);
  EXPECT_EQ(a()->GetString("z"), "zed");
  EXPECT_EQ(Names(*b()), (std::vector<std::string>{"moved", "z2"}));
}

// Four ways of copying a whole Message must agree: each array is duplicated, while nested Messages
// are shared by reference.
TEST(MessageTest, AssignmentMakesArraysPrivateAndSharesObjects) {
  MessageRef nested = GetMessageFromPool(7);
  MessageRef a = GetMessageFromPool(FourCC("orig"));
  // Two items are needed so that "v" has an array; with one, the comparison of array addresses
  // below would have nothing to compare.
  ASSERT_EQ(a()->AddInt32("v", 1), kOK);
  ASSERT_EQ(a()->AddInt32("v", 2), kOK);
  ASSERT_EQ(a()->AddMessage("n", nested), kOK);
  ASSERT_EQ(a()->AddString("s", "text"), kOK);

  struct Case {
    const char* how;
    std::function<MessageRef(const Message&)> copy;
  } cases[] = {
      {"assignment", [](const Message& src) { MessageRef r = GetMessageFromPool(); *r() = src; return r; }},
      {"pool copy", [](const Message& src) { return GetMessageFromPool(src); }},
      {"clone", [](const Message& src) { return MessageRef(src.Clone()); }},
      {"copy from", [](const Message& src) { MessageRef r = GetMessageFromPool(); EXPECT_EQ(r()->CopyFrom(src), kOK); return r; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    MessageRef b = c.copy(*a());
    ASSERT_NE(b(), nullptr);
    EXPECT_EQ(b()->What(), FourCC("orig"));
    // The source is read again in each round, so a copy that altered it would also upset the
    // rounds after it.
    EXPECT_EQ(Shape(*b()), Shape(*a()));
    EXPECT_NE(b()->LookupField("v")->GetArray(), a()->LookupField("v")->GetArray());
    // Adding to the copy must leave the source at 1, 2; with a shared array, as CopyField makes,
    // the 3 would show up in both.
    ASSERT_EQ(b()->AddInt32("v", 3), kOK);
    EXPECT_EQ(Int32s(*a(), "v"), (std::vector<int32>{1, 2}));
    MessageRef fromB;
    ASSERT_EQ(b()->FindMessage("n", 0, fromB), kOK);
    // Only the reference is copied, so a change to the nested Message through the copy is seen
    // through the source too.
    EXPECT_EQ(fromB(), nested());
  }
  *a() = *a();  // self-assignment changes nothing
  EXPECT_EQ(Int32s(*a(), "v"), (std::vector<int32>{1, 2}));
}

TEST(MessageTest, FieldIteratorFilter) {
  MessageRef m = GetMessageFromPool();
  ASSERT_EQ(m()->AddInt32("x", 1), kOK);
  ASSERT_EQ(m()->AddString("y", "s"), kOK);
  ASSERT_EQ(m()->AddInt32("z", 1), kOK);
  ASSERT_EQ(m()->AddString("w", "s"), kOK);
  struct Case {
    uint32 filter;
    std::vector<std::string> names;
  } cases[] = {
      {kInt32TypeCode, {"x", "z"}},
      {kStringTypeCode, {"y", "w"}},
      {kAnyTypeCode, {"x", "y", "z", "w"}},
      {kFloatTypeCode, {}},
  };
  // A filter keeps the order of the fields that pass and skips those between them; a type that no
  // field has yields an empty list.
  for (const Case& c : cases) EXPECT_EQ(Names(*m(), c.filter), c.names);

  // Fields may be removed under the iterator.
  std::vector<std::string> seen;
  // The current field is gone before it++ runs, so the iterator has to find the next match without
  // the entry it stood on. After "x" is removed it must still pass over "y" and reach "z".
  for (MessageFieldIterator it = m()->GetFieldIterator(kInt32TypeCode); it.HasData(); it++) {
    seen.push_back(it.GetFieldName().GetChars());
    ASSERT_EQ(m()->RemoveField(it.GetFieldName()), kOK);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(Names(*m()), (std::vector<std::string>{"y", "w"}));
}

TEST(MessageTest, EmptyMessageReference) {
  const ConstMessageRef& empty = GetEmptyMessageRef();
  // The reference does not count, so copying it must leave the object's count alone, which the
  // last check compares before and after.
  EXPECT_FALSE(empty.IsRefCounting());
  EXPECT_EQ(empty()->CountFields(), 0u);
  const uint32 count = empty()->GetRefCount();
  ConstMessageRef copy = empty;
  EXPECT_EQ(empty()->GetRefCount(), count);
}

TEST(MessageTest, InlineGettersRefuseTheWrongKind) {
  MessageRef m = GetMessageFromPool();
  ASSERT_EQ(m()->AddString("s", "x"), kOK);
  const MessageField* field = m()->LookupField("s");
  EXPECT_EQ(field->GetInlineItemAsString(), "x");
  // EXPECT_DEATH runs the call in a child process, so the test itself goes on. The empty pattern
  // accepts whatever the child prints; only its death is checked.
  EXPECT_DEATH(field->GetInlineItemAsInt32(), "");
}

// A Message going back to its pool takes its arrays, strings, buffers and nested Messages with it.
TEST(MessageTest, PoolRoundTripLeavesNothingAlive) {
  ObjectPool<Message>& messages = GetMessagePool();
  // The counts are noted first and compared as differences, because other holders may already have
  // objects from these shared pools.
  const uint32 messagesInUse = InUse(messages);
  const uint32 stringArraysInUse = InUse(GetDataArrayPool<StringDataArray>());
  const uint32 messageArraysInUse = InUse(GetDataArrayPool<MessageDataArray>());
  const uint32 buffersInUse = InUse(GetDefaultByteBufferPool());
  // Kept only to compare addresses later; the Message it points to goes back to the pool at the
  // end of the block.
  const Message* first;
  {
    MessageRef m = GetMessageFromPool(1);
    first = m();
    MessageRef inner = GetMessageFromPool(2);
    // Two strings are added because the first would stay inline and use no StringDataArray.
    ASSERT_EQ(inner()->AddString("t", "a string too long to live inline"), kOK);
    ASSERT_EQ(inner()->AddString("t", "another string too long to live inline"), kOK);
    ASSERT_EQ(m()->AddMessage("n", inner), kOK);
    ASSERT_EQ(m()->AddMessage("n", GetMessageFromPool(3)), kOK);
    ASSERT_EQ(m()->AddData("r", kRawDataTypeCode, "bytes", 5), kOK);
    // Twenty fields, "fa" to "ft", make the field table grow, which the last check of this test
    // depends on. Each has a single string and so adds no string array.
    for (int i = 0; i < 20; i++) ASSERT_EQ(m()->AddString(String("f") += char('a' + i), "a value of some length"), kOK);
    // The three Messages are m, inner and the one created directly in the second AddMessage.
    EXPECT_EQ(InUse(messages), messagesInUse + 3);
    // Only "t" in inner has two strings, hence one array; "n" likewise accounts for the one
    // Message array.
    EXPECT_EQ(InUse(GetDataArrayPool<StringDataArray>()), stringArraysInUse + 1);
    EXPECT_EQ(InUse(GetDataArrayPool<MessageDataArray>()), messageArraysInUse + 1);
  }
  // Leaving the block released inner's local reference and m, so these checks hold only if m also
  // let go of what it held.
  EXPECT_EQ(InUse(messages), messagesInUse);
  EXPECT_EQ(InUse(GetDataArrayPool<StringDataArray>()), stringArraysInUse);
  EXPECT_EQ(InUse(GetDataArrayPool<MessageDataArray>()), messageArraysInUse);
  EXPECT_EQ(InUse(GetDefaultByteBufferPool()), buffersInUse);

  MessageRef again = GetMessageFromPool(9);
  // Getting the very object back gives the next checks their point: the what code must be the one
  // asked for and the 22 earlier fields must be gone.
  EXPECT_EQ(again(), first);
  EXPECT_EQ(again()->What(), 9u);
  EXPECT_EQ(again()->CountFields(), 0u);
  EXPECT_LE(again()->GetFieldTable().GetCapacity(), 7u);  // a grown table was given back
}

// Covers inline items, an int32 array, a string and a nested Message, then releases them all on
// return. Every kind of field added here becomes part of the promise checked by the test below.
void BuildTypicalMessage() {
  MessageRef m = GetMessageFromPool(FourCC("qnt1"));
  MessageRef inner = GetMessageFromPool(FourCC("innr"));
  (void)inner()->AddInt32("k", 1);
  (void)m()->AddInt32("count", 3);
  (void)m()->AddInt32("a", 1);
  (void)m()->AddInt32("a", 2);
  (void)m()->AddString("name", "short");
  (void)m()->AddFloat("gain", 0.5f);
  (void)m()->AddMessage("sub", inner);
  // No raw-data field: a byte buffer given back to its pool frees its block (of 2 bytes or more),
  // so raw bytes are allocated anew each time by design.
}

TEST(MessageTest, BuildingAndDiscardingAllocatesNothingAfterWarmUp) {
  // The first run may allocate slabs, arrays and tables, so it has to come before the counter is
  // created.
  BuildTypicalMessage();
  testsupport::AllocationCounter counter;
  // Repeating the round shows that each one gives back what it took; something kept by a round
  // would have to be allocated again sooner or later.
  for (int i = 0; i < 10; i++) BuildTypicalMessage();
  EXPECT_EQ(counter.Allocations(), 0u);
}

}  // namespace
}  // namespace zorbel
