/*
 * Holds one log record and formats its text on demand. mArgList picks the mode: with a list the
 * text is a format, without one it is output as it stands, percent signs included. The
 * constructors turn null texts into empty ones, so the formatting methods need no null checks.
 */
#include "syslog/LogCallbackArgs.h"

#include <cstring>

#include "syslog/LogText.h"
#include "syslog/SysLog.h"

namespace zorbel {

LogCallbackArgs::LogCallbackArgs()
    : mWhen(0), mLogLevel(ZORBEL_LOG_INFO), mSourceFile(""), mSourceFunction(""), mSourceLine(0), mText(""),
      mArgList(nullptr) {}

LogCallbackArgs::LogCallbackArgs(int64 when, int32 level, const char* sourceFile, const char* sourceFunction,
                                 int32 sourceLine, const char* text, va_list* argList)
    : mWhen(when), mLogLevel(level), mSourceFile(sourceFile ? sourceFile : ""),
      mSourceFunction(sourceFunction ? sourceFunction : ""), mSourceLine(sourceLine), mText(text ? text : ""),
      mArgList(argList) {}

LogCallbackArgs LogCallbackArgs::WithLiteralText(const char* text) const {
  LogCallbackArgs ret(*this);
  ret.mText = text ? text : "";
  ret.mArgList = nullptr;
  return ret;
}

int LogCallbackArgs::FormatText(char* buffer, size_t size) const {
  if (mArgList == nullptr) {
    const size_t len = strlen(mText);
    if (size > 0) {
      // For "hello" and size 4, this stores "hel" plus the terminator and still answers 5.
      const size_t n = (len < size) ? len : size - 1;
      memcpy(buffer, mText, n);
      buffer[n] = '\0';
    }
    return int(len);
  }
  // Formatting uses up a va_list; the copy keeps the caller's list usable for the next sink.
  va_list copy;
  va_copy(copy, *mArgList);
  const int ret = FormatLogText(buffer, size, mText, copy);
  va_end(copy);
  return ret;
}

int LogCallbackArgs::WriteText(FILE* file) const {
  if (mArgList == nullptr) return fputs(mText, file);
  va_list copy;
  va_copy(copy, *mArgList);
  const int ret = WriteLogText(file, mText, copy);
  va_end(copy);
  return ret;
}

}  // namespace zorbel
