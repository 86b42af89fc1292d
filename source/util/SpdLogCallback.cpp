#include "util/SpdLogCallback.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "syslog/SysLog.h"

void SpdLogCallback::detach() {
  const std::lock_guard<std::mutex> lock(mutex);
  attached = false;
}

bool SpdLogCallback::levelForSeverity(zorbel::int32 severity, spdlog::level::level_enum& level) {
  switch (severity) {
    case zorbel::ZORBEL_LOG_CRITICAL_ERROR:
      level = spdlog::level::critical;
      return true;
    case zorbel::ZORBEL_LOG_ERROR:
      level = spdlog::level::err;
      return true;
    case zorbel::ZORBEL_LOG_WARNING:
      level = spdlog::level::warn;
      return true;
    case zorbel::ZORBEL_LOG_INFO:
      level = spdlog::level::info;
      return true;
    default:
      break;
  }
  if (severity > zorbel::ZORBEL_LOG_INFO) return false;
  level = spdlog::level::off;
  return true;
}

void SpdLogCallback::LogLine(const zorbel::LogCallbackArgs& line) {
  spdlog::level::level_enum level;
  if (!levelForSeverity(line.GetLogLevel(), level)) return;

  const std::lock_guard<std::mutex> lock(mutex);
  if (!attached) return;
  // A copy of the default logger, not the raw pointer: a test or a later set-up may replace the
  // default logger while a library thread logs.
  const std::shared_ptr<spdlog::logger> logger = spdlog::default_logger();
  if (!logger) return;
  const spdlog::source_loc location(line.GetSourceFile(), std::max(0, int(line.GetSourceLineNumber())),
                                    line.GetSourceFunction());
  // The text goes in as it is, never as a format: it may carry braces from the network.
  logger->log(location, level, spdlog::string_view_t(line.GetText()));
}
