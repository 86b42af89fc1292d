// zorbel::DefaultConsoleLogger: the console sink of the logging facility (standard output).
//
// The one process-wide instance belongs to the logging facility and is used under the log mutex.
// It admits a record when its own level is not "None" and the record's level is at most its own;
// the facility prints the prefix (WritePrefix), then the text (Log). Flushes after every write.
#ifndef ZORBEL_SYSLOG_DEFAULTCONSOLELOGGER_H
#define ZORBEL_SYSLOG_DEFAULTCONSOLELOGGER_H

#include <atomic>

#include "syslog/LogCallback.h"

namespace zorbel {

class DefaultConsoleLogger : public LogCallback {
 public:
  DefaultConsoleLogger();

  void Log(const LogCallbackArgs& record) override;
  void Flush() override;

  /** Prints the record's prefix when the record is admitted. */
  void WritePrefix(const LogCallbackArgs& record, const char* prefix);

  /** 0 ("None") to 6; default 4. Readable without the log mutex. */
  int32 GetLogLevel() const { return mLevel.load(std::memory_order_relaxed); }
  void SetLogLevel(int32 level) { mLevel.store(level, std::memory_order_relaxed); }

 private:
  std::atomic<int32> mLevel;
};

}  // namespace zorbel

#endif
