// The Message byte form: the worked example byte for byte, the data form of every field type, the
// reads that succeed, null items, skipped fields, the 4 GiB bound and the nesting bound.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FlatBytes.h"
#include "LogCapture.h"
#include "MessageTestUtil.h"
#include "support/CountingAllocator.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageByteFormat.h"

using namespace zorbel;
using testsupport::FlatBytes;
using testsupport::FlattenChecked;
using testsupport::ToVector;

namespace {

typedef zorbel_message_imp::MessageField Field;

MessageRef Read(const FlatBytes& bytes, status_t expected = kOK) {
  MessageRef m = GetMessageFromPool();
  EXPECT_EQ(m()->Unflatten(bytes.Data(), bytes.Size()), expected);
  return m;
}

MessageRef ReadBack(const Message& source) {
  const std::vector<uint8_t> bytes = FlattenChecked(source);
  MessageRef m = GetMessageFromPool();
  EXPECT_EQ(m()->Unflatten(bytes.data(), uint32_t(bytes.size())), kOK);
  return m;
}

ByteBufferRef Buffer(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> v(bytes);
  return GetByteBufferFromPool(uint32_t(v.size()), v.data());
}

}  // namespace

// ---- The worked example -----------------------------------------------------------------------
TEST(MessageByteFormat, WorkedExampleBothWays) {
  Message m(42);
  ASSERT_EQ(m.AddInt32("n", 5), kOK);
  ASSERT_EQ(m.AddString("s", "hi"), kOK);
  ASSERT_EQ(m.AddInt32("v", 1), kOK);
  ASSERT_EQ(m.AddInt32("v", 2), kOK);

  const std::vector<uint8_t> expected = {
      0x30, 0x30, 0x4D, 0x50, 0x2A, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,              // header
      0x02, 0x00, 0x00, 0x00, 0x6E, 0x00, 0x47, 0x4E, 0x4F, 0x4C, 0x04, 0x00, 0x00, 0x00,  // n 'LONG' 4
      0x05, 0x00, 0x00, 0x00,                                                              // 5
      0x02, 0x00, 0x00, 0x00, 0x73, 0x00, 0x52, 0x54, 0x53, 0x43, 0x0B, 0x00, 0x00, 0x00,  // s 'CSTR' 11
      0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x68, 0x69, 0x00,                    // 1, 3, "hi"
      0x02, 0x00, 0x00, 0x00, 0x76, 0x00, 0x47, 0x4E, 0x4F, 0x4C, 0x08, 0x00, 0x00, 0x00,  // v 'LONG' 8
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};                                     // 1, 2
  ASSERT_EQ(expected.size(), 77u);
  EXPECT_EQ(m.FlattenedSize(), 77u);
  EXPECT_EQ(FlattenChecked(m), expected);

  Message back;
  ASSERT_EQ(back.Unflatten(expected.data(), uint32_t(expected.size())), kOK);
  EXPECT_EQ(back.What(), 42u);
  EXPECT_EQ(back.CountFields(), 3u);
  EXPECT_EQ(back.LookupField("n")->GetState(), Field::kStateInline);
  EXPECT_EQ(back.LookupField("s")->GetState(), Field::kStateInline);
  EXPECT_EQ(back.LookupField("v")->GetState(), Field::kStateArray);
  int32 v1 = 0, v2 = 0;
  EXPECT_EQ(back.FindInt32("v", 0, v1), kOK);
  EXPECT_EQ(back.FindInt32("v", 1, v2), kOK);
  EXPECT_EQ(v1 * 10 + v2, 12);
  EXPECT_EQ(back.GetString("s"), "hi");
  EXPECT_TRUE(back == m);
  EXPECT_EQ(FlattenChecked(back), expected);
}

// ---- Fields with no items, fields never written, names --------------------------------------------
TEST(MessageByteFormat, FieldsThatAreNotWritten) {
  Message empty(FourCC("PING"));
  EXPECT_EQ(FlattenChecked(empty), FlatBytes().Header(FourCC("PING"), 0).Vector());

  // Pointers and tags mean nothing outside the process, inline or in arrays; a field whose first
  // add failed holds nothing to write. None of them is written or counted.
  Message m(7);
  int a = 0, b = 0;
  ASSERT_EQ(m.AddPointer("p1", &a), kOK);
  ASSERT_EQ(m.AddPointer("p2", &a), kOK);
  ASSERT_EQ(m.AddPointer("p2", &b), kOK);
  const RefCountableRef tag(Buffer({1, 2}));
  ASSERT_EQ(m.AddTag("t1", tag), kOK);
  ASSERT_EQ(m.AddTag("t2", tag), kOK);
  ASSERT_EQ(m.AddTag("t2", tag), kOK);
  ASSERT_NE(m.GetOrCreateField("e", kInt32TypeCode), nullptr);
  EXPECT_EQ(m.CountFields(), 5u);
  EXPECT_EQ(FlattenChecked(m), FlatBytes().Header(7, 0).Vector());

  MessageRef back = ReadBack(empty);
  EXPECT_EQ(back()->What(), FourCC("PING"));
  EXPECT_FALSE(back()->HasFields());
}

TEST(MessageByteFormat, Names) {
  Message m(1);
  ASSERT_EQ(m.AddInt8("", 3), kOK);
  EXPECT_EQ(FlattenChecked(m), FlatBytes().Header(1, 1).Entry("", "BYTE", FlatBytes{3}).Vector());
  int8 v = 0;
  EXPECT_EQ(ReadBack(m)()->FindInt8("", v), kOK);
  EXPECT_EQ(v, 3);

  // A name without a NUL in its bytes is all of them; one with a NUL in the middle is cut there,
  // and the reader still moves on by the whole length.
  FlatBytes noNul = FlatBytes().Header(1, 2).U32(2).Chars("ab").Code("BYTE").U32(1).Bytes({4});
  noNul.U32(4).Chars("cd").Bytes({0, 'x'}).Code("BYTE").U32(1).Bytes({5});
  MessageRef read = Read(noNul);
  EXPECT_EQ(read()->FindInt8("ab", v), kOK);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(read()->FindInt8("cd", v), kOK);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(read()->CountFields(), 2u);

  // A name length of 0 is the empty name.
  MessageRef zero = Read(FlatBytes().Header(1, 1).U32(0).Code("BYTE").U32(1).Bytes({6}));
  EXPECT_EQ(zero()->FindInt8("", v), kOK);
}

// ---- One item inline and a one-item array write the same bytes -----------------------------------
TEST(MessageByteFormat, InlineItemAndOneItemArrayAreTheSameBytes) {
  MessageRef nested = GetMessageFromPool(9);
  ASSERT_EQ(nested()->AddString("x", "y"), kOK);
  const FlatCountableRef raw(Buffer({1, 2, 3}));

  struct Case {
    const char* name;
    std::function<status_t(Message&)> add;
  };
  const Case cases[] = {
      {"BOOL", [](Message& m) { return m.AddBool("f", true); }},
      {"BYTE", [](Message& m) { return m.AddInt8("f", -5); }},
      {"SHRT", [](Message& m) { return m.AddInt16("f", -300); }},
      {"LONG", [](Message& m) { return m.AddInt32("f", 123456); }},
      {"LLNG", [](Message& m) { return m.AddInt64("f", -1234567890123LL); }},
      {"FLOT", [](Message& m) { return m.AddFloat("f", 1.5f); }},
      {"DBLE", [](Message& m) { return m.AddDouble("f", -2.25); }},
      {"BPNT", [](Message& m) { return m.AddPoint("f", Point(1.0f, 2.0f)); }},
      {"RECT", [](Message& m) { return m.AddRect("f", Rect(1.0f, 2.0f, 3.0f, 4.0f)); }},
      {"CSTR", [](Message& m) { return m.AddString("f", "hello world"); }},
      {"MSGG", [&](Message& m) { return m.AddMessage("f", nested); }},
      {"RAWT", [&](Message& m) { return m.AddFlatWithTypeCode("f", raw, kRawDataTypeCode); }},
      {"abcd", [&](Message& m) { return m.AddFlatWithTypeCode("f", raw, FourCC("abcd")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Message single(1), array(1);
    ASSERT_EQ(c.add(single), kOK);
    ASSERT_EQ(c.add(array), kOK);
    ASSERT_EQ(c.add(array), kOK);
    ASSERT_EQ(array.RemoveItem("f", 1), kOK);
    ASSERT_EQ(single.LookupField("f")->GetState(), Field::kStateInline);
    ASSERT_EQ(array.LookupField("f")->GetState(), Field::kStateArray);
    const std::vector<uint8_t> bytes = FlattenChecked(single);
    EXPECT_EQ(FlattenChecked(array), bytes);
    // The data length of a single nested Message is its size word plus its bytes.
    if (std::string(c.name) == "MSGG") {
      EXPECT_EQ(bytes.size(), 12u + 14 + 4 + nested()->FlattenedSize());
    }
    MessageRef back = ReadBack(array);
    EXPECT_EQ(back()->LookupField("f")->GetState(), Field::kStateInline);
    EXPECT_EQ(back()->LookupField("f")->TypeCode(), array.LookupField("f")->TypeCode());
    EXPECT_EQ(FlattenChecked(*back()), bytes);
  }
}

// ---- Reads that succeed: item counts derived from the data length ---------------------------------
TEST(MessageByteFormat, ItemCountsFromTheData) {
  const FlatBytes nestedA = FlatBytes().Header(1, 0);
  const FlatBytes nestedB = FlatBytes().Header(2, 1).Entry("q", "BYTE", FlatBytes{7});
  struct Case {
    const char* label;
    const char* typeCode;
    FlatBytes data;
    uint8_t state;
    uint32_t numItems;
    FlatBytes rewritten;  // what the field is written as again; empty: the same data
  };
  const Case cases[] = {
      {"LONG L=5", "LONG", FlatBytes{1, 0, 0, 0, 9}, Field::kStateInline, 1, FlatBytes{1, 0, 0, 0}},
      {"LONG L=6", "LONG", FlatBytes{1, 0, 0, 0, 9, 9}, Field::kStateInline, 1, FlatBytes{1, 0, 0, 0}},
      {"LONG L=7", "LONG", FlatBytes{1, 0, 0, 0, 9, 9, 9}, Field::kStateInline, 1, FlatBytes{1, 0, 0, 0}},
      {"LONG L=0", "LONG", FlatBytes(), Field::kStateArray, 0, FlatBytes()},
      {"BOOL", "BOOL", FlatBytes{0x00, 0x01, 0x7F}, Field::kStateArray, 3, FlatBytes{0, 1, 1}},
      {"BYTE", "BYTE", FlatBytes{0x80, 0x7F}, Field::kStateArray, 2, FlatBytes()},
      {"SHRT", "SHRT", FlatBytes{1, 2, 3, 4, 5, 6}, Field::kStateArray, 3, FlatBytes()},
      {"LLNG", "LLNG", FlatBytes().U32(1).U32(2).U32(3).U32(4), Field::kStateArray, 2, FlatBytes()},
      {"BPNT extra", "BPNT", FlatBytes().U32(1).U32(2).Bytes({7}), Field::kStateInline, 1,
       FlatBytes().U32(1).U32(2)},
      {"RECT x2", "RECT", FlatBytes().U32(1).U32(2).U32(3).U32(4).U32(5).U32(6).U32(7).U32(8),
       Field::kStateArray, 2, FlatBytes()},
      {"MSGG one", "MSGG", FlatBytes().Sized(nestedB), Field::kStateInline, 1, FlatBytes()},
      {"MSGG two", "MSGG", FlatBytes().Sized(nestedA).Sized(nestedB), Field::kStateArray, 2, FlatBytes()},
      {"MSGG none", "MSGG", FlatBytes(), Field::kStateArray, 0, FlatBytes()},
      {"CSTR none", "CSTR", FlatBytes().U32(0), Field::kStateArray, 0, FlatBytes()},
      {"CSTR two", "CSTR", FlatBytes().U32(2).U32(2).Chars("a").Bytes({0}).U32(3).Chars("bc").Bytes({0}),
       Field::kStateArray, 2, FlatBytes()},
      {"abcd one", "abcd", FlatBytes().U32(1).U32(3).Bytes({1, 2, 3}), Field::kStateInline, 1, FlatBytes()},
      {"abcd two", "abcd", FlatBytes().U32(2).U32(1).Bytes({1}).U32(0), Field::kStateArray, 2, FlatBytes()},
      {"RAWT none", "RAWT", FlatBytes().U32(0), Field::kStateArray, 0, FlatBytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MessageRef m = Read(FlatBytes().Header(5, 1).Entry("f", c.typeCode, c.data));
    const Field* f = m()->LookupField("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TypeCode(), FlatBytes::CodeOf(c.typeCode));
    EXPECT_EQ(f->GetState(), c.state);
    EXPECT_EQ(f->GetNumItems(), c.numItems);
    const FlatBytes& again = c.rewritten.Size() ? c.rewritten : c.data;
    EXPECT_EQ(FlattenChecked(*m()),
              FlatBytes().Header(5, 1).Entry("f", c.typeCode, again).Vector());
  }

  // Raw items come back as byte buffers under the field's code.
  MessageRef raw = Read(FlatBytes().Header(5, 1).Entry("f", "abcd", FlatBytes().U32(1).U32(3).Bytes({1, 2, 3})));
  ByteBufferRef buf;
  ASSERT_EQ(raw()->FindFlat("f", 0, buf), kOK);
  EXPECT_EQ(ToVector(buf()->GetBuffer(), buf()->GetNumBytes()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(MessageByteFormat, RepeatedNamesAndTrailingBytes) {
  // The second entry of one name and type replaces the first one's items, in the first's place.
  FlatBytes b = FlatBytes().Header(3, 3);
  b.Entry("a", "LONG", FlatBytes().U32(1).U32(2)).Entry("b", "BYTE", FlatBytes{9}).Entry("a", "LONG", FlatBytes().U32(7));
  b.Bytes({0xDE, 0xAD});  // after the last entry: not looked at
  MessageRef m = Read(b);
  EXPECT_EQ(FlattenChecked(*m()),
            FlatBytes().Header(3, 2).Entry("a", "LONG", FlatBytes().U32(7)).Entry("b", "BYTE", FlatBytes{9}).Vector());
}

// ---- Nested Messages --------------------------------------------------------------------------------
TEST(MessageByteFormat, NestedMessagesRoundTrip) {
  MessageRef inner = GetMessageFromPool(3);
  ASSERT_EQ(inner()->AddString("leaf", "x"), kOK);
  MessageRef middle = GetMessageFromPool(2);
  ASSERT_EQ(middle()->AddMessage("inner", inner), kOK);
  ASSERT_EQ(middle()->AddInt16("k", 4), kOK);
  Message outer(1);
  ASSERT_EQ(outer.AddMessage("middle", middle), kOK);
  ASSERT_EQ(outer.AddMessage("list", inner), kOK);
  ASSERT_EQ(outer.AddMessage("list", middle), kOK);

  MessageRef back = ReadBack(outer);
  EXPECT_TRUE(*back() == outer);
  MessageRef m2, m3;
  ASSERT_EQ(back()->FindMessage("middle", m2), kOK);
  ASSERT_EQ(m2()->FindMessage("inner", m3), kOK);
  EXPECT_EQ(m3()->GetString("leaf"), "x");
}

// The reader bounds nesting, so a crafted input cannot run the reading thread out of stack.
TEST(MessageByteFormat, NestingIsBounded) {
  // levels Messages, each the single 'MSGG' item "m" of the one around it.
  auto chain = [](uint32_t levels) {
    std::vector<uint32_t> sizes(levels);
    sizes[levels - 1] = 12;
    for (int32_t i = int32_t(levels) - 2; i >= 0; i--) sizes[i] = 12 + 6 + 8 + 4 + sizes[i + 1];
    FlatBytes b;
    for (uint32_t i = 0; i + 1 < levels; i++) {
      b.Header(i, 1).U32(2).Chars("m").Bytes({0}).Code("MSGG").U32(4 + sizes[i + 1]).U32(sizes[i + 1]);
    }
    return b.Header(levels - 1, 0);
  };
  const uint32_t limit = zorbel_message_imp::kMaxMessageNestingDepth;

  MessageRef deepest = Read(chain(limit));
  EXPECT_EQ(deepest()->FlattenedSize(), chain(limit).Size());

  {
    testsupport::LogCapture capture;
    MessageRef m = GetMessageFromPool();
    const FlatBytes tooDeep = chain(limit + 1);
    EXPECT_TRUE(m()->Unflatten(tooDeep.Data(), tooDeep.Size()).IsError());
    EXPECT_FALSE(m()->HasFields());
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_EQ(capture.Lines()[0], "Message <p>:  Messages nested too deeply! (inputBufferBytes=12, maxNestingDepth=64)\n");
  }
  {
    testsupport::LogCapture capture;  // keeps the many refusal lines out of the test output
    const FlatBytes hostile = chain(20000);
    MessageRef m = GetMessageFromPool();
    EXPECT_TRUE(m()->Unflatten(hostile.Data(), hostile.Size()).IsError());
  }
}

// ---- Null items and items that are no byte buffers --------------------------------------------------
TEST(MessageByteFormat, NullItemsAreWrittenAsEmptyOnes) {
  Message m(1);
  // A Message array with a null item, and a raw array and inline raw item without objects.
  Field* msgs = m.GetOrCreateField("msgs", kMessageTypeCode);
  ASSERT_EQ(msgs->AddDataItem(nullptr, sizeof(MessageRef)), kOK);  // inline: a fresh empty Message
  ASSERT_EQ(msgs->AddDataItem(nullptr, sizeof(MessageRef)), kOK);  // in the array: a null reference
  Field* raws = m.GetOrCreateField("raws", kRawDataTypeCode);
  const FlatCountableRef raw(Buffer({4, 5}));
  ASSERT_EQ(raws->AddDataItem(&raw, sizeof(raw)), kOK);
  ASSERT_EQ(raws->AddDataItem(nullptr, sizeof(raw)), kOK);
  Field* one = m.GetOrCreateField("one", FourCC("abcd"));
  ASSERT_EQ(one->AddDataItem(nullptr, sizeof(raw)), kOK);
  ASSERT_EQ(one->GetState(), Field::kStateInline);

  const FlatBytes empty = FlatBytes().Header(0, 0);
  FlatBytes expected = FlatBytes().Header(1, 3);
  expected.Entry("msgs", "MSGG", FlatBytes().Sized(empty).Sized(empty));
  expected.Entry("raws", "RAWT", FlatBytes().U32(2).U32(2).Bytes({4, 5}).U32(0));
  expected.Entry("one", "abcd", FlatBytes().U32(1).U32(0));
  EXPECT_EQ(FlattenChecked(m), expected.Vector());

  MessageRef back = ReadBack(m);
  EXPECT_EQ(back()->CountFieldItems("msgs"), 2u);
  MessageRef second;
  ASSERT_EQ(back()->FindMessage("msgs", 1, second), kOK);
  EXPECT_FALSE(second()->HasFields());
  ByteBufferRef buf;
  ASSERT_EQ(back()->FindFlat("one", 0, buf), kOK);
  EXPECT_EQ(buf()->GetNumBytes(), 0u);
}

namespace {

// A flattenable object that is no byte buffer, with a form of its own.
class Triple : public FlatCountable {
 public:
  bool IsFixedSize() const override { return true; }
  uint32 TypeCode() const override { return FourCC("TRPL"); }
  uint32 FlattenedSize() const override { return 3; }
  void Flatten(uint8* buffer) const override { memcpy(buffer, "xyz", 3); }
  status_t Unflatten(const uint8*, uint32) override { return kOK; }
};

// An object that claims a byte form it cannot have.
class Huge : public FlatCountable {
 public:
  bool IsFixedSize() const override { return true; }
  uint32 TypeCode() const override { return FourCC("HUGE"); }
  uint32 FlattenedSize() const override { return 0xC0000000u; }
  void Flatten(uint8*) const override { ADD_FAILURE() << "a Huge object must never be flattened"; }
  status_t Unflatten(const uint8*, uint32) override { return kOK; }
};

}  // namespace

TEST(MessageByteFormat, OtherFlattenableObjectsAreWrittenByTheirOwnForm) {
  Triple triple;
  MessageRef nested = GetMessageFromPool(4);
  ASSERT_EQ(nested()->AddBool("b", true), kOK);
  Message m(1);
  ASSERT_EQ(m.AddFlat("t", FlatCountableRef(&triple, false)), kOK);
  ASSERT_EQ(m.AddFlatWithTypeCode("n", nested, FourCC("wrap")), kOK);  // a Message under another code
  FlatBytes expected = FlatBytes().Header(1, 2).Entry("t", "TRPL", FlatBytes().U32(1).U32(3).Chars("xyz"));
  FlatBytes nestedBytes = FlatBytes().Header(4, 1).Entry("b", "BOOL", FlatBytes{1});
  expected.Entry("n", "wrap", FlatBytes().U32(1).Sized(nestedBytes));
  EXPECT_EQ(FlattenChecked(m), expected.Vector());
}

TEST(MessageByteFormat, FlattenedSizeBeyond4GiBIsRefused) {
  Huge huge;
  Message m(1);
  ASSERT_EQ(m.AddFlat("a", FlatCountableRef(&huge, false)), kOK);
  EXPECT_EQ(m.FlattenedSize(), 12u + 14 + 8 + 0xC0000000u);
  ASSERT_EQ(m.AddFlat("b", FlatCountableRef(&huge, false)), kOK);
  EXPECT_EQ(m.FlattenedSize(), kFlattenedSizeTooLarge);
  EXPECT_EQ(FlattenToByteBuffer(m)(), nullptr);
  ByteBuffer copy;
  EXPECT_EQ(copy.CopyFrom(m), kBadArgument);

  // The bound holds through nesting: the enclosing Message is too large as well.
  MessageRef inner = GetMessageFromPool(m);
  Message outer(2);
  ASSERT_EQ(outer.AddMessage("m", inner), kOK);
  EXPECT_EQ(outer.FlattenedSize(), kFlattenedSizeTooLarge);
}

// ---- The writer allocates nothing ---------------------------------------------------------------
TEST(MessageByteFormat, FlattenAllocatesNothing) {
  MessageRef nested = GetMessageFromPool(3);
  ASSERT_EQ(nested()->AddString("a long name for a field", "and a long string value too"), kOK);
  Message m(1);
  for (int i = 0; i < 10; i++) ASSERT_EQ(m.AddInt32("ints", i), kOK);
  ASSERT_EQ(m.AddString("s", "short"), kOK);
  ASSERT_EQ(m.AddMessage("m", nested), kOK);
  ASSERT_EQ(m.AddMessage("m", nested), kOK);
  ASSERT_EQ(m.AddData("r", kRawDataTypeCode, "abc", 3), kOK);
  std::vector<uint8_t> out(m.FlattenedSize());

  testsupport::AllocationCounter counter;
  const uint32 size = m.FlattenedSize();
  m.Flatten(out.data());
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_EQ(size, out.size());
}

// FlattenWithin writes what Flatten writes when the room is enough, and refuses a Message that
// outgrew the room without writing a byte past it: the room exactly, a byte short in each field
// (the room ends inside it), and whether a field it does not write was met.
TEST(MessageByteFormat, FlattenWithinWritesTheSameBytesOrNothingPastItsRoom) {
  MessageRef nested = GetMessageFromPool(3);
  ASSERT_EQ(nested()->AddString("a long name for a field", "and a long string value too"), kOK);
  Message m(1);
  ASSERT_EQ(m.AddInt64("n", 5), kOK);
  ASSERT_EQ(m.AddString("s", "short"), kOK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(m.AddInt32("ints", i), kOK);
  ASSERT_EQ(m.AddMessage("m", nested), kOK);
  ASSERT_EQ(m.AddData("r", kRawDataTypeCode, "abc", 3), kOK);
  const std::vector<uint8_t> flat = FlattenChecked(m);
  const uint32 size = uint32(flat.size());
  constexpr uint8_t kGuard = 0xA7;
  for (uint32 room = 0; room <= size; room++) {
    std::vector<uint8_t> out(size + 16, kGuard);
    bool skipped = true;
    const uint32 written = m.FlattenWithin(out.data(), room, &skipped);
    for (uint32 i = room; i < out.size(); i++) ASSERT_EQ(out[i], kGuard) << "room " << room << ", byte " << i;
    if (room < size) {
      ASSERT_EQ(written, 0u) << room;
      continue;
    }
    ASSERT_EQ(written, size);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + size), flat);
  }
  int a = 0;
  ASSERT_EQ(m.AddPointer("p", &a), kOK);  // never written
  std::vector<uint8_t> out(size);
  bool skipped = false;
  EXPECT_EQ(m.FlattenWithin(out.data(), size, &skipped), size);
  EXPECT_TRUE(skipped);
  EXPECT_EQ(out, flat);
}
