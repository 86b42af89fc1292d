// SpdLogCallback: brings the zorbel and orvacommon libraries' log lines into the plug-in's log.
//
// Registered with zorbel's logging (zorbel::AddLogCallback) by LoggingSetup. Each assembled line
// goes to spdlog's default logger of the moment with its own source file, line and function:
// critical errors, errors, warnings and information at the matching spdlog level; debug and trace
// lines are dropped (the libraries are chatty there and the log file is what support reads); a
// line without a severity (0 or negative) is written at the "off" level.
//
// Called on whichever thread logs, under zorbel's log mutex. zorbel holds a counting reference to
// the object and releases it only when the library unloads, so the object outlives its
// LoggingSetup; detach() is how the LoggingSetup stops it from forwarding once it is gone.
#ifndef UTIL_SPDLOGCALLBACK_H
#define UTIL_SPDLOGCALLBACK_H

#include <spdlog/common.h>

#include <mutex>

#include "syslog/LogLineCallback.h"

class SpdLogCallback : public zorbel::LogLineCallback {
 public:
  SpdLogCallback() = default;

  /** From now on every line is dropped. Waits for a line being forwarded on another thread. */
  void detach();

  /** The spdlog level of a zorbel severity; false when lines of that severity are dropped. */
  static bool levelForSeverity(zorbel::int32 severity, spdlog::level::level_enum& level);

 protected:
  void LogLine(const zorbel::LogCallbackArgs& line) override;

 private:
  std::mutex mutex;  // orders detach() against a line being forwarded; never contended otherwise
  bool attached = true;
};

#endif
