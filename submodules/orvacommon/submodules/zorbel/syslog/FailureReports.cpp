#include <csignal>
#include <cstdlib>

#include "syslog/SysLog.h"

namespace zorbel {

void AssertionFailed(const char* sourceFile, const char* sourceFunction, int sourceLine,
                     const char* message) {
  LogAtLevel(sourceFile, sourceFunction, sourceLine, ZORBEL_LOG_CRITICAL_ERROR,
             "ASSERTION FAILED: (%s:%i) %s\n", sourceFile, sourceLine, message);
  std::raise(SIGTRAP);
  std::abort();
}

void WarnOutOfMemory(const char* sourceFile, int sourceLine) {
  LogAtLevel(__FILE__, __func__, __LINE__, ZORBEL_LOG_CRITICAL_ERROR,
             "ERROR--MEMORY ALLOCATION FAILURE!  (%i bytes at %s:%i)\n", -1, sourceFile, sourceLine);
}

}  // namespace zorbel
