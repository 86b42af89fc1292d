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
// at process exit, or when a host unloads the plug-in library; then the logging library, which
// stays loaded, is left with a console logger of its own) and counts itself in and out with registerPluginInstance and
// unregisterPluginInstance, from any thread. A log file that cannot be opened (no write access, a
// full disk) costs only the file: the set-up finishes with the other sinks and says so once on
// the console. The constructor never throws.
#ifndef UTIL_LOGGINGSETUP_H
#define UTIL_LOGGINGSETUP_H

#include <atomic>
#include <cstdint>

#include "util/RefCount.h"
#include "util/SpdLogCallback.h"

class LoggingSetup {
 public:
  LoggingSetup();
  /** Stops the zorbel bridge and lets go of it; the default logger and its flusher stay. */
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
  std::atomic<std::int32_t> instanceCount{0};  // live plug-in instances
  zorbel::Ref<SpdLogCallback> callback;        // null when it could not be allocated
};

#endif
