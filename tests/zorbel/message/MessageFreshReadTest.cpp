// Reading into a Message fresh from the pool, as a gateway reads each Message it hands on: the
// entries' names are looked up and stored straight from the bytes, the field table is made once at
// its final size, and the Message given back leaves nothing behind for the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FlatBytes.h"
#include "MessageTestUtil.h"
#include "message/Message.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using testsupport::FlatBytes;
using testsupport::FlattenChecked;

namespace {

MessageRef ReadFresh(const FlatBytes& bytes) { return GetMessageFromPool(bytes.Data(), bytes.Size()); }

// The item of field "x" through one of the typed finders.
template <class T>
T FoundX(const Message& m, status_t (Message::*find)(const String&, uint32, T&) const) {
  T value{};
  EXPECT_EQ((m.*find)("x", 0, value), kOK);
  return value;
}

}  // namespace

// Names as the reader reads them: up to the first NUL, all of their bytes when there is none; the
// short ones are stored in one copy of eight bytes, so lengths around eight are the edges.
TEST(MessageFreshRead, NamesReadUpToTheirFirstNul) {
  struct Case {
    const char* label;
    std::string nameBytes;  // the bytes of the entry's name
    std::string readAs;
  };
  const Case cases[] = {
      {"usual", std::string("ab\0", 3), "ab"},
      {"empty", std::string("\0", 1), ""},
      {"no NUL at all", "abc", "abc"},
      {"NUL in the middle", std::string("a\0bc", 4), "a"},
      {"seven characters", std::string("abcdefg\0", 8), "abcdefg"},
      {"seven, no NUL", "abcdefg", "abcdefg"},
      {"eight characters", std::string("abcdefgh\0", 9), "abcdefgh"},
      {"eight, no NUL", "abcdefgh", "abcdefgh"},
      {"NUL after eight bytes of a longer name", std::string("abcdefgh\0xyz", 12), "abcdefgh"},
      {"twenty characters", std::string("abcdefghijklmnopqrst\0", 21), "abcdefghijklmnopqrst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FlatBytes input = FlatBytes().Header(2, 2).U32(uint32(c.nameBytes.size()));
    input.Chars(c.nameBytes).Code("LONG").U32(4).U32(7);
    input.Entry("z", "LONG", FlatBytes().U32(8));
    const MessageRef m = ReadFresh(input);
    ASSERT_NE(m(), nullptr);
    EXPECT_EQ(m()->CountFields(), 2u);
    int32 value = 0;
    EXPECT_EQ(m()->FindInt32(c.readAs.c_str(), value), kOK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(m()->GetFieldTable().GetFirstKey()->Length(), uint32(c.readAs.size()));
    // The stored name is a String like any other: it compares and writes as its characters.
    EXPECT_EQ(*m()->GetFieldTable().GetFirstKey(), String(c.readAs.c_str()));
    const std::vector<uint8_t> written = FlattenChecked(*m());
    const MessageRef again = GetMessageFromPool(written.data(), uint32(written.size()));
    ASSERT_NE(again(), nullptr);
    EXPECT_TRUE(*again() == *m());
  }
}

// More fields than a new table has room for, and names that collide in their buckets: the order
// is that of the entries, a repeated name of the same type replaces the items in its place, and
// another type is refused with the fields before it kept.
TEST(MessageFreshRead, ManyFieldsKeepTheirOrderAndRepeatedNamesTheirRules) {
  FlatBytes many = FlatBytes().Header(1, 40);
  for (int i = 0; i < 40; i++) many.Entry("f" + std::to_string(i), "LONG", FlatBytes().U32(uint32(i)));
  const MessageRef m = ReadFresh(many);
  ASSERT_NE(m(), nullptr);
  ASSERT_EQ(m()->CountFields(), 40u);
  int i = 0;
  for (MessageFieldIterator it = m()->GetFieldIterator(); it.HasData(); it++, i++) {
    EXPECT_EQ(it.GetFieldName(), String(("f" + std::to_string(i)).c_str()));
    int32 value = -1;
    EXPECT_EQ(m()->FindInt32(it.GetFieldName(), value), kOK);
    EXPECT_EQ(value, i);
  }

  const FlatBytes repeated = FlatBytes()
                                 .Header(1, 3)
                                 .Entry("a", "LONG", FlatBytes().U32(1))
                                 .Entry("b", "LONG", FlatBytes().U32(2))
                                 .Entry("a", "LONG", FlatBytes().U32(3).U32(4));
  const MessageRef r = ReadFresh(repeated);
  ASSERT_NE(r(), nullptr);
  EXPECT_EQ(r()->CountFields(), 2u);
  EXPECT_EQ(*r()->GetFieldTable().GetFirstKey(), String("a"));
  EXPECT_EQ(r()->CountFieldItems("a"), 2u);

  const FlatBytes mismatch = FlatBytes()
                                 .Header(1, 3)
                                 .Entry("a", "LONG", FlatBytes().U32(1))
                                 .Entry("b", "LONG", FlatBytes().U32(2))
                                 .Entry("a", "FLOT", FlatBytes().U32(3));
  Message target;
  EXPECT_EQ(target.Unflatten(mismatch.Data(), mismatch.Size()), kBadData);
  EXPECT_EQ(target.CountFields(), 2u);
}

namespace {

// A source Message of n fields of every usual kind, under names short and long: single values of
// the numbers, strings short and long, arrays, a nested Message and raw bytes.
MessageRef WideSource(uint32 n) {
  MessageRef m = GetMessageFromPool(FourCC("wide"));
  for (uint32 i = 0; i < n; i++) {
    const std::string name = (i % 5 == 4) ? "a longer field name " + std::to_string(i) : "f" + std::to_string(i);
    const String key(name.c_str());
    switch (i % 8) {
      case 0: EXPECT_EQ(m()->AddInt64(key, 0x0001000200030000LL + i), kOK); break;
      case 1: EXPECT_EQ(m()->AddFloat(key, 0.25f * float(i)), kOK); break;
      case 2: EXPECT_EQ(m()->AddString(key, ("Channel " + std::to_string(i)).c_str()), kOK); break;
      case 3: EXPECT_EQ(m()->AddBool(key, (i % 3) == 0), kOK); break;
      case 4:  // two items: an array
        EXPECT_EQ(m()->AddInt32(key, int32(i)), kOK);
        EXPECT_EQ(m()->AddInt32(key, -int32(i)), kOK);
        break;
      case 5: EXPECT_EQ(m()->AddString(key, "s"), kOK); break;
      case 6: {
        MessageRef nested = GetMessageFromPool(FourCC("nest"));
        EXPECT_EQ(nested()->AddInt32("x", int32(i)), kOK);
        EXPECT_EQ(m()->AddMessage(key, nested), kOK);
        break;
      }
      default: EXPECT_EQ(m()->AddData(key, kRawDataTypeCode, name.data(), uint32(name.size())), kOK); break;
    }
  }
  return m;
}

// Every field of read is the field of source at the same place: the same name, type and items.
void ExpectSameFieldsInOrder(const Message& read, const Message& source) {
  ASSERT_EQ(read.What(), source.What());
  ASSERT_EQ(read.CountFields(), source.CountFields());
  MessageFieldIterator r = read.GetFieldIterator();
  for (MessageFieldIterator s = source.GetFieldIterator(); s.HasData(); s++, r++) {
    ASSERT_TRUE(r.HasData());
    ASSERT_EQ(r.GetFieldName(), s.GetFieldName());
    EXPECT_EQ(r.GetField().TypeCode(), s.GetField().TypeCode()) << s.GetFieldName().GetChars();
    EXPECT_TRUE(r.GetField().IsEqualTo(s.GetField(), true)) << s.GetFieldName().GetChars();
  }
  EXPECT_FALSE(r.HasData());
}

}  // namespace

// Reading a Message fresh from the pool takes its names without the index at every size a field
// table can have, with the sizes at the edges of the capacities given to read tables, of the link
// widths and of the way repeated names are told: each read gives the source's fields in order,
// every field is then found by its name, and reading the same size again allocates nothing once
// warm, up to the largest table kept for reuse.
TEST(MessageFreshRead, MessagesOfEverySizeReadAsTheirSource) {
  struct Case {
    uint32 fields;
    uint32 capacity;  // of the table read into
  };
  const Case cases[] = {
      {1, 7},      {7, 7},      {16, 16},    {17, 32},     {32, 32},     {33, 64},    {64, 64},
      {65, 128},   {128, 128},  {129, 254},  {254, 254},   {255, 256},   {256, 256},  {257, 512},
      {512, 512},  {513, 1024}, {1024, 1024}, {1025, 1025}, {2000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const MessageRef source = WideSource(c.fields);
    const std::vector<uint8_t> bytes = FlattenChecked(*source());
    for (int round = 0; round < 3; round++) {
      testsupport::AllocationCounter counter;
      const MessageRef m = GetMessageFromPool(bytes.data(), uint32(bytes.size()));
      const uint64 allocations = counter.Allocations();
      ASSERT_NE(m(), nullptr);
      EXPECT_EQ(m()->GetFieldTable().GetCapacity(), c.capacity);
      // Warm after two reads (the pools of the nested objects grow over them), when a table of the
      // size is given back for the next read: the largest are not kept.
      if (round >= 2 && c.fields <= 1024) {
        EXPECT_EQ(allocations, 0u) << "round " << round;
      }
      ExpectSameFieldsInOrder(*m(), *source());
      if (round == 0) {
        for (MessageFieldIterator it = source()->GetFieldIterator(); it.HasData(); it++) {
          ASSERT_NE(m()->LookupField(it.GetFieldName(), it.GetField().TypeCode()), nullptr)
              << it.GetFieldName().GetChars();
        }
        EXPECT_EQ(m()->LookupField("absent"), nullptr);
        EXPECT_TRUE(*m() == *source());
      }
    }
  }
}

// In a wide Message repeated names are told by the reader's scratch index: a repeated name of the
// same type replaces the items at its first place, short or long, wherever it comes, and one of
// another type is refused with the fields before it kept. After a refusal the tables read next are
// sound: the refused read gave its table back as it found it.
TEST(MessageFreshRead, RepeatedNamesOfWideMessagesKeepTheirRules) {
  struct Case {
    const char* label;
    uint32 fields;    // f0 .. f<fields-1>, each a LONG of its index, then the repeats
    std::vector<std::pair<std::string, const char*>> repeats;  // name and type code, item 1000
    bool refused;
  };
  const Case cases[] = {
      {"short name repeated", 40, {{"f3", "LONG"}}, false},
      {"the first and the last repeated", 300, {{"f0", "LONG"}, {"f299", "LONG"}}, false},
      {"a long name repeated", 100, {{"a name of more than eight characters", "LONG"},
                                     {"a name of more than eight characters", "LONG"}}, false},
      {"repeated twice", 20, {{"f7", "LONG"}, {"f7", "LONG"}}, false},
      {"another type", 40, {{"f3", "FLOT"}}, true},
      {"another type, 16-bit links", 600, {{"f555", "FLOT"}}, true},
  };
  for (int pass = 0; pass < 2; pass++) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      FlatBytes bytes = FlatBytes().Header(9, uint32(c.fields + c.repeats.size()));
      for (uint32 i = 0; i < c.fields; i++) bytes.Entry("f" + std::to_string(i), "LONG", FlatBytes().U32(i));
      for (const auto& r : c.repeats) bytes.Entry(r.first, r.second, FlatBytes().U32(1000));
      Message target;
      if (c.refused) {
        EXPECT_EQ(target.Unflatten(bytes.Data(), bytes.Size()), kBadData);
        EXPECT_EQ(target.CountFields(), c.fields);
        continue;
      }
      const MessageRef m = ReadFresh(bytes);
      ASSERT_NE(m(), nullptr);
      std::vector<std::string> names;
      for (uint32 i = 0; i < c.fields; i++) names.push_back("f" + std::to_string(i));
      for (const auto& r : c.repeats)
        if (std::find(names.begin(), names.end(), r.first) == names.end()) names.push_back(r.first);
      ASSERT_EQ(m()->CountFields(), uint32(names.size()));
      uint32 i = 0;
      for (MessageFieldIterator it = m()->GetFieldIterator(); it.HasData(); it++, i++) {
        ASSERT_EQ(std::string(it.GetFieldName().GetChars()), names[i]);
        const bool repeated = std::any_of(c.repeats.begin(), c.repeats.end(),
                                          [&](const std::pair<std::string, const char*>& r) { return r.first == names[i]; });
        int32 value = -1;
        EXPECT_EQ(m()->FindInt32(it.GetFieldName(), value), kOK);
        EXPECT_EQ(value, repeated ? 1000 : int32(i)) << names[i];
        EXPECT_EQ(m()->CountFieldItems(it.GetFieldName()), 1u);
      }
    }
  }
}

// A Message read fresh and given back again and again allocates nothing once warm: the table it
// gives back goes to the next read, and so do the blocks of its long names and texts, its raw
// bytes, its nested Message and its arrays. Wide Messages (more fields than a new table holds) and
// a reply of every kind of item are the shapes that matter, also after a burst of Messages of
// another size has filled the process's store of given-back tables.
TEST(MessageFreshRead, SteadyStateAllocatesNothing) {
  {
    FlatBytes other = FlatBytes().Header(3, 20);
    for (int i = 0; i < 20; i++) other.Entry("o" + std::to_string(i), "LONG", FlatBytes().U32(uint32(i)));
    std::vector<MessageRef> burst;
    for (int i = 0; i < 40; i++) burst.push_back(ReadFresh(other));
  }
  FlatBytes wide = FlatBytes().Header(1, 12);
  for (int i = 0; i < 12; i++) wide.Entry("f" + std::to_string(i), "LLNG", FlatBytes().U32(uint32(i)).U32(0));
  FlatBytes reply = FlatBytes().Header(2, 6);
  reply.Entry("a", "LLNG", FlatBytes().U32(4).U32(1));
  reply.Entry("a name of twenty-six chars", "LONG", FlatBytes().U32(3));
  reply.Entry("uk", "CSTR", FlatBytes().U32(1).U32(18).Chars("subscriber-key-17").Bytes({0}));
  reply.Entry("idx", "LLNG", FlatBytes().U32(4).U32(0).U32(5).U32(0).U32(6).U32(0));
  reply.Entry("raw", "RAWT", FlatBytes().U32(1).U32(16).Chars("0123456789abcdef"));
  reply.Entry("v", "MSGG", FlatBytes().Sized(FlatBytes().Header(6, 1).Entry("minv", "FLOT", FlatBytes().U32(0))));
  const struct {
    const char* label;
    const FlatBytes* bytes;
    uint32 fields;
  } cases[] = {{"wide", &wide, 12}, {"every kind of item", &reply, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    { const MessageRef warmUp = ReadFresh(*c.bytes); }
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 20; i++) {
      const MessageRef m = ReadFresh(*c.bytes);
      ASSERT_NE(m(), nullptr);
      ASSERT_EQ(m()->CountFields(), c.fields);
    }
    EXPECT_EQ(counter.Allocations(), 0u);
  }
}

// What the pool hands out after a fresh read was given back is the empty Message again.
TEST(MessageFreshRead, AMessageGivenBackHoldsNothing) {
  FlatBytes bytes = FlatBytes().Header(5, 10);
  for (int i = 0; i < 9; i++) bytes.Entry("name number " + std::to_string(i), "CSTR",
                                          FlatBytes().U32(1).U32(18).Chars("a long string val").Bytes({0}));
  bytes.Entry("n", "MSGG", FlatBytes().Sized(FlatBytes().Header(6, 1).Entry("x", "LONG", FlatBytes().U32(1))));
  Message* address = nullptr;
  {
    const MessageRef m = ReadFresh(bytes);
    ASSERT_NE(m(), nullptr);
    ASSERT_EQ(m()->CountFields(), 10u);
    address = m();
  }
  const MessageRef next = GetMessageFromPool(0);
  ASSERT_EQ(next(), address);  // the last given back is the first taken
  EXPECT_EQ(next()->What(), 0u);
  EXPECT_EQ(next()->CountFields(), 0u);
  EXPECT_EQ(next()->GetFieldTable().GetCapacity(), MessageFieldTable::kDefaultCapacity);
  EXPECT_FALSE(next()->GetFieldTable().IsArrayAllocated());
}

// A Message read into an empty table stores its names without their index, which the first look-up
// builds: every field is found by name, also among names that share the reader's record of what it
// appended (thirty names), and repeated names still join their first field wherever they come.
// Changes, copies and reading again work on such a Message as on any other, and threads that look
// up one shared Message at once all find what it holds.
TEST(MessageFreshRead, FieldsReadWithoutTheirIndexAreFoundChangedAndShared) {
  FlatBytes bytes = FlatBytes().Header(1, 31);
  for (int i = 0; i < 30; i++) bytes.Entry("n" + std::to_string(i), "LONG", FlatBytes().U32(uint32(i)));
  bytes.Entry("n17", "LONG", FlatBytes().U32(100));  // repeated: replaces the first one's item
  const MessageRef m = ReadFresh(bytes);
  ASSERT_NE(m(), nullptr);
  ASSERT_EQ(m()->CountFields(), 30u);
  EXPECT_TRUE(m()->GetFieldTable().IsIndexPending());
  for (int i = 0; i < 30; i++) {
    int32 value = -1;
    ASSERT_EQ(m()->FindInt32(("n" + std::to_string(i)).c_str(), value), kOK) << i;
    EXPECT_EQ(value, i == 17 ? 100 : i);
  }
  EXPECT_EQ(m()->CountFieldItems("n30"), 0u);

  const MessageRef copy = GetMessageFromPool(*m());
  ASSERT_EQ(m()->RemoveField("n3"), kOK);
  ASSERT_EQ(m()->AddInt32("late", 7), kOK);
  EXPECT_EQ(m()->CountFields(), 30u);
  EXPECT_EQ(m()->CountFieldItems("n3"), 0u);
  EXPECT_EQ(copy()->CountFields(), 30u);
  EXPECT_EQ(copy()->CountFieldItems("n3"), 1u);

  // Read again into the changed Message: the same bytes give the same fields.
  ASSERT_EQ(m()->Unflatten(bytes.Data(), bytes.Size()), kOK);
  EXPECT_TRUE(*m() == *copy());

  const MessageRef shared = ReadFresh(bytes);
  ASSERT_NE(shared(), nullptr);
  const ConstMessageRef reader(shared);
  std::vector<std::thread> threads;
  std::vector<int> found(4, 0);
  for (int n = 0; n < 4; n++) {
    threads.emplace_back([&reader, &found, n] {
      for (int i = 0; i < 30; i++) found[n] += reader()->CountFieldItems(("n" + std::to_string(i)).c_str()) == 1;
    });
  }
  for (std::thread& t : threads) t.join();
  for (int n = 0; n < 4; n++) EXPECT_EQ(found[n], 30) << "thread " << n;
}

// The field table of a freshly read Message goes back to the process's cache of arrays when the
// Message is given back, restored only where the read touched it: the next table of that size
// takes it and fills every position through its index. Also the tables of wide Messages, whose
// reads kept a scratch index in the tables' links, at both link widths.
TEST(MessageFreshRead, AGivenUpFieldTableServesTheNextTableOfItsSize) {
  for (uint32 n : {10u, 64u, 256u}) {
    SCOPED_TRACE(n);
    FlatBytes bytes = FlatBytes().Header(2, n);
    for (uint32 i = 0; i < n; i++) bytes.Entry("f" + std::to_string(i), "LONG", FlatBytes().U32(i));
    {
      const MessageRef a = ReadFresh(bytes);
      const MessageRef b = ReadFresh(bytes);
      ASSERT_NE(a(), nullptr);
      ASSERT_NE(b(), nullptr);
      ASSERT_EQ(a()->GetFieldTable().GetCapacity(), n);
    }  // both tables go back
    const MessageRef source = GetMessageFromPool(3);
    for (uint32 i = 0; i < n; i++) ASSERT_EQ(source()->AddInt32(("g" + std::to_string(i)).c_str(), int32(i)), kOK);
    const MessageRef copy = GetMessageFromPool(*source());  // a table of that size, filled by puts
    ASSERT_NE(copy(), nullptr);
    EXPECT_EQ(copy()->GetFieldTable().GetCapacity(), n);
    EXPECT_TRUE(*copy() == *source());
    ASSERT_EQ(copy()->RemoveField("g3"), kOK);
    ASSERT_EQ(copy()->AddInt32("h", 33), kOK);
    EXPECT_EQ(copy()->GetFieldTable().GetCapacity(), n);
    for (uint32 i = 0; i < n; i++) {
      int32 value = -1;
      EXPECT_EQ(copy()->FindInt32(("g" + std::to_string(i)).c_str(), value), i == 3 ? kDataNotFound : kOK) << i;
    }
    int32 h = 0;
    EXPECT_EQ(copy()->FindInt32("h", h), kOK);
    EXPECT_EQ(h, 33);
  }
}

// A plain value is read as one word when eight bytes may be read from its data, and item by item
// when the input ends sooner: each code as the last entry of an input that ends right after it
// (in a block of exactly its size, so that a read past it shows under the sanitizers) and followed
// by another entry, with the bytes after its item in the word set, must give the item alone.
TEST(MessageFreshRead, PlainValuesAtTheEndOfTheInputReadOnlyTheirBytes) {
  struct Case {
    const char* code;
    FlatBytes data;
    void (*check)(const Message& m);
  };
  const Case cases[] = {
      {"BOOL", FlatBytes().Bytes({2}), [](const Message& m) { EXPECT_TRUE(FoundX(m, &Message::FindBool)); }},
      {"BOOL", FlatBytes().Bytes({0}), [](const Message& m) { EXPECT_FALSE(FoundX(m, &Message::FindBool)); }},
      {"BYTE", FlatBytes().Bytes({0xFE}), [](const Message& m) { EXPECT_EQ(FoundX(m, &Message::FindInt8), -2); }},
      {"SHRT", FlatBytes().Bytes({0x34, 0x12}),
       [](const Message& m) { EXPECT_EQ(FoundX(m, &Message::FindInt16), 0x1234); }},
      {"LONG", FlatBytes().U32(0x89ABCDEF),
       [](const Message& m) { EXPECT_EQ(uint32(FoundX(m, &Message::FindInt32)), 0x89ABCDEFu); }},
      {"FLOT", FlatBytes().Bytes({0, 0, 0x80, 0x3F}),
       [](const Message& m) { EXPECT_EQ(FoundX(m, &Message::FindFloat), 1.0f); }},
      {"LLNG", FlatBytes().U32(0x55667788).U32(0x11223344),
       [](const Message& m) { EXPECT_EQ(FoundX(m, &Message::FindInt64), 0x1122334455667788LL); }},
      {"DBLE", FlatBytes().U32(0).U32(0x40080000),
       [](const Message& m) { EXPECT_EQ(FoundX(m, &Message::FindDouble), 3.0); }},
      {"BPNT", FlatBytes().Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}),
       [](const Message& m) { EXPECT_TRUE(FoundX(m, &Message::FindPoint) == Point(1.0f, 2.0f)); }},
      {"RECT", FlatBytes().Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40}),
       [](const Message& m) { EXPECT_TRUE(FoundX(m, &Message::FindRect) == Rect(1.0f, 2.0f, 3.0f, 4.0f)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    for (bool last : {true, false}) {
      FlatBytes bytes = FlatBytes().Header(1, last ? 1 : 2).Entry("x", c.code, c.data);
      if (!last) bytes.Entry("y", "LONG", FlatBytes().U32(0xFFFFFFFF));
      std::unique_ptr<uint8[]> exact(new uint8[bytes.Size()]);
      std::memcpy(exact.get(), bytes.Data(), bytes.Size());
      const MessageRef m = GetMessageFromPool(exact.get(), uint32(bytes.Size()));
      ASSERT_NE(m(), nullptr);
      c.check(*m());
      EXPECT_EQ(m()->CountFields(), last ? 1u : 2u);
      FlattenChecked(*m());  // writes back the item, and only it
    }
  }
}

// Each thread keeps a few field tables of the usual sizes for its next reads; a Message read on
// one thread and let go on another takes its table along, and an ending thread gives what it kept
// back (under LeakSanitizer a table left behind shows as a leak of this program).
TEST(MessageFreshRead, FieldTablesMoveBetweenThreadsAndComeBackWhenTheyEnd) {
  std::vector<FlatBytes> inputs;
  for (int n = 8; n <= 17; n++) {  // the sizes each thread keeps, and one beyond them
    FlatBytes bytes = FlatBytes().Header(uint32(n), uint32(n));
    for (int i = 0; i < n; i++) bytes.Entry("f" + std::to_string(i), "LONG", FlatBytes().U32(uint32(i * n)));
    inputs.push_back(bytes);
  }
  std::mutex mutex;
  std::vector<MessageRef> handedOver;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; t++) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 300; k++) {
        const FlatBytes& bytes = inputs[size_t(k + t) % inputs.size()];
        MessageRef m = ReadFresh(bytes);
        ASSERT_NE(m(), nullptr);
        int32 last = -1;
        const uint32 n = m()->What();
        ASSERT_EQ(m()->FindInt32(("f" + std::to_string(n - 1)).c_str(), last), kOK);
        EXPECT_EQ(last, int32((n - 1) * n));
        if (k % 3 == 0) {  // let go by another thread, or by this one later
          std::lock_guard<std::mutex> lock(mutex);
          handedOver.push_back(m);
          if (handedOver.size() > 20) handedOver.erase(handedOver.begin(), handedOver.begin() + 10);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  handedOver.clear();
}
