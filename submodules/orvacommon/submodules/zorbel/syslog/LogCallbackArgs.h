// zorbel::LogCallbackArgs: one log record as the sinks and callbacks receive it.
//
// A record carries the printf-style format and, by pointer, the caller's argument list: it lives
// only for the duration of the log call that made it. Every sink formats with its own copy of the
// arguments (FormatText, WriteText), so the same record can be formatted any number of times. A
// record without an argument list (an assembled line) holds its text literally.
#ifndef ZORBEL_SYSLOG_LOGCALLBACKARGS_H
#define ZORBEL_SYSLOG_LOGCALLBACKARGS_H

#include <cstdarg>
#include <cstdio>

#include "support/ZorbelSupport.h"

namespace zorbel {

class LogCallbackArgs {
 public:
  /** The empty record: when 0, level 4 (informational), empty source texts, line 0, empty text. */
  LogCallbackArgs();

  /** argList may be null: the text is then literal, not a format. */
  LogCallbackArgs(int64 when, int32 level, const char* sourceFile, const char* sourceFunction, int32 sourceLine,
                  const char* text, va_list* argList);

  /** Seconds since 1970 (wall clock) at the log call. */
  int64 GetWhen() const { return mWhen; }
  int32 GetLogLevel() const { return mLogLevel; }
  /** The path as the build recorded it; empty text when not given. */
  const char* GetSourceFile() const { return mSourceFile; }
  const char* GetSourceFunction() const { return mSourceFunction; }
  /** -1 when not given. */
  int32 GetSourceLineNumber() const { return mSourceLine; }
  /** The format, or the literal text when there is no argument list. */
  const char* GetText() const { return mText; }
  /** The caller's argument list, or null; use it only through a va_copy. */
  va_list* GetArgList() const { return mArgList; }

  /** This record with another, literal text (no argument list). */
  LogCallbackArgs WithLiteralText(const char* text) const;

  /** Formats the text into buffer like vsnprintf (size bytes, terminator included), with the
   *  control characters of its text arguments escaped (FormatLogText): answers the length the
   *  whole text has, which is size or more when it was cut, negative on a format error. A literal
   *  text is copied as it is. */
  int FormatText(char* buffer, size_t size) const;

  /** Writes the text to file the same way; answers like vfprintf. */
  int WriteText(FILE* file) const;

 private:
  int64 mWhen;
  int32 mLogLevel;
  const char* mSourceFile;
  const char* mSourceFunction;
  int32 mSourceLine;
  const char* mText;
  va_list* mArgList;  // the caller's; null for a literal text
};

}  // namespace zorbel

#endif
