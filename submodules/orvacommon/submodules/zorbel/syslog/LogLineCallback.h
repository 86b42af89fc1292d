// zorbel::LogLineCallback: a LogCallback that assembles records into whole lines.
//
// Records are formatted into a fixed 2048-byte buffer; every completed line goes to LogLine with the
// level and source of the record that completed it. Text without a newline stays pending until a
// later record ends the line or Flush hands it on. A record longer than the free space is cut: its
// complete lines and then the cut rest are handed on, and the buffer starts empty again. Never
// allocates. Called under the log mutex; LogLine must not log through zorbel itself (it would
// re-enter the line assembly).
#ifndef ZORBEL_SYSLOG_LOGLINECALLBACK_H
#define ZORBEL_SYSLOG_LOGLINECALLBACK_H

#include "syslog/LogCallback.h"

namespace zorbel {

class LogLineCallback : public LogCallback {
 public:
  LogLineCallback();

  void Log(const LogCallbackArgs& record) override;
  /** Hands pending text on as one line (with the last record's level and source); nothing when
   *  nothing is pending. */
  void Flush() override;

  /** Bytes of the line buffer; it holds at most kLineBufferSize - 2 characters of pending text,
   *  because its last byte is always a terminator. */
  static constexpr uint32 kLineBufferSize = 2048;

 protected:
  /** One complete line, without its newline, as the record's literal text. */
  virtual void LogLine(const LogCallbackArgs& lineRecord) = 0;

 private:
  LogCallbackArgs mLastLog;  // text and arguments not kept: they die with their log call
  char mBuffer[kLineBufferSize];
  char* mWritePos;  // where the next text is appended; mBuffer when nothing is pending
};

}  // namespace zorbel

#endif
