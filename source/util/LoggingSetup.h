// LoggingSetup: the plug-in's logging, made once per process and shared by every plug-in instance.
//
// Its constructor installs spdlog's default logger "default" (debugger output, a rotating file
// "Zonegram Live Plugin.log" in the per-user application-data folder under
// "Orvane Acoustics, Inc/Zonegram Live Plugin", and the colour console), with one line pattern,
// every level on, a flush at once for errors and otherwise every second; it brings the zorbel
// libraries' log lines into that logger, removes the log folder of an earlier layout, and writes
// the banner. All plug-in code then logs with the SPDLOG_INFO ... macros.
//
// The processor holds the one instance as a function-local static (built on first use, destroyed
// at process exit, or when a host unloads the plug-in library) and counts itself in and out with
// registerPluginInstance and unregisterPluginInstance, from any thread. The plug-in library carries
// its own copy of the logging library, so a host and other plug-ins that log with theirs never
// see this logger, its format or its flusher; going, the set-up takes away only what it made and
// puts the default logger from before back. A log file that cannot be opened (no write access, a
// full disk) costs only the file: the set-up finishes with the other sinks and says so once on
// the console; one that stops taking lines later (LogFileSink) is told once the same way. The
// constructor never throws.
#ifndef UTIL_LOGGINGSETUP_H
#define UTIL_LOGGINGSETUP_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "util/RefCount.h"
#include "util/SpdLogCallback.h"

namespace spdlog {
class logger;
}
class LogFileSink;

class LoggingSetup {
 public:
  LoggingSetup();
  /** Stops the zorbel bridge and lets go of it, stops the flusher, and takes the logger away:
   *  the default logger from before the set-up is the default again (unless another was
   *  installed since, which stays). */
  ~LoggingSetup();
  LoggingSetup(const LoggingSetup&) = delete;
  LoggingSetup& operator=(const LoggingSetup&) = delete;

  /** Counts one more live plug-in instance and logs the new total. */
  void registerPluginInstance();
  /** Counts one instance less and logs how many are left. */
  void unregisterPluginInstance();

  /** Removes the log folder of the earlier layout ("Orvane" in the application-data folder) with
   *  everything in it; symbolic links inside are removed, not followed. A missing folder is fine;
   *  a failure is logged as a warning. */
  static void doMaintenance();

  /** Log file rotation: the size a file may reach, and the number of older files kept. */
  static constexpr std::size_t kMaxLogFileBytes = 5 * 1024 * 1024;
  static constexpr std::size_t kMaxOlderLogFiles = 10;

 private:
  void installLogger(const std::string& fileName);
  void logBanner(const std::string& fileName);
  void releaseLogger();

  std::atomic<std::int32_t> instanceCount{0};  // live plug-in instances
  zorbel::Ref<SpdLogCallback> callback;        // null when it could not be allocated
  std::shared_ptr<spdlog::logger> logger;      // "default"; null until installed
  std::shared_ptr<LogFileSink> fileSink;       // null when the file could not be opened
  std::string fileError;                       // why it could not be
  std::shared_ptr<spdlog::logger> previous;    // the default logger before, put back at the end
};

#endif
