// The zorbel library's logging facility.
//
// All code logs through zorbel::LogAtLevel (usually the ZLOG macro) with its call site's source
// location and a printf-style format. Each record goes, in this order, to the file sink, to the
// console sink (standard output) and to every registered callback, under the process-wide
// recursive log mutex, so records of different threads reach every sink whole and in one order,
// and a sink or callback may log again on the same thread. The file and console sinks print a
// prefix "[L MM/DD hh:mm:ss] [file:line] " before the text; callbacks get the raw record. Every
// sink formats it with LogText's formatting, which writes the text arguments (%s, %c) with their
// control characters escaped, so that a name from the network cannot start a log line of its own.
//
// A sink admits a record when the sink's level is not "None" (0) and the record's level is at most
// the sink's: a smaller number is more severe. The console starts at 4 (informational), the file
// sink at 0 (idle). Any thread may log. At unload the registered callbacks are released and the
// open log file is closed ("Closing Log file" is its last line); after that nothing is logged.
#ifndef ZORBEL_SYSLOG_SYSLOG_H
#define ZORBEL_SYSLOG_SYSLOG_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class LogCallback;
class String;
template <class T>
class ConstRef;
template <class T>
class Queue;

/** Log levels: a smaller number is more severe. */
enum : int32 {
  ZORBEL_LOG_NONE = 0,
  ZORBEL_LOG_CRITICAL_ERROR = 1,
  ZORBEL_LOG_ERROR = 2,
  ZORBEL_LOG_WARNING = 3,
  ZORBEL_LOG_INFO = 4,
  ZORBEL_LOG_DEBUG = 5,
  ZORBEL_LOG_TRACE = 6,
  NUM_ZORBEL_LOG_LEVELS
};

/** Logs one record; always answers success. sourceFile and sourceFunction may be null. */
status_t LogAtLevel(const char* sourceFile, const char* sourceFunction, int32 sourceLine, int32 level,
                    const char* format, ...) __attribute__((format(printf, 5, 6)));

/** The same delivery without a prefix and without a source location: continues a line begun by an
 *  earlier call. Always answers success. */
status_t LogUnprefixed(int32 level, const char* format, ...) __attribute__((format(printf, 2, 3)));

/** Flushes every registered callback, in registration order. The file and console sinks flush
 *  after every record already. */
status_t FlushLog();

/** Registers a callback (once: registering it again changes nothing). There is no removal: a
 *  callback stays registered until the library unloads (or the process ends), when its reference
 *  is released; its owner keeps it alive that long (a non-counting reference is fine for that).
 *  kOutOfMemory when the table cannot grow, kBadArgument for a null reference. */
status_t AddLogCallback(const ConstRef<LogCallback>& callback);

/** Sets the console sink's level, then logs "Console logging level set to: ..." at level 5. */
status_t SetConsoleLogLevel(int32 level);
int32 GetConsoleLogLevel();

/** The larger of the file sink's and the console sink's levels (callbacks do not count): code asks
 *  it before building expensive debug or trace texts. Reads without the log mutex. */
int32 GetMaxLogLevel();

/** The level's name ("None" ... "Trace"; "???" for any other number). */
const char* GetLogLevelName(int32 level);

/** The prefix letter: the first character of the level's name. */
char GetLogLevelLetter(int32 level);

/** Whether a sink at sinkLevel takes a record at recordLevel. A sink at "None" takes nothing. */
inline bool IsLevelAdmitted(int32 sinkLevel, int32 recordLevel) {
  return sinkLevel > ZORBEL_LOG_NONE && recordLevel <= sinkLevel;
}

/** Builds the prefix of a record made at `when` (seconds since 1970, shown in local time):
 *  "[%c %02i/%02i %02i:%02i:%02i] [%s" with the level letter, month, day, hour, minute, second and
 *  the source file's name, cut to 47 characters, then ":%i] " with the line (at most 15). The file
 *  name is the part of the path after its last '/' or '\\'. bufferSize should be at least 64. */
void BuildLogPrefix(char* buffer, uint32 bufferSize, int64 when, int32 level, const char* sourceFile,
                    int32 sourceLine);

// ---- File sink settings (the sink is idle until its level is raised) ------------------------------

/** 0 ("None", the default) disables the file sink. */
status_t SetFileLogLevel(int32 level);
int32 GetFileLogLevel();
/** The file-name pattern (CalendarTime tokens); empty for "%f.log". Takes effect with the next file. */
status_t SetFileLogName(const String& pattern);
/** Rotation size in bytes; 0xFFFFFFFF for none (the default). */
status_t SetFileLogMaximumSize(uint32 maxBytes);
/** Files kept, the open one included; 0xFFFFFFFF keeps all (the default). */
status_t SetMaxNumLogFiles(uint32 maxFiles);
/** gzip-compress closed log files. */
status_t SetFileLogCompressionEnabled(bool enabled);
/** Closes the open log file (compressing it when that is on); the next admitted record opens a new one. */
status_t CloseCurrentLogFile();
/** The name of the open log file, empty when none. */
String GetCurrentLogFileName();

// ---- Build settings ------------------------------------------------------------------------------

/** The library's build settings, one text each. */
Queue<String> GetBuildFlags();

/** Logs one line per build setting at logLevel, unless GetMaxLogLevel() is below logLevel. */
void LogBuildFlags(int32 logLevel);

}  // namespace zorbel

/** Logs at the given level with the call site's source location. */
#define ZLOG(level, ...) ::zorbel::LogAtLevel(__FILE__, __func__, __LINE__, (level), __VA_ARGS__)

#endif
