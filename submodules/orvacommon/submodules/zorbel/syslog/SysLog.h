// The zorbel library's logging entry points.
//
// All code logs through zorbel::LogAtLevel with its call site's source location, printf-style.
// Each record goes to the file sink, then the console sink, then every registered callback, under
// the process-wide recursive log mutex. Any thread may log.
#ifndef ZORBEL_SYSLOG_SYSLOG_H
#define ZORBEL_SYSLOG_SYSLOG_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** Log levels: a smaller number is more severe. */
enum : int32 {
  ZORBEL_LOG_NONE = 0,
  ZORBEL_LOG_CRITICAL_ERROR = 1,
  ZORBEL_LOG_ERROR = 2,
  ZORBEL_LOG_WARNING = 3,
  ZORBEL_LOG_INFO = 4,
  ZORBEL_LOG_DEBUG = 5,
  ZORBEL_LOG_TRACE = 6,
};

/** Logs one record; always answers success. */
status_t LogAtLevel(const char* sourceFile, const char* sourceFunction, int32 sourceLine, int32 level,
                    const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace zorbel

/** Logs at the given level with the call site's source location. */
#define ZLOG(level, ...) ::zorbel::LogAtLevel(__FILE__, __func__, __LINE__, (level), __VA_ARGS__)

#endif
