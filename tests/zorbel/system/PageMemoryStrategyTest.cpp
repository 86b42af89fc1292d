// Pages straight from the system: a block keeps its bytes as it grows over many pages (the pages
// move instead of being copied) and as it shrinks again, and a byte buffer on the strategy grows
// and keeps its bytes as any other.
#include <gtest/gtest.h>

#include <vector>

#include "system/PageMemoryStrategy.h"
#include "util/ByteBuffer.h"

using namespace zorbel;

namespace {

uint8 Pattern(size_t i) { return uint8((i * 131) ^ (i >> 12)); }

TEST(PageMemoryStrategyTest, ABlockKeepsItsBytesAsItGrowsAndShrinks) {
  PageMemoryStrategy& pages = PageMemoryStrategy::Get();
  const size_t sizes[] = {100, 5000, 1 << 20, 16 << 20, 3000};
  uint8* block = static_cast<uint8*>(pages.Allocate(sizes[0]));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < sizes[0]; i++) block[i] = Pattern(i);
  for (size_t k = 1; k < sizeof(sizes) / sizeof(sizes[0]); k++) {
    SCOPED_TRACE(sizes[k]);
    block = static_cast<uint8*>(pages.Reallocate(block, sizes[k], sizes[k - 1], true));
    ASSERT_NE(block, nullptr);
    const size_t kept = (sizes[k] < sizes[k - 1]) ? sizes[k] : sizes[k - 1];
    size_t wrong = 0;
    for (size_t i = 0; i < kept; i++) wrong += (block[i] != Pattern(i)) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    for (size_t i = kept; i < sizes[k]; i++) block[i] = Pattern(i);
  }
  pages.Release(block, sizes[4]);

  ByteBuffer buffer(10, nullptr, &pages);
  ASSERT_EQ(buffer.GetNumBytes(), 10u);
  EXPECT_EQ(buffer.GetMemoryAllocationStrategy(), &pages);
  for (uint32 i = 0; i < 10; i++) buffer.GetBuffer()[i] = Pattern(i);
  ASSERT_TRUE(buffer.Resize(4 << 20, true).IsOK());
  for (uint32 i = 0; i < 10; i++) EXPECT_EQ(buffer.GetBuffer()[i], Pattern(i));
  buffer.GetBuffer()[(4 << 20) - 1] = 7;  // the whole block is there to write
  ASSERT_TRUE(buffer.SetBuffer(64 * 1024, nullptr).IsOK());
  EXPECT_EQ(buffer.GetNumBytes(), 64 * 1024u);
}

}  // namespace
