// Reading into a Message again: what only the Message holds (nested Messages, byte buffers,
// arrays, the blocks of long Strings) is read into in place, so steady-state reading allocates
// nothing; what someone else holds as well is left to them and replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlatBytes.h"
#include "MessageTestUtil.h"
#include "message/Message.h"
#include "support/CountingAllocator.h"

using namespace zorbel;
using testsupport::FlattenChecked;
using testsupport::ToVector;

namespace {

// A reply of the kind the connection thread reads by the thousand, with every kind of item that
// would need memory of its own: a nested Message inline and two in an array, Strings longer than
// a String holds inline, a raw buffer, a field name longer than that too, arrays beyond the
// inline slots of their queues, an array of long Strings and one of raw buffers.
MessageRef Reply(int32 variant) {
  MessageRef m = GetMessageFromPool(FourCC("qnr1"));
  MessageRef value = GetMessageFromPool(FourCC("cpvl"));
  EXPECT_EQ(value()->AddFloat("v", 0.5f * float(variant)), kOK);
  EXPECT_EQ(value()->AddString("text", "a value of some length"), kOK);
  EXPECT_EQ(m()->AddInt64("a", 0x0001000200030004LL + variant), kOK);
  EXPECT_EQ(m()->AddString("uk", "subscriber-key-17"), kOK);
  EXPECT_EQ(m()->AddMessage("v", value), kOK);
  for (int i = 0; i < 2; i++) {
    MessageRef listed = GetMessageFromPool(FourCC("item"));
    EXPECT_EQ(listed()->AddInt32("i", i + variant), kOK);
    EXPECT_EQ(listed()->AddString("name of the item", "item name beyond eight"), kOK);
    EXPECT_EQ(m()->AddMessage("list", listed), kOK);
  }
  for (int i = 0; i < 10; i++) EXPECT_EQ(m()->AddInt32("indices", i * variant), kOK);
  EXPECT_EQ(m()->AddString("names", "first long string"), kOK);
  EXPECT_EQ(m()->AddString("names", "second long string"), kOK);
  EXPECT_EQ(m()->AddData("raw", kRawDataTypeCode, "0123456789abcdef", 16), kOK);
  EXPECT_EQ(m()->AddData("raws", kRawDataTypeCode, "0123456789", 10), kOK);
  EXPECT_EQ(m()->AddData("raws", kRawDataTypeCode, "abcdefghij", 10), kOK);
  EXPECT_EQ(m()->AddPoint("a longer field name", Point(1.0f, float(variant))), kOK);
  return m;
}

}  // namespace

TEST(MessageReadingAgain, SteadyStateAllocatesNothing) {
  // Two replies of one shape with other values, read in turn as a reader that keeps its Message
  // reads them.
  const std::vector<uint8_t> first = FlattenChecked(*Reply(1)());
  const std::vector<uint8_t> second = FlattenChecked(*Reply(2)());
  Message m;
  ASSERT_EQ(m.Unflatten(first.data(), uint32(first.size())), kOK);  // warm-up: storage and pools

  testsupport::AllocationCounter counter;
  for (int i = 0; i < 50; i++) {
    const std::vector<uint8_t>& bytes = (i % 2) ? first : second;
    ASSERT_EQ(m.Unflatten(bytes.data(), uint32(bytes.size())), kOK);
  }
  EXPECT_EQ(counter.Allocations(), 0u);
  EXPECT_EQ(FlattenChecked(m), first);
}

TEST(MessageReadingAgain, LeavesWhatOthersHoldAlone) {
  const std::vector<uint8_t> first = FlattenChecked(*Reply(1)());
  const std::vector<uint8_t> second = FlattenChecked(*Reply(2)());
  Message m;
  ASSERT_EQ(m.Unflatten(first.data(), uint32(first.size())), kOK);

  // Held elsewhere: the inline nested Message, one of the listed ones, the raw buffer, and the
  // indices array, which another Message shares.
  MessageRef value, listed;
  ByteBufferRef raw;
  ASSERT_EQ(m.FindMessage("v", value), kOK);
  ASSERT_EQ(m.FindMessage("list", 1, listed), kOK);
  ASSERT_EQ(m.FindFlat("raw", 0, raw), kOK);
  Message sharing;
  ASSERT_EQ(m.CopyField("indices", sharing, "indices"), kOK);
  const MessageRef valueBefore = GetMessageFromPool(*value());
  const MessageRef listedBefore = GetMessageFromPool(*listed());

  // A raw item of other bytes: the held buffer must keep its own.
  MessageRef changed = Reply(2);
  ASSERT_EQ(changed()->ReplaceFlat(false, "raw", 0, FlatCountableRef(GetByteBufferFromPool(3, reinterpret_cast<const uint8*>("xyz"))), kRawDataTypeCode), kOK);
  const std::vector<uint8_t> third = FlattenChecked(*changed());
  ASSERT_EQ(m.Unflatten(third.data(), uint32(third.size())), kOK);

  EXPECT_TRUE(*value() == *valueBefore());
  EXPECT_TRUE(*listed() == *listedBefore());
  EXPECT_EQ(ToVector(raw()->GetBuffer(), raw()->GetNumBytes()), ToVector(reinterpret_cast<const uint8*>("0123456789abcdef"), 16));
  int32 index = -1;
  EXPECT_EQ(sharing.FindInt32("indices", 9, index), kOK);
  EXPECT_EQ(index, 9);  // 9 x variant 1
  MessageRef readValue;
  ASSERT_EQ(m.FindMessage("v", readValue), kOK);
  EXPECT_NE(readValue(), value());
  EXPECT_EQ(FlattenChecked(m), third);
  EXPECT_NE(third, second);
}

// A field is read again in place only when the entry's name, read as the reader reads names (up
// to the first NUL, all of its bytes when there is none), is the field's name.
TEST(MessageReadingAgain, NamesMatchAsTheyRead) {
  struct Case {
    const char* label;
    std::string held;       // the name of the field the Message holds
    std::string nameBytes;  // the bytes of the entry's name
    std::string readAs;
  };
  const Case cases[] = {
      {"same", "ab", std::string("ab\0", 3), "ab"},
      {"NUL in the middle", "a", std::string("a\0b", 3), "a"},
      {"NUL in the middle, longer held", "ab", std::string("a\0b", 3), "a"},
      {"no NUL at all", "abc", "abc", "abc"},
      {"a prefix of the held name", "abc", std::string("ab\0", 3), "ab"},
      {"held name a prefix", "ab", std::string("abc\0", 4), "abc"},
      {"empty", "", std::string("\0", 1), ""},
      {"seven characters", "abcdefg", std::string("abcdefg\0", 8), "abcdefg"},
      {"seven against eight", "abcdefg", std::string("abcdefgh\0", 9), "abcdefgh"},
      {"eight characters", "abcdefgh", std::string("abcdefgh\0", 9), "abcdefgh"},
      {"last character differs", "abcdefg", std::string("abcdefx\0", 8), "abcdefx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const testsupport::FlatBytes held =
        testsupport::FlatBytes().Header(1, 1).Entry(c.held, "LONG", testsupport::FlatBytes().U32(1));
    testsupport::FlatBytes input = testsupport::FlatBytes().Header(2, 1).U32(uint32(c.nameBytes.size()));
    input.Chars(c.nameBytes).Code("LONG").U32(4).U32(2);

    Message m;
    ASSERT_EQ(m.Unflatten(held.Data(), held.Size()), kOK);
    ASSERT_EQ(m.Unflatten(input.Data(), input.Size()), kOK);
    EXPECT_EQ(m.CountFields(), 1u);
    int32 value = 0;
    EXPECT_EQ(m.FindInt32(c.readAs.c_str(), value), kOK);
    EXPECT_EQ(value, 2);
  }
}

// A field read again in place ends as a fresh read of the same bytes ends: the same status and,
// when it reads, the same fields (compared as Messages and as their byte forms), the entry after
// it read too. The held field has the input's name and code, so each case is read again.
TEST(MessageReadingAgain, ValuesReadAsAFreshReadReadsThem) {
  using testsupport::FlatBytes;
  auto string = [](const std::string& chars) {  // one String item: count, length with the NUL, chars, NUL
    return FlatBytes().U32(1).U32(uint32_t(chars.size() + 1)).Chars(chars).Bytes({0});
  };
  struct Case {
    const char* label;
    const char* code;
    FlatBytes held;
    FlatBytes input;
  };
  const Case cases[] = {
      {"int32", "LONG", FlatBytes().U32(1), FlatBytes().U32(0xFFFFFFFE)},
      {"int32 with bytes after its item", "LONG", FlatBytes().U32(1), FlatBytes().U32(5).Bytes({1, 2, 3})},
      {"int32, two items", "LONG", FlatBytes().U32(1), FlatBytes().U32(5).U32(6)},
      {"int32, too short", "LONG", FlatBytes().U32(1), FlatBytes().Bytes({1, 2})},
      {"int64", "LLNG", FlatBytes().U32(1).U32(2), FlatBytes().U32(3).U32(0x80000000)},
      {"float", "FLOT", FlatBytes().U32(0x3F800000), FlatBytes().U32(0xBF000000)},
      {"double", "DBLE", FlatBytes().U32(0).U32(0x3FF00000), FlatBytes().U32(0).U32(0xC0000000)},
      {"bool, any byte set", "BOOL", FlatBytes().Bytes({0}), FlatBytes().Bytes({2})},
      {"bool to false", "BOOL", FlatBytes().Bytes({1}), FlatBytes().Bytes({0})},
      {"int8", "BYTE", FlatBytes().Bytes({1}), FlatBytes().Bytes({0x80})},
      {"int16", "SHRT", FlatBytes().Bytes({1, 0}), FlatBytes().Bytes({0xFF, 0x7F})},
      {"Point", "BPNT", FlatBytes().U32(0x3F800000).U32(0), FlatBytes().U32(0).U32(0x40000000)},
      {"Rect", "RECT", FlatBytes().U32(0).U32(0).U32(0).U32(0), FlatBytes().U32(0x3F800000).U32(0).U32(0).U32(0x40000000)},
      {"String, same length", "CSTR", string("Input 5 Fader"), string("Input 6 Fader")},
      {"String, inline to a block", "CSTR", string("short"), string("a String longer than inline")},
      {"String, a block to inline", "CSTR", string("a String longer than inline"), string("abc")},
      {"String, to empty", "CSTR", string("abc"), string("")},
      {"String, a NUL inside", "CSTR", string("abc"), FlatBytes().U32(1).U32(6).Chars("ab").Bytes({0}).Chars("cd").Bytes({0})},
      {"String, no NUL", "CSTR", string("abc"), FlatBytes().U32(1).U32(3).Chars("xyz")},
      {"String, two items", "CSTR", string("abc"), FlatBytes().U32(2).U32(2).Chars("a").Bytes({0}).U32(2).Chars("b").Bytes({0})},
      {"String, a length that is not the rest", "CSTR", string("abc"), FlatBytes().U32(1).U32(9).Chars("xyz").Bytes({0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto message = [&c](const FlatBytes& data) {
      return FlatBytes().Header(7, 2).Entry("v", c.code, data).Entry("z", "LONG", FlatBytes().U32(9));
    };
    const FlatBytes held = message(c.held);
    const FlatBytes input = message(c.input);
    Message again;
    ASSERT_EQ(again.Unflatten(held.Data(), held.Size()), kOK);
    Message fresh;
    const status_t freshStatus = fresh.Unflatten(input.Data(), input.Size());
    const status_t againStatus = again.Unflatten(input.Data(), input.Size());
    EXPECT_EQ(againStatus, freshStatus);
    if (freshStatus.IsOK() && againStatus.IsOK()) {
      EXPECT_TRUE(again == fresh) << again.ToString().GetChars() << " against " << fresh.ToString().GetChars();
      EXPECT_EQ(FlattenChecked(again), FlattenChecked(fresh));
      EXPECT_EQ(again.CountFields(), 2u);
    }
  }
}
