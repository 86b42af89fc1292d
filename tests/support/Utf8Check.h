// Whether a text is well-formed UTF-8, as the C library's converter reads it (iconv from "UTF-8",
// which refuses cut sequences, lone continuation bytes, overlong forms, surrogates and codes past
// U+10FFFF): a check that shares no code with the project's own escaping, for tests of what a log
// file or a shown name may hold.
//
//   EXPECT_TRUE(testsupport::IsWellFormedUtf8(readFile(log)));
#ifndef TESTS_SUPPORT_UTF8CHECK_H
#define TESTS_SUPPORT_UTF8CHECK_H

#include <iconv.h>

#include <cerrno>
#include <string>

namespace testsupport {

inline bool IsWellFormedUtf8(const std::string& text) {
  const iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  bool wellFormed = true;
  while (wellFormed && inLeft > 0) {
    char out[4096];
    char* outAt = out;
    size_t outLeft = sizeof(out);
    // A full output buffer (E2BIG) only means the next round goes on where this one stopped.
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG)
      wellFormed = false;
  }
  iconv_close(converter);
  return wellFormed;
}

}  // namespace testsupport

#endif
