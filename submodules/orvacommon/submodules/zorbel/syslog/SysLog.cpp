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

// The process-wide logging state, the first of the library's process-wide objects (see
// system/ProcessWideObjects.cpp): built on first use, at the latest at library load, and torn down
// at unload after every other one, so that a pool destructor that reports leaked objects still
// logs. After the teardown every entry point does nothing.
struct LogState {
  LogState() : mFileLogger(&mPreambleNest) {}

  /** At unload, on the unloading thread, while no other thread of the library runs: releases the
   *  registered callbacks, then closes the file sink, whose "Closing Log file" record (which the
   *  callbacks no longer see) is then the file's last line. */
  void TearDown() {
    MutexGuard guard(mMutex);
    LogCallbackTable released;
    released.SwapContents(mCallbacks, false);
    released.Clear();  // a callback's destructor may log: that record still reaches the file
    mFileLogger.CloseLogFile();
  }

  Mutex mMutex;              // recursive: sinks and callbacks may log again
  NestCount mPreambleNest;   // > 0 while a prefix is being written
  DefaultFileLogger mFileLogger;
  DefaultConsoleLogger mConsoleLogger;
  LogCallbackTable mCallbacks;  // insertion order is delivery order
};

// Null before the state is built and after its teardown. A plain pointer, constant-initialised, so
// that it can be read at any point of loading and unloading.
LogState* gLogState = nullptr;

// Its destructor is registered with the runtime's exit list as soon as the state is built: so the
// state goes at unload (or exit) in the reverse order of the process-wide objects.
struct LogStateHolder {
  LogStateHolder() { gLogState = &mState; }
  ~LogStateHolder() {
    mState.TearDown();
    gLogState = nullptr;  // the members are destroyed after this: anything they log is dropped
  }
  LogState mState;
};

LogState* GetLogState() {
  static LogStateHolder sHolder;  // after its destruction the guard stays set: never rebuilt here
  return gLogState;
}

// Runs change(state) under the log mutex; after the teardown it does nothing. Always success.
template <typename Change>
status_t UnderLogMutex(Change&& change) {
  LogState* s = GetLogState();
  if (s == nullptr) return kOK;
  MutexGuard guard(s->mMutex);
  change(*s);
  return kOK;
}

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
  LogState* state = GetLogState();
  if (state == nullptr) return kOK;
  LogState& s = *state;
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
  LogState* state = GetLogState();
  if (state == nullptr) return kOK;
  LogState& s = *state;
  MutexGuard guard(s.mMutex);
  va_list args;
  va_start(args, format);
  const LogCallbackArgs record(ReadWallClockSeconds(), level, "", "", -1, format, &args);
  DeliverText(s, record);
  va_end(args);
  return kOK;
}

status_t FlushLog() {
  return UnderLogMutex([](LogState& s) {
    for (HashtableIterator<ConstRef<LogCallback>, Void, LogCallbackRefHashFunctor> it(s.mCallbacks);
         it.HasCurrentKey(); it.IterateToNextEntry()) {
      LogCallback* cb = const_cast<LogCallback*>(it.GetKey().GetItemPointer());
      if (cb) cb->Flush();
    }
  });
}

status_t AddLogCallback(const ConstRef<LogCallback>& callback) {
  if (callback.IsNull()) return kBadArgument;
  LogState* state = GetLogState();
  if (state == nullptr) return kOK;  // unloading: nothing is logged any more
  LogState& s = *state;
  MutexGuard guard(s.mMutex);
  if (s.mCallbacks.ContainsKey(callback)) return kOK;
  return s.mCallbacks.Put(callback, Void());
}

status_t SetConsoleLogLevel(int32 level) {
  return UnderLogMutex([level](LogState& s) {
    s.mConsoleLogger.SetLogLevel(level);
    ZLOG(ZORBEL_LOG_DEBUG, kConsoleLevelSetFormat, GetLogLevelName(level));
  });
}

int32 GetConsoleLogLevel() {
  const LogState* s = GetLogState();
  return s ? s->mConsoleLogger.GetLogLevel() : ZORBEL_LOG_NONE;
}

int32 GetMaxLogLevel() {
  const LogState* s = GetLogState();
  if (s == nullptr) return ZORBEL_LOG_NONE;
  const int32 f = s->mFileLogger.GetLogLevel();
  const int32 c = s->mConsoleLogger.GetLogLevel();
  return (f > c) ? f : c;
}

// ---- File sink settings --------------------------------------------------------------------------

status_t SetFileLogLevel(int32 level) {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.SetLogLevel(level); });
}

int32 GetFileLogLevel() {
  const LogState* s = GetLogState();
  return s ? s->mFileLogger.GetLogLevel() : ZORBEL_LOG_NONE;
}

status_t SetFileLogName(const String& pattern) {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.SetFileNamePattern(pattern); });
}

status_t SetFileLogMaximumSize(uint32 maxBytes) {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.SetMaxFileSize(maxBytes); });
}

status_t SetMaxNumLogFiles(uint32 maxFiles) {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.SetMaxNumFiles(maxFiles); });
}

status_t SetFileLogCompressionEnabled(bool enabled) {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.SetCompressionEnabled(enabled); });
}

status_t CloseCurrentLogFile() {
  return UnderLogMutex([&](LogState& s) { s.mFileLogger.CloseLogFile(); });
}

String GetCurrentLogFileName() {
  LogState* s = GetLogState();
  if (s == nullptr) return String();
  MutexGuard guard(s->mMutex);
  return s->mFileLogger.GetOpenFileName();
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
