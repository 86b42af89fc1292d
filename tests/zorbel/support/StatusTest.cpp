/*
 * Checks that a status is told apart by the text pointer it holds and not by the wording, and that
 * the predefined constants keep their texts. The constants are compared with a parallel table and
 * with each other, then with a status built from an operating-system error code.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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

TEST(Status, ConstantTextsInOrder) {
  const status_t* const kConstants[] = {&kOK,          &kError,        &kOutOfMemory,  &kUnimplemented,
                                        &kAccessDenied, &kDataNotFound, &kFileNotFound, &kBadArgument,
                                        &kBadData,     &kBadObject,    &kTimedOut,     &kIOError,
                                        &kLockFailed,  &kTypeMismatch, &kZLibError,    &kSSLError,
                                        &kLogicError};
  static const char* const kTexts[] = {"OK",           "Error",          "Out of Memory", "Unimplemented",
                                       "Access Denied", "Data not Found", "File not Found", "Bad Argument",
                                       "Bad Data",     "Bad Object",     "Timed Out",      "I/O Error",
                                       "Lock Failed",  "Type Mismatch",  "ZLib Error",     "SSL Error",
                                       "Logic Error"};
  // The two tables are paired by index, so an entry added to only one of them stops the build
  // before the loop can read past the shorter one.
  static_assert(sizeof(kConstants) / sizeof(kConstants[0]) == sizeof(kTexts) / sizeof(kTexts[0]), "");
  const size_t n = sizeof(kTexts) / sizeof(kTexts[0]);
  for (size_t i = 0; i < n; i++) {
    EXPECT_STREQ(kConstants[i]->GetText(), kTexts[i]);
    // With 17 constants this makes 289 comparisons. It fails if two constants compare equal or if
    // one differs from itself.
    for (size_t j = 0; j < n; j++) EXPECT_EQ(*kConstants[i] == *kConstants[j], i == j) << i << " " << j;
  }
  // The operating-system status carries the runtime library's wording and is none of the constants.
  const status_t os = OSErrorStatus(ENOENT);
  EXPECT_TRUE(os.IsError());
  EXPECT_STREQ(os.GetText(), strerror(ENOENT));
  for (size_t i = 0; i < n; i++) EXPECT_NE(os, *kConstants[i]);
}
