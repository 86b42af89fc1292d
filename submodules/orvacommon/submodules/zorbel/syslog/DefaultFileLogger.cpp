/*
 * Writes admitted records to a log file opened on first need, and carries out rotation,
 * compression and pruning. WritePrefix and Log both go through EnsureLogFileCreated; Log then
 * calls CheckSizeLimit, which closes a full file and opens the next. These steps log through the
 * facility and can therefore be re-entered halfway, so mFile, mOpenFailed and mOpeningFile are set
 * before the messages that depend on them.
 */
#include "syslog/DefaultFileLogger.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "syslog/CalendarTime.h"
#include "syslog/SysLog.h"

namespace zorbel {

namespace {

constexpr const char* kDefaultFileNamePattern = "%f.log";
constexpr const char* kCompressedSuffix = ".gz";
constexpr const char* kGzipWriteMode = "wb9";
constexpr uint32 kCompressionBufferSize = 131072;

constexpr const char* kOpenFailedFormat = "Failed to open Log file [%s], logging to file is now disabled. [%s]\n";
constexpr const char* kCreatedFormat = "Created Log file [%s]\n";
constexpr const char* kDeletedOldFormat = "Deleted old Log file [%s]\n";
constexpr const char* kDeleteOldFailedFormat = "Error [%s] deleting old Log file [%s]\n";
constexpr const char* kClosingFormat = "Closing Log file [%s]\n";
constexpr const char* kReopenFailedFormat = "Could not reopen Log file [%s] to compress it! [%s]\n";
constexpr const char* kGzipOpenFailedFormat = "Could not open compressed Log file [%s]! [%s]\n";
constexpr const char* kGzipDeleteFailedFormat = "Error deleting gzip'd log file [%s] after compression failed! [%s]\n";
constexpr const char* kPlainDeleteFailedFormat = "Error deleting log file [%s] after compressing it to [%s] [%s]!\n";

#define ZLOG_FILE_SINK(level, ...) LogAtLevel(__FILE__, __func__, __LINE__, (level), __VA_ARGS__)

}  // namespace

DefaultFileLogger::DefaultFileLogger(const NestCount* preambleNest)
    : mLevel(ZORBEL_LOG_NONE), mMaxFileSize(kNoLimit), mMaxNumFiles(kNoLimit), mCompressionEnabled(false),
      mOpenFailed(false), mPreambleNest(preambleNest), mOpeningFile(false) {}

// Bypasses CloseLogFile, so at destruction no closing record is logged and the last file stays
// uncompressed.
DefaultFileLogger::~DefaultFileLogger() { mFile.Shutdown(); }

bool DefaultFileLogger::IsAdmitted(const LogCallbackArgs& record) const {
  return IsLevelAdmitted(GetLogLevel(), record.GetLogLevel());
}

void DefaultFileLogger::GetLogFilePreamble(const LogCallbackArgs&, String& outPreamble) { outPreamble.Clear(); }

void DefaultFileLogger::WritePrefix(const LogCallbackArgs& record, const char* prefix) {
  if (!IsAdmitted(record) || EnsureLogFileCreated(record).IsError()) return;
  FILE* f = mFile.GetFile();
  if (f == nullptr) return;  // a nested record closed it meanwhile
  fputs(prefix, f);
  fflush(f);
}

void DefaultFileLogger::Log(const LogCallbackArgs& record) {
  if (!IsAdmitted(record) || EnsureLogFileCreated(record).IsError()) return;
  FILE* f = mFile.GetFile();
  if (f == nullptr) return;
  (void)record.WriteText(f);
  fflush(f);
  CheckSizeLimit(record);
}

void DefaultFileLogger::Flush() { mFile.FlushOutput(); }

status_t DefaultFileLogger::EnsureLogFileCreated(const LogCallbackArgs& record) {
  if (mFile.GetFile() != nullptr) return kOK;
  if (mOpenFailed) return kIOError;

  CalendarTime when;  // all fields 0 when the conversion fails
  (void)MicrosToCalendarTime(uint64(record.GetWhen()) * 1000000, when, kTimeTypeUTC);
  const String name = when.ExpandTokens(mFileNamePattern.HasChars() ? mFileNamePattern : String(kDefaultFileNamePattern));

  FILE* f = fopen(name.GetChars(), "w");
  if (f == nullptr) {
    // Taken first, before the calls below can change errno.
    const status_t err = OSErrorStatus();
    mOpenFileName.Clear();
    // Must be set before the error is logged: that record can come back to this sink, and would
    // otherwise try the same open again, without end.
    mOpenFailed = true;
    ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kOpenFailedFormat, name.GetChars(), err.GetText());
    return kIOError;
  }
  mFile.SetFile(f);
  mOpenFileName = name;
  mOpeningFile = true;
  // Re-enters the logging: when this sink admits it, it is the new file's first line.
  ZLOG_FILE_SINK(ZORBEL_LOG_DEBUG, kCreatedFormat, mOpenFileName.GetChars());

  // The open file counts towards the maximum. With mMaxNumFiles 3 and three old names, one is
  // deleted, which leaves two old files plus the new one. The maximum is at least 1, so the loop
  // ends at the latest when the queue is empty.
  while (mOldFileNames.GetNumItems() >= mMaxNumFiles) {
    const String oldest = mOldFileNames.Head();
    // A file that is already gone (ENOENT) is no error. The name leaves the queue whatever the
    // result, so a file that cannot be deleted is not tried again and cannot stall the loop.
    if (remove(oldest.GetChars()) == 0)
      ZLOG_FILE_SINK(ZORBEL_LOG_DEBUG, kDeletedOldFormat, oldest.GetChars());
    else if (errno != ENOENT)
      ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kDeleteOldFailedFormat, OSErrorStatus().GetText(), oldest.GetChars());
    (void)mOldFileNames.RemoveHead();
  }

  String preamble;
  GetLogFilePreamble(record, preamble);
  if (preamble.HasChars() && mFile.GetFile()) {
    fputs(preamble.GetChars(), mFile.GetFile());
    fputc('\n', mFile.GetFile());
    fflush(mFile.GetFile());
  }
  mOpeningFile = false;
  return kOK;
}

void DefaultFileLogger::CheckSizeLimit(const LogCallbackArgs& record) {
  if (mMaxFileSize == kNoLimit) return;
  // The records of opening a file never rotate it: with a limit below one record's size each new
  // file would rotate again at once, without end.
  if (mOpeningFile) return;
  if (mPreambleNest && mPreambleNest->GetCount() > 0) return;  // never between a prefix and its text
  const int64 pos = mFile.GetPosition();
  // With a limit of 1000, position 999 keeps the file and 1000 rotates it. The check runs after
  // the write, so a file can exceed the limit by part of its last record.
  if (pos >= 0 && pos < int64(mMaxFileSize)) return;

  // With the limit lifted while closing, the "Closing" record cannot start another rotation.
  const uint32 savedMax = mMaxFileSize;
  mMaxFileSize = kNoLimit;
  CloseLogFile();
  mMaxFileSize = savedMax;
  (void)EnsureLogFileCreated(record);
}

void DefaultFileLogger::CloseLogFile() {
  if (mFile.GetFile() == nullptr) return;

  ZLOG_FILE_SINK(ZORBEL_LOG_DEBUG, kClosingFormat, mOpenFileName.GetChars());  // still goes into the closing file
  String name = mOpenFileName;
  mOpenFileName.Clear();
  // Closed before compression, which reopens the file by name and needs all its output on disk.
  mFile.Shutdown();

  if (mCompressionEnabled) name = CompressClosedFile(name);
  // Remembers the name that is left on disk, plain or compressed, and lists a reused name once.
  // Files closed while there is no number limit are not remembered, so a limit set later does not
  // prune them.
  if (mMaxNumFiles != kNoLimit && !mOldFileNames.Contains(name)) (void)mOldFileNames.AddTail(name);
}

// Copies in blocks: 300000 bytes take reads of 131072, 131072 and 37856, then an empty read that
// ends the loop. The plain file is removed last, only after the archive closed without error, so a
// failure before that keeps the log text.
String DefaultFileLogger::CompressClosedFile(const String& plainName) {
  FILE* in = fopen(plainName.GetChars(), "rb");
  if (in == nullptr) {
    ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kReopenFailedFormat, plainName.GetChars(), OSErrorStatus().GetText());
    return plainName;
  }
  const String gzName = plainName + kCompressedSuffix;
  gzFile out = gzopen(gzName.GetChars(), kGzipWriteMode);
  if (out == nullptr) {
    ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kGzipOpenFailedFormat, gzName.GetChars(), OSErrorStatus().GetText());
    fclose(in);
    return plainName;
  }

  // Stays false when the buffer cannot be allocated, so the unfinished archive is removed below
  // and the plain name answered.
  bool ok = false;
  char* buffer = new (std::nothrow) char[kCompressionBufferSize];
  if (buffer == nullptr) {
    ZWARN_OUT_OF_MEMORY;
  } else {
    ok = true;
    while (true) {
      const size_t n = fread(buffer, 1, kCompressionBufferSize, in);
      if (n == 0) {
        // An empty read means either end of file or a read error; ferror tells them apart.
        ok = (ferror(in) == 0);
        break;
      }
      // n is above 0 here, so a result of 0 from gzwrite is a failure too.
      if (gzwrite(out, buffer, unsigned(n)) <= 0) {
        ok = false;
        break;
      }
    }
    delete[] buffer;
  }
  fclose(in);
  // gzclose writes out the data zlib still holds, so a full disk may show up only here.
  if (gzclose(out) != Z_OK) ok = false;

  if (!ok) {
    if (remove(gzName.GetChars()) != 0)
      ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kGzipDeleteFailedFormat, gzName.GetChars(), OSErrorStatus().GetText());
    return plainName;
  }
  if (remove(plainName.GetChars()) != 0)
    ZLOG_FILE_SINK(ZORBEL_LOG_ERROR, kPlainDeleteFailedFormat, plainName.GetChars(), gzName.GetChars(), OSErrorStatus().GetText());
  return gzName;
}

}  // namespace zorbel
