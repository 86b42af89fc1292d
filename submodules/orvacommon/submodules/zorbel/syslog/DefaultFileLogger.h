// zorbel::DefaultFileLogger: the file sink of the logging facility.
//
// Idle until its level admits a record (level 0, "None", admits none); then it opens a log file
// named by its pattern (tokens of CalendarTime::ExpandTokens; "%f.log" when empty, for example
// 2026-12-13_23h17m03.log in the current directory), writes every admitted record's prefix and text,
// and flushes after each. With a maximum size it rotates: the file that reaches the size is closed
// (and gzip-compressed when asked), a new one is opened, and the oldest files beyond the maximum
// number are deleted. A failed open disables the sink for good. Its progress and failures are
// logged through the facility itself, so they can be the first and last lines of a file.
//
// The one process-wide instance belongs to the logging facility and runs under the log mutex.
#ifndef ZORBEL_SYSLOG_DEFAULTFILELOGGER_H
#define ZORBEL_SYSLOG_DEFAULTFILELOGGER_H

#include <atomic>

#include "dataio/FileDataIO.h"
#include "syslog/LogCallback.h"
#include "util/NestCount.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zorbel {

class DefaultFileLogger : public LogCallback {
 public:
  /** preambleNest, when given, is the facility's count of prefixes being written: the size limit is
   *  checked only while it is 0, so that a file is never rotated between a prefix and its text. */
  explicit DefaultFileLogger(const NestCount* preambleNest = nullptr);
  ~DefaultFileLogger() override;

  void Log(const LogCallbackArgs& record) override;
  /** Flushes the open file. */
  void Flush() override;

  /** A text written at the start of every new file (followed by a newline); empty for none. */
  virtual void GetLogFilePreamble(const LogCallbackArgs& record, String& outPreamble);

  /** Writes the record's prefix when the record is admitted (opening a file first). */
  void WritePrefix(const LogCallbackArgs& record, const char* prefix);

  /** Opens a file when none is open: kOK when one is open afterwards, kIOError when opening failed
   *  now or earlier. */
  status_t EnsureLogFileCreated(const LogCallbackArgs& record);

  /** Closes the open file (compressing it when asked) and remembers it for pruning. */
  void CloseLogFile();

  /** 0 ("None") to 6; default 0. Readable without the log mutex. */
  int32 GetLogLevel() const { return mLevel.load(std::memory_order_relaxed); }
  void SetLogLevel(int32 level) { mLevel.store(level, std::memory_order_relaxed); }

  /** The file-name pattern; takes effect with the next file. */
  void SetFileNamePattern(const String& pattern) { mFileNamePattern = pattern; }
  const String& GetFileNamePattern() const { return mFileNamePattern; }

  /** Bytes after which a file is rotated; kNoLimit for none (the default). */
  void SetMaxFileSize(uint32 maxBytes) { mMaxFileSize = maxBytes; }
  uint32 GetMaxFileSize() const { return mMaxFileSize; }

  /** Files kept, the open one included (at least 1); kNoLimit keeps all (the default). */
  void SetMaxNumFiles(uint32 maxFiles) { mMaxNumFiles = (maxFiles < 1) ? 1 : maxFiles; }
  uint32 GetMaxNumFiles() const { return mMaxNumFiles; }

  /** gzip-compress each closed file (to its name plus ".gz"); default off. */
  void SetCompressionEnabled(bool enabled) { mCompressionEnabled = enabled; }
  bool IsCompressionEnabled() const { return mCompressionEnabled; }

  /** The name of the open file; empty while none is open. */
  const String& GetOpenFileName() const { return mOpenFileName; }
  /** The closed files kept for pruning, oldest first. */
  const Queue<String>& GetOldFileNames() const { return mOldFileNames; }
  bool HasOpenFailed() const { return mOpenFailed; }

  static constexpr uint32 kNoLimit = 0xFFFFFFFF;

 private:
  bool IsAdmitted(const LogCallbackArgs& record) const;
  void CheckSizeLimit(const LogCallbackArgs& record);
  /** Compresses the closed file; answers the name that remains (plain or ".gz"). */
  String CompressClosedFile(const String& plainName);

  std::atomic<int32> mLevel;
  String mFileNamePattern;  // empty: "%f.log"
  uint32 mMaxFileSize;      // bytes; kNoLimit = no rotation
  uint32 mMaxNumFiles;      // at least 1; kNoLimit = no pruning
  bool mCompressionEnabled;
  String mOpenFileName;  // empty while no file is open
  FileDataIO mFile;      // no file while none is open
  bool mOpenFailed;      // permanent once set
  Queue<String> mOldFileNames;  // oldest first
  const NestCount* mPreambleNest;  // not owned; may be null
  bool mOpeningFile;               // true while EnsureLogFileCreated logs and prunes
};

}  // namespace zorbel

#endif
