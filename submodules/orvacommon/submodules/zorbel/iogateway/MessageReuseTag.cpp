#include "iogateway/MessageReuseTag.h"

namespace zorbel {

namespace {
Mutex gMessageReuseTagMutex(true);  // made at load, before any set-up object could disable it
}

const Mutex& GetMessageReuseTagMutex() { return gMessageReuseTagMutex; }

}  // namespace zorbel
