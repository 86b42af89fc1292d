/*
 * Prints admitted records to standard output in two steps, first the prefix and then the text;
 * each step checks the level for itself and flushes, so output appears at once even when stdout is
 * buffered.
 */
#include "syslog/DefaultConsoleLogger.h"

#include <cstdio>

#include "syslog/SysLog.h"

namespace zorbel {

DefaultConsoleLogger::DefaultConsoleLogger() : mLevel(ZORBEL_LOG_INFO) {}

void DefaultConsoleLogger::WritePrefix(const LogCallbackArgs& record, const char* prefix) {
  if (!IsLevelAdmitted(GetLogLevel(), record.GetLogLevel())) return;
  fputs(prefix, stdout);
  fflush(stdout);
}

void DefaultConsoleLogger::Log(const LogCallbackArgs& record) {
  if (!IsLevelAdmitted(GetLogLevel(), record.GetLogLevel())) return;
  (void)record.WriteText(stdout);
  fflush(stdout);
}

void DefaultConsoleLogger::Flush() { fflush(stdout); }

}  // namespace zorbel
