// LogFileSink: the rotating log file as a sink of the plug-in's logger, which a file that cannot
// be written costs only its own lines. A full disk, a device that refuses writes or a rotation that
// fails is reported once, through the function given (LoggingSetup says so on the console), and
// every later failure is quiet; each line is still offered to the file, so that the file takes up
// again once it can be written. The other sinks of the logger get every line all the while.
//
// A file takes lines into its write buffer without a word until the buffer is full (some 4 KB,
// more than a short session writes) or it is flushed, so the first line is flushed at once: a
// file that cannot be written is reported with the first line, not seconds or kilobytes later.
//
// Called by any thread that logs and by the logger registry's flusher, as every sink is; the file
// keeps its own lock, and the report is made after that lock is released (it logs through the
// same logger, which offers its line to this sink again).
#ifndef UTIL_LOGFILESINK_H
#define UTIL_LOGFILESINK_H

#include <spdlog/sinks/rotating_file_sink.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class LogFileSink : public spdlog::sinks::sink {
 public:
  /** Told why the file could not be written, the first time it could not. */
  using FailureReport = std::function<void(const std::string& reason)>;

  /** Opens the file to append to it (made with missing folders), rotated once a line would take
   *  it past maxFileBytes, keeping maxOlderFiles older files. Throws spdlog::spdlog_ex, as the
   *  rotating file does, when it cannot be opened. */
  LogFileSink(const std::string& fileName, std::size_t maxFileBytes, std::size_t maxOlderFiles, FailureReport report);

  void log(const spdlog::details::log_msg& msg) override;
  void flush() override;
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

  /** The name of the file lines go to now. */
  std::string fileName();

 private:
  void failed(const std::exception& e);

  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> mFile;
  const FailureReport mReport;
  std::atomic<bool> mFirstLineWritten{false};
  std::atomic<bool> mReported{false};
};

#endif
