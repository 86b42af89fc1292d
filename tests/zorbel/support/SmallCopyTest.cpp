// The call-free copy of a few bytes: every size around its runs' edges, from and into blocks of
// exactly that size (a byte read or written past them is an error under the sanitizers).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/SmallCopy.h"

using namespace zorbel;

TEST(SmallCopy, CopiesExactlyItsBytesAtEverySize) {
  for (uint32 n = 0; n <= 40; n++) {
    SCOPED_TRACE(n);
    std::unique_ptr<uint8[]> source(new uint8[n]);
    std::unique_ptr<uint8[]> dest(new uint8[n]);
    for (uint32 i = 0; i < n; i++) {
      source[i] = uint8(i * 7 + 1);
      dest[i] = 0;
    }
    CopySmall(dest.get(), source.get(), n);
    EXPECT_EQ(std::vector<uint8>(dest.get(), dest.get() + n), std::vector<uint8>(source.get(), source.get() + n));
  }
}
