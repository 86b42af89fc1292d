// NestedMessageCounter: counted a step at a time, a body gives the count of one walk over it, at
// every depth up to the reader's own, stopping one past the limit, and as far as broken bytes go;
// and each step walks one entry or one nested Message.
#include <gtest/gtest.h>

#include <vector>

#include "message/Message.h"
#include "message/NestedMessageCount.h"
#include "message/NestedMessageCounter.h"

using namespace zorbel;

namespace {

std::vector<uint8> FlatOf(const MessageRef& m) {
  std::vector<uint8> b(m()->FlattenedSize());
  m()->Flatten(b.data());
  return b;
}

MessageRef NumbersMessage(uint32 what) {
  MessageRef m = GetMessageFromPool(what);
  (void)m()->AddInt32("a", 1);
  (void)m()->AddInt32("b", 2);
  return m;
}

/** count nested Messages in one field, with a number after them. */
MessageRef ListOf(uint32 count) {
  MessageRef list = GetMessageFromPool(FourCC("list"));
  for (uint32 i = 0; i < count; i++) (void)list()->AddMessage("n", NumbersMessage(i));
  (void)list()->AddInt32("after", 5);
  return list;
}

/** depth Messages, each inside the one around it. */
MessageRef Chain(uint32 depth) {
  MessageRef m = NumbersMessage(0);
  for (uint32 d = 1; d < depth; d++) {
    MessageRef around = NumbersMessage(d);
    (void)around()->AddMessage("m", m);
    m = around;
  }
  return m;
}

struct Counted {
  uint32 count;
  uint32 calls;
};

Counted CountAStepACall(const std::vector<uint8>& bytes, uint32 limit) {
  NestedMessageCounter counter;
  counter.Begin(bytes.data(), uint32(bytes.size()), limit);
  uint32 calls = 1;
  while (!counter.Continue(1)) calls++;
  return {counter.GetCount(), calls};
}

}  // namespace

TEST(NestedMessageCounter, CountsAStepACallWhatOneWalkCounts) {
  constexpr uint32 kDepth = zorbel_message_imp::kMaxMessageNestingDepth;
  MessageRef groups = GetMessageFromPool(FourCC("grps"));
  for (uint32 g = 0; g < 5; g++) {
    MessageRef group = GetMessageFromPool(FourCC("grp_"));
    for (uint32 k = 0; k < 3; k++) (void)group()->AddMessage("s", ListOf(4));
    (void)groups()->AddMessage("g", group);
  }
  const std::vector<uint8> list = FlatOf(ListOf(100));
  // The 51st item's size word past the data: the items before it count, those after it do not.
  std::vector<uint8> broken = list;
  const size_t itemsAt = 12 + 4 + 2 + 4 + 4;  // header; name length, "n", type code, data length
  const size_t item51 = itemsAt + 50 * (4 + NumbersMessage(0)()->FlattenedSize());
  broken[item51 + 3] = 0x7F;
  struct Row {
    const char* label;
    std::vector<uint8> bytes;
    uint32 limit;
    uint32 count;
  };
  const Row rows[] = {
      {"no nested Messages", FlatOf(NumbersMessage(1)), 1000, 0},
      {"one field of them", list, 1000, 100},
      {"one past the limit, and no further", list, 10, 11},
      {"groups of lists", FlatOf(groups), 1000, 5 + 15 + 60},
      {"as deep as the reader reads", FlatOf(Chain(kDepth)), 1000, kDepth - 1},
      {"deeper: the walk goes no deeper", FlatOf(Chain(kDepth + 20)), 1000, kDepth},
      {"an item's size past the data", broken, 1000, 50},
      {"cut inside them: their field is past the bytes", std::vector<uint8>(list.begin(), list.end() - 40), 1000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Counted got = CountAStepACall(row.bytes, row.limit);
    EXPECT_EQ(got.count, row.count);
    EXPECT_EQ(got.count, CountNestedMessages(row.bytes.data(), uint32(row.bytes.size()), row.limit));
    EXPECT_GE(got.calls, got.count) << "a step walked more than one nested Message";
  }
}
