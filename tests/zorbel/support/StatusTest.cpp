#include <gtest/gtest.h>

#include "support/ZorbelSupport.h"

using namespace zorbel;

TEST(Status, PrintableTextAndIdentity) {
  EXPECT_STREQ(kOK.GetText(), "OK");
  EXPECT_TRUE(kOK.IsOK());
  EXPECT_STREQ(kDataNotFound.GetText(), "Data not Found");
  EXPECT_TRUE(kDataNotFound.IsError());
  // The same wording in another text pointer is another status.
  static const char kSameWording[] = "Data not Found";
  EXPECT_NE(status_t(kSameWording), kDataNotFound);
  status_t copy = kDataNotFound;
  EXPECT_EQ(copy, kDataNotFound);
}
