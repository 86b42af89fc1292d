#include "syslog/SysLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "support/Void.h"
#include "syslog/DefaultConsoleLogger.h"
#include "syslog/DefaultFileLogger.h"
#include "syslog/FailureReports.h"
#include "syslog/LogCallback.h"
#include "system/Mutex.h"
#include "util/Hashtable.h"
#include "util/NestCount.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zorbel {

namespace {

constexpr const char* kLevelNames[NUM_ZORBEL_LOG_LEVELS] = {
    "None", "Critical Errors Only", "Errors Only", "Warnings and Errors Only", "Informational", "Debug", "Trace"};
constexpr const char* kUnknownLevelName = "???";

constexpr const char* kPrefixFormat = "[%c %02i/%02i %02i:%02i:%02i] [%s";
constexpr const char* kPrefixLineFormat = ":%i] ";
constexpr uint32 kMaxPrefixHeadChars = 47;
constexpr uint32 kMaxPrefixLineChars = 15;
constexpr uint32 kPrefixBufferSize = 128;

constexpr const char* kConsoleLevelSetFormat = "Console logging level set to: %s\n";
// Characters a String holds without heap memory.
constexpr int32 kSmallStringLength = 7;
constexpr const char* kBuildFlagFormat = "ZORBEL code was compiled with preprocessor flag -D%s\n";

// Callbacks are keyed by the object they point at.
struct LogCallbackRefHashFunctor {
  static uint32 Hash(const ConstRef<LogCallback>& ref) {
    return HashFunctor<const void*>::Hash(static_cast<const void*>(ref.GetItemPointer()));
  }
  static bool AreKeysEqual(const ConstRef<LogCallback>& a, const ConstRef<LogCallback>& b) { return a == b; }
};

typedef Hashtable<ConstRef<LogCallback>, Void, LogCallbackRefHashFunctor> LogCallbackTable;

// The process-wide logging state. Built on first use (at the latest at library load, below) and
// never destroyed, so that code logging late at exit, such as a pool destructor that reports
// leaked objects, still finds it.
struct LogState {
  LogState() : mFileLogger(&mPreambleNest) {}

  Mutex mMutex;              // recursive: sinks and callbacks may log again
  NestCount mPreambleNest;   // > 0 while a prefix is being written
  DefaultFileLogger mFileLogger;
  DefaultConsoleLogger mConsoleLogger;
  LogCallbackTable mCallbacks;  // insertion order is delivery order
};

LogState& GetLogState() {
  alignas(LogState) static unsigned char sStorage[sizeof(LogState)];
  static LogState* sState = new (sStorage) LogState();
  return *sState;
}

// Makes the logging state at library load, before any thread other than the loader's can log.
const bool gLogStateMadeAtLoad = (GetLogState(), true);

int64 ReadWallClockSeconds() { return int64(time(nullptr)); }

void DeliverToCallbacks(LogState& s, const LogCallbackArgs& record) {
  // A registered iterator survives changes of the table, so a callback may log (and so walk the
  // table again) or register another callback from inside its Log.
  for (HashtableIterator<ConstRef<LogCallback>, Void, LogCallbackRefHashFunctor> it(s.mCallbacks);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    // The table holds ConstRefs for identity only; the logging facility is the callbacks' one caller.
    LogCallback* cb = const_cast<LogCallback*>(it.GetKey().GetItemPointer());
    if (cb) cb->Log(record);
  }
}

// The file sink's text, the console sink's text and the callbacks (shared by both entry points).
void DeliverText(LogState& s, const LogCallbackArgs& record) {
  s.mFileLogger.Log(record);
  s.mConsoleLogger.Log(record);
  DeliverToCallbacks(s, record);
}

}  // namespace

// ---- Levels and prefix ---------------------------------------------------------------------------

const char* GetLogLevelName(int32 level) {
  return (level >= 0 && level < NUM_ZORBEL_LOG_LEVELS) ? kLevelNames[level] : kUnknownLevelName;
}

char GetLogLevelLetter(int32 level) { return GetLogLevelName(level)[0]; }

void BuildLogPrefix(char* buffer, uint32 bufferSize, int64 when, int32 level, const char* sourceFile,
                    int32 sourceLine) {
  if (bufferSize == 0) return;
  const char* file = sourceFile ? sourceFile : "";
  const char* slash = strrchr(file, '/');
  const char* backslash = strrchr(file, '\\');
  const char* lastSep = (slash > backslash) ? slash : backslash;
  if (lastSep) file = lastSep + 1;

  struct tm lt;
  const time_t t = time_t(when);
  if (localtime_r(&t, &lt) == nullptr) memset(&lt, 0, sizeof(lt));

  const uint32 headSize = (bufferSize < kMaxPrefixHeadChars + 1) ? bufferSize : (kMaxPrefixHeadChars + 1);
  const int n = snprintf(buffer, headSize, kPrefixFormat, GetLogLevelLetter(level), lt.tm_mon + 1, lt.tm_mday,
                         lt.tm_hour, lt.tm_min, lt.tm_sec, file);
  uint32 len = (n < 0) ? 0 : ((uint32(n) < headSize) ? uint32(n) : headSize - 1);
  buffer[len] = '\0';
  const uint32 left = bufferSize - len;
  const uint32 lineSize = (left < kMaxPrefixLineChars + 1) ? left : (kMaxPrefixLineChars + 1);
  (void)snprintf(buffer + len, lineSize, kPrefixLineFormat, int(sourceLine));
}

// ---- Entry points --------------------------------------------------------------------------------

status_t LogAtLevel(const char* sourceFile, const char* sourceFunction, int32 sourceLine, int32 level,
                    const char* format, ...) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);

  // An allocation failed inside an out-of-memory report: writing could fail the same way again.
  if (GetOutOfMemoryNestLevel() >= 2) return kOK;

  va_list args;
  va_start(args, format);
  const LogCallbackArgs record(ReadWallClockSeconds(), level, sourceFile, sourceFunction, sourceLine, format, &args);

  const bool fileTakes = IsLevelAdmitted(s.mFileLogger.GetLogLevel(), level);
  const bool consoleTakes = IsLevelAdmitted(s.mConsoleLogger.GetLogLevel(), level);
  char prefix[kPrefixBufferSize];
  prefix[0] = '\0';
  if (fileTakes || consoleTakes)
    BuildLogPrefix(prefix, sizeof(prefix), record.GetWhen(), level, record.GetSourceFile(), sourceLine);

  // The counter keeps the file sink from rotating between a prefix and its text, including while
  // a record logged from inside the prefix step (the file's "Created" line) is written.
  s.mPreambleNest.Increment();
  s.mFileLogger.WritePrefix(record, prefix);
  (void)s.mPreambleNest.Decrement();
  s.mFileLogger.Log(record);

  s.mPreambleNest.Increment();
  s.mConsoleLogger.WritePrefix(record, prefix);
  (void)s.mPreambleNest.Decrement();
  s.mConsoleLogger.Log(record);

  DeliverToCallbacks(s, record);
  va_end(args);
  return kOK;
}

status_t LogUnprefixed(int32 level, const char* format, ...) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  va_list args;
  va_start(args, format);
  const LogCallbackArgs record(ReadWallClockSeconds(), level, "", "", -1, format, &args);
  DeliverText(s, record);
  va_end(args);
  return kOK;
}

status_t FlushLog() {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  for (HashtableIterator<ConstRef<LogCallback>, Void, LogCallbackRefHashFunctor> it(s.mCallbacks);
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    LogCallback* cb = const_cast<LogCallback*>(it.GetKey().GetItemPointer());
    if (cb) cb->Flush();
  }
  return kOK;
}

status_t AddLogCallback(const ConstRef<LogCallback>& callback) {
  if (callback.IsNull()) return kBadArgument;
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  if (s.mCallbacks.ContainsKey(callback)) return kOK;
  return s.mCallbacks.Put(callback, Void());
}

status_t SetConsoleLogLevel(int32 level) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mConsoleLogger.SetLogLevel(level);
  ZLOG(ZORBEL_LOG_DEBUG, kConsoleLevelSetFormat, GetLogLevelName(level));
  return kOK;
}

int32 GetConsoleLogLevel() { return GetLogState().mConsoleLogger.GetLogLevel(); }

int32 GetMaxLogLevel() {
  const LogState& s = GetLogState();
  const int32 f = s.mFileLogger.GetLogLevel();
  const int32 c = s.mConsoleLogger.GetLogLevel();
  return (f > c) ? f : c;
}

// ---- File sink settings --------------------------------------------------------------------------

status_t SetFileLogLevel(int32 level) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.SetLogLevel(level);
  return kOK;
}

int32 GetFileLogLevel() { return GetLogState().mFileLogger.GetLogLevel(); }

status_t SetFileLogName(const String& pattern) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.SetFileNamePattern(pattern);
  return kOK;
}

status_t SetFileLogMaximumSize(uint32 maxBytes) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.SetMaxFileSize(maxBytes);
  return kOK;
}

status_t SetMaxNumLogFiles(uint32 maxFiles) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.SetMaxNumFiles(maxFiles);
  return kOK;
}

status_t SetFileLogCompressionEnabled(bool enabled) {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.SetCompressionEnabled(enabled);
  return kOK;
}

status_t CloseCurrentLogFile() {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  s.mFileLogger.CloseLogFile();
  return kOK;
}

String GetCurrentLogFileName() {
  LogState& s = GetLogState();
  MutexGuard guard(s.mMutex);
  return s.mFileLogger.GetOpenFileName();
}

// ---- Build settings ------------------------------------------------------------------------------

Queue<String> GetBuildFlags() {
  Queue<String> flags;
  (void)flags.AddTail(String("ZORBEL_MAX_ASYNC_CONNECT_DELAY_MICROSECONDS=%1").SubstituteArg(kNever, "%llu"));
  (void)flags.AddTail(String("ZORBEL_64_BIT_PLATFORM"));
  (void)flags.AddTail(String("ZORBEL_NO_EXCEPTIONS"));
  (void)flags.AddTail(String("ZORBEL_ENABLE_ZLIB_ENCODING"));
  (void)flags.AddTail(String("ZORBEL_HASHTABLE_DEFAULT_CAPACITY=%1").SubstituteArg(int32(ZORBEL_HASHTABLE_DEFAULT_CAPACITY), "%i"));
  (void)flags.AddTail(String("SMALL_QUEUE_SIZE=%1").SubstituteArg(int32(Queue<uint32>::kNumInlineItems), "%i"));
  (void)flags.AddTail(String("SMALL_ZORBEL_STRING_LENGTH=%1").SubstituteArg(kSmallStringLength, "%i"));
  (void)flags.AddTail(String("ZORBEL_INCLUDE_SOURCE_LOCATION_IN_LOGTIME"));
  (void)flags.AddTail(String("ZORBEL_LOG_VERBOSE_SOURCE_LOCATIONS"));
  return flags;
}

void LogBuildFlags(int32 logLevel) {
  if (GetMaxLogLevel() < logLevel) return;
  const Queue<String> flags = GetBuildFlags();
  for (uint32 i = 0; i < flags.GetNumItems(); i++) ZLOG(logLevel, kBuildFlagFormat, flags[i].GetChars());
}

}  // namespace zorbel
