// SteppedMessageReader against Message::Unflatten over the same bytes: the same Message, the same
// refusal with the same lines (innermost first) and the same what code and fields afterwards,
// however small its steps and however much it reads at once; and a body of many nested Messages,
// of many fields or of an array of many items takes a call for every share of its work.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FlatBytes.h"
#include "LogCapture.h"
#include "message/SteppedMessageReader.h"

using namespace zorbel;
using testsupport::LogCapture;

namespace {

// The class by a name of its own: the gateway tests, built with these, have a function of its name.
using Flat = class testsupport::FlatBytes;

struct Outcome {
  status_t status;
  std::vector<std::string> lines;
  uint32 what = 0;
  std::vector<std::string> fields;
  MessageRef message;
};

void Describe(Outcome& out, LogCapture& capture, const MessageRef& m) {
  out.lines = capture.Lines();
  out.what = m()->What();
  for (MessageFieldIterator it = m()->GetFieldIterator(); it.HasData(); it++) out.fields.push_back(it.GetFieldName().GetChars());
  out.message = m;
}

Outcome ReadAtOnce(const Flat& input) {
  const MessageRef m = GetMessageFromPool();
  LogCapture capture;
  Outcome out;
  out.status = m()->Unflatten(input.Data(), input.Size());
  Describe(out, capture, m);
  return out;
}

/** Reads in steps; calls counts the calls of Continue. */
Outcome ReadInSteps(const Flat& input, uint32 maxBytesAtOnce, uint32 budget, uint32* calls = nullptr) {
  const MessageRef m = GetMessageFromPool();
  SteppedMessageReader reader(maxBytesAtOnce);
  LogCapture capture;
  Outcome out;
  reader.Begin(m, input.Data(), input.Size());
  bool done = false;
  uint32 n = 0;
  while (!done && out.status.IsOK()) {
    out.status = reader.Continue(budget, done);
    n++;
  }
  EXPECT_FALSE(reader.IsReading());
  if (calls) *calls = n;
  Describe(out, capture, m);
  return out;
}

Flat Empty(uint32 what) { return Flat().Header(what, 0); }

/** A Message of a number and a String. */
Flat Leaf(uint32 what) {
  return Flat().Header(what, 2).Entry("a", "LONG", Flat().U32(what)).Entry(
      "s", "CSTR", Flat().U32(1).U32(3).Chars("hi").Bytes({0}));
}

/** depth Messages, each the only field of the one around it. */
Flat Nested(uint32 depth, const Flat& innermost) {
  Flat m = innermost;
  for (uint32 d = 1; d < depth; d++) m = Flat().Header(d, 1).Entry("n", "MSGG", Flat().Sized(m));
  return m;
}

Flat WithField(uint32 what, const char* name, const char* code, const Flat& data) {
  return Flat().Header(what, 1).Entry(name, code, data);
}

/** count int32 fields, each of a name of its own, in a Message that announces more entries more. */
Flat ManyFields(uint32 what, uint32 count, uint32 more = 0) {
  Flat m = Flat().Header(what, count + more);
  for (uint32 i = 0; i < count; i++) m.Entry("f" + std::to_string(i), "LONG", Flat().U32(i));
  return m;
}

/** The data of count Strings (the last refused for a size of 0 when broken). */
Flat Strings(uint32 count, bool broken = false) {
  Flat d = Flat().U32(count);
  for (uint32 i = 0; i + 1 < count; i++) d.U32(3).Chars(std::to_string(i % 90 + 10)).Bytes({0});
  return broken ? d.U32(0) : d.U32(1).Bytes({0});
}

/** The data of count raw items of i % 3 bytes each (the last past the data when broken). */
Flat RawItems(uint32 count, bool broken = false) {
  Flat d = Flat().U32(count);
  for (uint32 i = 0; i + 1 < count; i++) {
    d.U32(i % 3);
    for (uint32 k = 0; k < i % 3; k++) d.Bytes({uint8_t(i)});
  }
  return broken ? d.U32(9) : d.U32(0);
}

/** count items of size bytes each. */
Flat Fixed(uint32 count, uint32 size) {
  std::vector<uint8_t> bytes(size_t(count) * size);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 7);
  return Flat(bytes);
}

}  // namespace

TEST(SteppedMessageReader, ReadsAndRefusesAsUnflattenDoes) {
  const Flat leaf = Leaf(7);
  const Flat brokenLeaf = Flat().Header(8, 1).Entry("s", "CSTR", Flat().U32(2).U32(0));
  const Flat items = Flat().Sized(leaf).Sized(Empty(3)).Sized(Leaf(9));
  struct Row {
    const char* label;
    Flat input;
    bool reads;
  };
  const Row rows[] = {
      {"no fields", Empty(5), true},
      {"plain fields", leaf, true},
      {"one nested Message", Flat().Header(2, 2).Entry("x", "LONG", Flat().U32(1)).Entry(
                                 "m", "MSGG", Flat().Sized(leaf)), true},
      {"an array of nested Messages", WithField(2, "m", "MSGG", items), true},
      {"an empty array of them", WithField(2, "m", "MSGG", Flat()), true},
      {"arrays in single Messages in arrays",
       WithField(2, "m", "MSGG", Flat().Sized(WithField(3, "k", "MSGG", Flat().Sized(WithField(4, "j", "MSGG", items)))).Sized(leaf)),
       true},
      {"a repeated name of nested Messages: the last one's items", Flat().Header(2, 3).Entry(
           "m", "MSGG", Flat().Sized(leaf)).Entry("x", "LONG", Flat().U32(4)).Entry("m", "MSGG", items), true},
      {"nested as deeply as the reader reads", Nested(zorbel_message_imp::kMaxMessageNestingDepth, leaf), true},
      {"nested one level deeper", Nested(zorbel_message_imp::kMaxMessageNestingDepth + 1, leaf), false},
      {"a nested Message of another protocol", WithField(2, "m", "MSGG", Flat().Sized(Flat().Code("PM01"))), false},
      {"a refused String deep inside", Nested(5, WithField(2, "m", "MSGG", Flat().Sized(leaf).Sized(brokenLeaf))), false},
      {"the last item refused", WithField(2, "m", "MSGG", Flat().Append(items).Sized(brokenLeaf)), false},
      {"an item past the data", WithField(2, "m", "MSGG", Flat().U32(200).Append(Empty(1))), false},
      {"a size word cut short", WithField(2, "m", "MSGG", Flat().Sized(leaf).Bytes({1, 0})), false},
      {"two bytes of nested Messages", WithField(2, "m", "MSGG", Flat{0, 0}), false},
      {"the name again with another type", Flat().Header(2, 2).Entry("m", "MSGG", items).Entry("m", "LONG", Flat().U32(1)),
       false},
      {"an entry past the input after nested Messages",
       Flat().Header(2, 2).Entry("m", "MSGG", items).U32(2).Chars("z").Bytes({0}).Code("LONG").U32(99), false},
      {"more entries than the bytes hold", Flat().Header(2, 1000).Append(Flat(std::vector<uint8_t>(88, 0))), false},
      {"a short header", Flat().Code("PM00").Bytes({1, 2}), false},
      // Larger than what is read at once: a table made in parts, arrays read in parts.
      {"many fields", ManyFields(2, 3000), true},
      {"many numbers", WithField(2, "a", "LONG", Fixed(10000, 4)), true},
      {"many bools", WithField(2, "a", "BOOL", Fixed(40000, 1)), true},
      {"many Points", WithField(2, "a", "BPNT", Fixed(5000, 8)), true},
      {"many Rects", WithField(2, "a", "RECT", Fixed(3000, 16)), true},
      {"many Strings", WithField(2, "a", "CSTR", Strings(8000)), true},
      {"many raw items", WithField(2, "a", "RAWT", RawItems(12000)), true},
      {"many items of a code of their own", WithField(2, "a", "abcd", RawItems(12000)), true},
      {"a repeated name of many Strings: the last one's",
       Flat().Header(2, 2).Entry("a", "CSTR", Strings(7000)).Entry("a", "CSTR", Strings(6000)), true},
      {"many fields, then one refused", ManyFields(2, 3000, 1).Entry("s", "CSTR", Flat().U32(2).U32(0)), false},
      {"many Strings, the last of size 0", WithField(2, "a", "CSTR", Strings(8000, true)), false},
      {"many raw items, the last past the data", WithField(2, "a", "RAWT", RawItems(12000, true)), false},
      {"many numbers, two bytes over", WithField(2, "a", "LONG", Fixed(10000, 4).Bytes({1, 2})), false},
      {"many Rects, eight bytes over", WithField(2, "a", "RECT", Fixed(3000, 16).U32(0).U32(0)), false},
      {"Strings counted in billions", WithField(2, "a", "CSTR", Flat().U32(0xFFFFFFF0).Append(Strings(8000)).U32(0)),
       false},
  };
  struct Way {
    const char* label;
    uint32 maxBytesAtOnce;
    uint32 budget;
  };
  const Way ways[] = {{"every nested Message a level, a step a call", 0, 1},
                      {"every nested Message a level, all in one call", 0, 0xFFFFFFFF},
                      {"small ones at once", 40, 16},
                      {"as a gateway reads", SteppedMessageReader::kDefaultMaxBytesAtOnce, 64 * 1024}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Outcome expected = ReadAtOnce(row.input);
    ASSERT_EQ(expected.status.IsOK(), row.reads) << expected.status.GetText();
    for (const Way& way : ways) {
      SCOPED_TRACE(way.label);
      const Outcome got = ReadInSteps(row.input, way.maxBytesAtOnce, way.budget);
      EXPECT_EQ(got.status, expected.status) << got.status.GetText() << " / " << expected.status.GetText();
      EXPECT_EQ(got.lines, expected.lines);
      EXPECT_EQ(got.what, expected.what);
      EXPECT_EQ(got.fields, expected.fields);
      if (row.reads) { EXPECT_TRUE(*got.message() == *expected.message()); }
    }
  }
}

// With a budget of one byte every call of Continue is one step, and a step reads no more than the
// reader reads at once and one framing: a body of 16,000 nested Messages (7 MB) takes a call for
// every such share of its bytes, whether they are the items of one field, inside one nested
// Message or in groups of groups; and it is the Message that Unflatten reads.
TEST(SteppedMessageReader, ABodyOfManyNestedMessagesIsReadAStepACall) {
  constexpr uint32 kNested = 16000;
  constexpr uint32 kAtOnce = SteppedMessageReader::kDefaultMaxBytesAtOnce;
  constexpr uint32 kFraming = 256;  // of an entry or an item, far more than these take
  MessageRef item = GetMessageFromPool(FourCC("nest"));
  for (int f = 0; f < 20; f++) ASSERT_EQ(item()->AddInt32(("f" + std::to_string(f)).c_str(), f), kOK);
  const auto flat = [](const MessageRef& m) {
    std::vector<uint8_t> b(m()->FlattenedSize());
    m()->Flatten(b.data());
    return Flat(b);
  };
  MessageRef flatList = GetMessageFromPool(FourCC("list"));
  for (uint32 i = 0; i < kNested; i++) ASSERT_EQ(flatList()->AddMessage("n", item), kOK);
  MessageRef inOne = GetMessageFromPool(FourCC("one_"));
  ASSERT_EQ(inOne()->AddMessage("all", flatList), kOK);
  MessageRef groups = GetMessageFromPool(FourCC("grps"));
  for (uint32 g = 0; g < 40; g++) {
    MessageRef group = GetMessageFromPool(FourCC("grp_"));
    for (uint32 k = 0; k < 4; k++) {
      MessageRef sub = GetMessageFromPool(FourCC("sub_"));
      for (uint32 i = 0; i < kNested / 160; i++) ASSERT_EQ(sub()->AddMessage("n", item), kOK);
      ASSERT_EQ(group()->AddMessage("s", sub), kOK);
    }
    ASSERT_EQ(groups()->AddMessage("g", group), kOK);
  }
  struct Row {
    const char* label;
    MessageRef message;
  };
  const Row rows[] = {{"items of one field", flatList}, {"inside one nested Message", inOne}, {"groups of groups", groups}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Flat input = flat(row.message);
    uint32 calls = 0;
    ASSERT_GT(input.Size(), 6000000u);
    const Outcome got = ReadInSteps(input, kAtOnce, 1, &calls);
    ASSERT_EQ(got.status, kOK);
    EXPECT_GE(calls, input.Size() / (kAtOnce + kFraming));
    EXPECT_TRUE(*got.message() == *row.message());
  }
}

// A call spends about its budget, and fields and items that are objects of their own count for
// more than their bytes: 100,000 fields (2 MB) or 200,000 empty raw items (800 KB) take a call for
// every budget's worth of kObjectReadUnits each, and no call adds more fields than its budget
// allows. What they read is the Message that Unflatten reads.
TEST(SteppedMessageReader, FieldsAndItemsCountInEveryCall) {
  constexpr uint32 kBudget = 64 * 1024;
  constexpr uint32 kAtOnce = SteppedMessageReader::kDefaultMaxBytesAtOnce;
  constexpr uint32 kFields = 100000;
  constexpr uint32 kItems = 200000;
  struct Row {
    const char* label;
    Flat input;
    uint32 objects;
  };
  const Row rows[] = {
      {"fields", ManyFields(2, kFields), kFields},
      {"raw items", WithField(2, "r", "RAWT", Flat().U32(kItems).Append(Flat(std::vector<uint8_t>(kItems * 4, 0)))),
       kItems}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Outcome expected = ReadAtOnce(row.input);
    ASSERT_EQ(expected.status, kOK);
    const MessageRef m = GetMessageFromPool();
    SteppedMessageReader reader;
    reader.Begin(m, row.input.Data(), row.input.Size());
    bool done = false;
    uint32 calls = 0, mostFieldsAdded = 0;
    while (!done) {
      const uint32 before = m()->GetFieldTable().GetCount();
      ASSERT_EQ(reader.Continue(kBudget, done), kOK);
      mostFieldsAdded = std::max(mostFieldsAdded, m()->GetFieldTable().GetCount() - before);
      calls++;
    }
    EXPECT_GE(calls, uint64(row.objects) * zorbel_message_imp::kObjectReadUnits / (kBudget + kAtOnce));
    EXPECT_LE(mostFieldsAdded, kBudget / zorbel_message_imp::kObjectReadUnits + 1);
    EXPECT_TRUE(*m() == *expected.message());
  }
}

// A read abandoned anywhere (while the table of many fields is made, in an array read in parts,
// inside a nested Message) lets go of what it made, and the reader then reads the next body as
// Unflatten does.
TEST(SteppedMessageReader, AReadAbandonedMidwayLeavesTheReaderAsNew) {
  const Flat strings = WithField(2, "a", "CSTR", Strings(8000));
  const Flat rows[] = {ManyFields(2, 3000), strings, Nested(3, strings)};
  for (const Flat& input : rows) {
    for (uint32 calls : {1u, 3u, 20u}) {
      SCOPED_TRACE(calls);
      SteppedMessageReader reader;
      const MessageRef m = GetMessageFromPool();
      reader.Begin(m, input.Data(), input.Size());
      bool done = false;
      for (uint32 c = 0; (c < calls) && !done; c++) ASSERT_EQ(reader.Continue(1024, done), kOK);
      reader.Abandon();
      EXPECT_FALSE(reader.IsReading());
      const MessageRef again = GetMessageFromPool();
      reader.Begin(again, input.Data(), input.Size());
      done = false;
      while (!done) ASSERT_EQ(reader.Continue(1024, done), kOK);
      EXPECT_TRUE(*again() == *ReadAtOnce(input).message());
    }
  }
}
