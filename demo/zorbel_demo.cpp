// A small demonstration of the foundation library: prints the status texts.
#include <cstdio>

#include "support/ZorbelSupport.h"

int main() {
  using namespace zorbel;
  const status_t all[] = {kOK,         kError,       kOutOfMemory,  kUnimplemented, kAccessDenied,
                          kDataNotFound, kFileNotFound, kBadArgument, kBadData,       kBadObject,
                          kTimedOut,   kIOError,     kLockFailed,   kTypeMismatch,  kZLibError,
                          kSSLError,   kLogicError};
  for (const status_t& s : all) std::printf("%s\n", s.GetText());
  return 0;
}
