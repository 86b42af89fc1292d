#include "util/LoggingSetup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "syslog/SysLog.h"
#include "util/DebuggerOutputSink.h"
#include "util/Logging.h"
#include "util/PaddedMessageFlag.h"

namespace {

constexpr char kLoggerName[] = "default";
// The console logger left when the set-up goes (the logging library's own default is unnamed).
constexpr char kFallbackLoggerName[] = "";
constexpr char kManufacturerFolder[] = "Orvane Acoustics, Inc";
constexpr char kProductName[] = "Zonegram Live Plugin";
constexpr char kLegacyFolder[] = "/Orvane";
constexpr char kLogFileNameFormat[] = "{}/{}.log";
// "%Y-%m-%d %T.%f%z tid=%t [%=L] %-100v (%s:%#)", with the message field as a flag of our own
// (see PaddedMessageFlag).
constexpr char kLinePattern[] = "%Y-%m-%d %T.%f%z tid=%t [%=L] %* (%s:%#)";
constexpr char kLineEnd[] = "\r\n";
constexpr auto kFlushInterval = std::chrono::seconds(1);

constexpr char kFailedToRemoveLegacyFolder[] = "Failed to remove old logfolder {}";
constexpr char kStartingNewLog[] = " ========== STARTING NEW LOG ========== ";
constexpr char kLoggingTo[] = "Logging to: ({})";
constexpr char kNoLogFile[] = "Cannot write the log file {} ({}): logging without a file";
constexpr char kRunningFrom[] = "Running from: {} ({})";
constexpr char kTracyDisabled[] = "Tracy disabled";
constexpr char kAddedInstance[] = "Added plugin instance (now {} total)";
constexpr char kRemovedInstance[] = "Removed plugin instance ({} left)";

juce::String applicationDataFolder() {
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String logFolder() { return applicationDataFolder() + "/" + kManufacturerFolder + "/" + kProductName; }

/** What the logger could be made with: the file sink is null when the file could not be opened,
 *  and then the error says why. */
struct InstalledLogger {
  std::shared_ptr<spdlog::sinks::rotating_file_sink_mt> fileSink;
  std::string fileError;
};

// The logging library reports a file it cannot open by throwing from the sink's constructor;
// inside a host's registration or an instance's construction nothing may escape, so every sink
// that can be made is kept and the rest of the set-up goes on.
InstalledLogger installDefaultLogger(const std::string& fileName) {
  InstalledLogger installed;
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(Logging::createDebuggerOutputSink());
  try {
    installed.fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        fileName, LoggingSetup::kMaxLogFileBytes, LoggingSetup::kMaxOlderLogFiles, false);
    sinks.push_back(installed.fileSink);
  } catch (const std::exception& e) {
    installed.fileError = e.what();
  }
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic));

  auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
  logger->flush_on(spdlog::level::err);
  spdlog::set_default_logger(logger);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, kLineEnd);
  formatter->add_flag<PaddedMessageFlag>(PaddedMessageFlag::kFlag).set_pattern(kLinePattern);
  spdlog::set_formatter(std::move(formatter));
  spdlog::set_level(spdlog::level::trace);
  spdlog::flush_every(kFlushInterval);
  return installed;
}

void logBanner(const InstalledLogger& installed, const std::string& fileName) {
  SPDLOG_INFO(kStartingNewLog);
  if (installed.fileSink)
    SPDLOG_INFO(kLoggingTo, installed.fileSink->filename());
  else
    SPDLOG_WARN(kNoLogFile, fileName, installed.fileError);
  Logging::logBasicBuildInformation();
  Logging::logBasicSystemInformation();
  SPDLOG_INFO(kRunningFrom,
              juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName().toStdString(),
              juce::PluginHostType().getHostDescription());
  SPDLOG_INFO(kTracyDisabled);
}

/** Leaves the logging library's registry with nothing made of this library's code. The logging
 *  library is a shared library of its own and outlives a plug-in library that a host unloads: a
 *  flusher thread still running this library's code, or a sink, formatter or shared control
 *  block whose code left with it, would crash the host at the next flush or at its exit. What
 *  stays is a console logger and a plain formatter, both made by the logging library itself. */
void releaseLoggingLibrary() {
  try {
    spdlog::shutdown();  // the flusher thread joined, every logger dropped
    spdlog::set_formatter(std::unique_ptr<spdlog::formatter>(new spdlog::pattern_formatter()));
    spdlog::set_default_logger(spdlog::stdout_color_mt(kFallbackLoggerName));
  } catch (const std::exception&) {
    // Without memory for the console logger the registry keeps no default logger at all.
  }
}

}  // namespace

LoggingSetup::LoggingSetup() : callback(new (std::nothrow) SpdLogCallback) {
  try {
    doMaintenance();

    // zorbel keeps the bridge (and the count it holds) until it unloads, which is after this
    // object's static is destroyed; a reference that did not count would leave zorbel calling a
    // destroyed object from the other statics' destructors.
    if (callback()) (void)zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(callback()));
    (void)zorbel::SetConsoleLogLevel(zorbel::ZORBEL_LOG_NONE);

    const juce::String folder = logFolder();
    (void)juce::File(folder).createDirectory();  // the file sink reports what matters
    const std::string fileName = fmt::format(kLogFileNameFormat, folder.toStdString(), kProductName);
    const InstalledLogger installed = installDefaultLogger(fileName);
    logBanner(installed, fileName);
  } catch (const std::exception&) {
    // Out of memory while making the logger: the plug-in runs on with whatever logger there is.
  }
}

LoggingSetup::~LoggingSetup() {
  if (callback()) callback()->detach();
  releaseLoggingLibrary();
}

void LoggingSetup::registerPluginInstance() {
  const std::int32_t now = ++instanceCount;
  SPDLOG_INFO(kAddedInstance, now);
}

void LoggingSetup::unregisterPluginInstance() {
  const std::int32_t left = --instanceCount;
  SPDLOG_INFO(kRemovedInstance, left);
}

void LoggingSetup::doMaintenance() {
  const juce::File legacy(applicationDataFolder() + kLegacyFolder);
  if (!legacy.deleteRecursively(false))
    SPDLOG_WARN(kFailedToRemoveLegacyFolder, legacy.getFullPathName().toStdString());
}
