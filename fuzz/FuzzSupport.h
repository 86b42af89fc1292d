// What the libFuzzer targets share: quiet output that still formats every log record (so that the
// format strings meet the fuzzed values), the process set-up that sessions and threads need, and
// the check that ends a run on a broken promise.
#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

#include <cstdio>
#include <cstdlib>

#include "syslog/LogLineCallback.h"
#include "syslog/SysLog.h"
#include "system/SetupSystem.h"

namespace fuzzsupport {

/** Formats every log record and drops it. */
class DiscardingLogger : public zorbel::LogLineCallback {
 protected:
  void LogLine(const zorbel::LogCallbackArgs&) override {}
};

/** For LLVMFuzzerInitialize: dumps to standard output go nowhere, the console logs nothing, and
 *  log records are formatted and dropped. */
inline void QuietOutput() {
  if (freopen("/dev/null", "w", stdout) == nullptr) return;
  (void)zorbel::SetConsoleLogLevel(zorbel::ZORBEL_LOG_NONE);
  (void)zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(new DiscardingLogger()));
}

/** For LLVMFuzzerInitialize of targets that make sessions, gateways of a connection or threads:
 *  the process's set-up object, made once and kept for the whole run. */
inline void SetUpSystem() {
  static zorbel::CompleteSetupSystem* const sSetup = new zorbel::CompleteSetupSystem();
  (void)sSetup;
}

/** Aborts the run, naming what failed, unless condition holds. */
inline void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "fuzz check failed: %s\n", what);
  abort();
}

}  // namespace fuzzsupport

#endif
