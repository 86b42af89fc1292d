#include "util/LogFileSink.h"

#include <utility>

LogFileSink::LogFileSink(const std::string& fileName, std::size_t maxFileBytes, std::size_t maxOlderFiles,
                         FailureReport report)
    : mFile(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(fileName, maxFileBytes, maxOlderFiles, false)),
      mReport(std::move(report)) {}

void LogFileSink::log(const spdlog::details::log_msg& msg) {
  try {
    mFile->log(msg);
    if (!mFirstLineWritten.load(std::memory_order_relaxed) && !mFirstLineWritten.exchange(true)) mFile->flush();
  } catch (const std::exception& e) {
    failed(e);
  }
}

void LogFileSink::flush() {
  try {
    mFile->flush();
  } catch (const std::exception& e) {
    failed(e);
  }
}

void LogFileSink::set_pattern(const std::string& pattern) { mFile->set_pattern(pattern); }

void LogFileSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
  mFile->set_formatter(std::move(formatter));
}

std::string LogFileSink::fileName() { return mFile->filename(); }

void LogFileSink::failed(const std::exception& e) {
  // Only the first failure is told: a full disk fails every line and every flush after it.
  if (mReported.exchange(true) || !mReport) return;
  try {
    mReport(e.what());
  } catch (const std::exception&) {
    // Without memory for the report the line is lost like the others.
  }
}
