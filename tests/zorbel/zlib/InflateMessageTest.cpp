// Unpacking compressed Messages: the inner Message under the outer what code.
#include <gtest/gtest.h>

#include "ZLibTestBlocks.h"
#include "message/Message.h"
#include "zlib/ZLibUtilityFunctions.h"

using namespace zorbel;
using testsupport::IndependentDeflater;

namespace {

// The buffer is sized from FlattenedSize() first, since Flatten() gets only a pointer and no
// length to check against.
std::vector<uint8_t> Flat(const Message& m) {
  std::vector<uint8_t> b(m.FlattenedSize());
  m.Flatten(b.data());
  return b;
}

// Wraps a codec block the way InflateMessage reads it, as raw bytes in the "_zlib" field. The
// extra "ignored" field lets a test show that outer fields do not reach the result.
MessageRef Outer(uint32 what, const std::vector<uint8_t>& block) {
  MessageRef outer = GetMessageFromPool(what);
  (void)outer()->AddData("_zlib", kRawDataTypeCode, block.data(), uint32(block.size()));
  (void)outer()->AddInt32("ignored", 1);
  return outer;
}

}  // namespace

TEST(InflateMessageTest, UnpacksUnderTheOuterWhatCode) {
  Message inner(FourCC("innr"));
  ASSERT_TRUE(inner.AddString("name", "Desk A").IsOK());
  ASSERT_TRUE(inner.AddInt32("channels", 96).IsOK());
  IndependentDeflater peer(6);
  MessageRef out = InflateMessage(Outer(FourCC("rrdb"), peer.Block(Flat(inner), true)));
  ASSERT_NE(out(), nullptr);
  // The inner Message was flattened with 'innr', so 'rrdb' here shows that the outer code replaced
  // it.
  EXPECT_EQ(out()->What(), FourCC("rrdb"));
  EXPECT_EQ(out()->GetString("name"), String("Desk A"));
  int32 channels = 0;
  EXPECT_TRUE(out()->FindInt32("channels", channels).IsOK());
  EXPECT_EQ(channels, 96);
  EXPECT_EQ(out()->GetFieldTypeCode("ignored"), 0u);
}

TEST(InflateMessageTest, PlainGarbageAndNull) {
  MessageRef plain = GetMessageFromPool(FourCC("plan"));
  (void)plain()->AddInt32("x", 1);
  EXPECT_EQ(InflateMessage(plain)(), plain());  // the same Message
  EXPECT_EQ(InflateMessage(MessageRef())(), nullptr);
  // Ten bytes are enough for the 8-byte header, but the first four read as 0x04030201, which is
  // neither block marker, 0x7A6C6962 or 0x7A6C6963.
  EXPECT_EQ(InflateMessage(Outer(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))(), nullptr);

  // A good block whose raw bytes are no Message.
  IndependentDeflater peer(6);
  EXPECT_EQ(InflateMessage(Outer(1, peer.Block({'n', 'o', 't', ' ', 'a', ' ', 'm', 's', 'g'}, true)))(), nullptr);

  // "_zlib" holding a nested Message instead of raw bytes.
  MessageRef odd = GetMessageFromPool(2);
  (void)odd()->AddMessage("_zlib", GetMessageFromPool(3));
  EXPECT_EQ(InflateMessage(odd)(), nullptr);
}
