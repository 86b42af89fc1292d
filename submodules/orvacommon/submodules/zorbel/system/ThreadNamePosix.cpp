/*
 * Gives the calling thread a name, cut to at most 15 characters.
 */
#include "system/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace zorbel {

void SetCurrentThreadName(const char* name) {
  if (name == nullptr) return;
  char shortName[16];  // Linux refuses longer names outright
  strncpy(shortName, name, sizeof(shortName) - 1);
  // strncpy writes no terminator when name has 15 or more characters.
  shortName[sizeof(shortName) - 1] = '\0';
  (void)pthread_setname_np(pthread_self(), shortName);
}

}  // namespace zorbel
