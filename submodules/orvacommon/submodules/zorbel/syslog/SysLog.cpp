#include "syslog/SysLog.h"

#include <cstdarg>
#include <cstdio>

#include "syslog/FailureReports.h"

namespace zorbel {

// Minimal sink until the full logging facility stands: everything goes to standard output.
status_t LogAtLevel(const char* sourceFile, const char* sourceFunction, int32 sourceLine, int32 level,
                    const char* format, ...) {
  (void)sourceFile;
  (void)sourceFunction;
  (void)sourceLine;
  (void)level;
  // An allocation failed inside an out-of-memory report: writing could fail the same way again.
  if (GetOutOfMemoryNestLevel() >= 2) return kOK;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  return kOK;
}

}  // namespace zorbel
