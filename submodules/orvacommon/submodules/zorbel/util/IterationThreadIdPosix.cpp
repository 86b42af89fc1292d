// POSIX (Linux) source of the calling thread's id for iterator registration.
#include <sys/syscall.h>
#include <unistd.h>

#include "util/HashtableSupport.h"

namespace zorbel {

uint32 GetIterationThreadId() {
  // Cached per thread: registration asks for it on every iterator construction.
  static thread_local const uint32 tId = uint32(::syscall(SYS_gettid));
  return tId;
}

}  // namespace zorbel
