// zorbel::LogCallback: a receiver of every log record (registered with zorbel::AddLogCallback).
//
// Callbacks are called in registration order on the logging thread, with the process-wide log
// mutex held: they must not wait for another thread that logs. They may log again themselves (the
// mutex is recursive); such a nested record reaches every callback before the outer one goes on.
// Each callback decides by itself which levels it keeps.
#ifndef ZORBEL_SYSLOG_LOGCALLBACK_H
#define ZORBEL_SYSLOG_LOGCALLBACK_H

#include "syslog/LogCallbackArgs.h"
#include "util/RefCount.h"

namespace zorbel {

class LogCallback : public RefCountable {
 public:
  LogCallback() = default;
  ~LogCallback() override = default;

  /** One record; the record and its arguments are valid only during the call. */
  virtual void Log(const LogCallbackArgs& record) = 0;

  /** Pushes out anything the callback holds back (zorbel::FlushLog). */
  virtual void Flush() = 0;
};

typedef ConstRef<LogCallback> ConstLogCallbackRef;
typedef Ref<LogCallback> LogCallbackRef;

}  // namespace zorbel

#endif
