// Helpers of the logging tests: a callback that records what reaches it, and a guard that puts the
// process-wide sink levels back after a test.
#ifndef TESTS_ZORBEL_SYSLOG_LOGTESTSUPPORT_H
#define TESTS_ZORBEL_SYSLOG_LOGTESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "syslog/LogCallback.h"
#include "syslog/SysLog.h"

namespace logtest {

struct Received {
  int32_t level;
  std::string file;
  std::string function;
  int32_t line;
  std::string text;  // formatted
};

// Registered once and never removed (the facility has no removal): tests switch it on and off.
class RecordingCallback : public zorbel::LogCallback {
 public:
  void Log(const zorbel::LogCallbackArgs& a) override {
    if (!mEnabled) return;
    char buf[4096];
    a.FormatText(buf, sizeof(buf));
    mRecords.push_back({a.GetLogLevel(), a.GetSourceFile(), a.GetSourceFunction(), a.GetSourceLineNumber(), buf});
    if (mOnLog) mOnLog(a);
  }
  void Flush() override { mFlushes++; }

  bool mEnabled = false;
  std::vector<Received> mRecords;
  std::function<void(const zorbel::LogCallbackArgs&)> mOnLog;
  int mFlushes = 0;
};

// Restores the console and file sink settings when it goes.
class SinkLevelGuard {
 public:
  SinkLevelGuard() : mConsole(zorbel::GetConsoleLogLevel()), mFile(zorbel::GetFileLogLevel()) {}
  ~SinkLevelGuard() {
    zorbel::SetFileLogLevel(mFile);
    // Quietly: the level change itself logs at the debug level.
    zorbel::SetConsoleLogLevel(zorbel::ZORBEL_LOG_NONE);
    zorbel::SetConsoleLogLevel(mConsole);
  }

 private:
  int32_t mConsole;
  int32_t mFile;
};

}  // namespace logtest

#endif
