#include "iogateway/MessageReuseTag.h"

namespace zorbel {

const Mutex& GetMessageReuseTagMutex() {
  // Enabled: it is made at load (below), before any set-up object could declare the process
  // single-threaded.
  static const Mutex sMutex(true);
  return sMutex;
}

namespace {
[[maybe_unused]] const Mutex& gReuseTagMutexAtLoad = GetMessageReuseTagMutex();
}

}  // namespace zorbel
