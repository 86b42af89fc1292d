#include <gtest/gtest.h>

#include "util/MiscUtilityFunctions.h"

using namespace zorbel;

TEST(ParseInt64, Cases) {
  struct Case {
    const char* text;
    int64 value;
  };
  static const Case kCases[] = {
      {"123abc", 123},
      {"-42", -42},
      {"--7", 7},
      {"---5", -5},
      {" 5", 0},  // no white space is skipped
      {"+5", 0},  // nor a plus sign
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"18446744073709551615", -1},   // 2^64 - 1 read as unsigned, then taken as two's complement
      {"18446744073709551616", 0},    // the digit run wraps modulo 2^64
      {"18446744073709551617x", 1},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseInt64(c.text), c.value) << '"' << c.text << '"';
}
