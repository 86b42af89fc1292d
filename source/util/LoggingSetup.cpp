#include "util/LoggingSetup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <spdlog/pattern_formatter.h>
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
#include "util/LogFileSink.h"
#include "util/Logging.h"
#include "util/PaddedMessageFlag.h"

namespace {

constexpr char kLoggerName[] = "default";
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
constexpr char kLogFileWriteFailed[] =
    "Cannot write the log file {} ({}): its lines are lost until it can be written again";
constexpr char kRunningFrom[] = "Running from: {} ({})";
constexpr char kTracyDisabled[] = "Tracy disabled";
constexpr char kAddedInstance[] = "Added plugin instance (now {} total)";
constexpr char kRemovedInstance[] = "Removed plugin instance ({} left)";

juce::String applicationDataFolder() {
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String logFolder() { return applicationDataFolder() + "/" + kManufacturerFolder + "/" + kProductName; }

/** Says once, on the console and the debugger output, that the file has stopped taking lines. The
 *  line goes through the logger of the moment, whose file sink drops it quietly. */
void reportUnwritableLogFile(const std::string& fileName, const std::string& reason) {
  SPDLOG_WARN(kLogFileWriteFailed, fileName, reason);
}

}  // namespace

// The logging library reports a file it cannot open by throwing from the sink's constructor;
// inside a host's registration or an instance's construction nothing may escape, so every sink
// that can be made is kept and the rest of the set-up goes on. The formatter and the level are the
// logger's own: in a program that shares the logging library with others (a test program, say),
// their loggers keep theirs.
void LoggingSetup::installLogger(const std::string& fileName) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(Logging::createDebuggerOutputSink());
  try {
    fileSink = std::make_shared<LogFileSink>(
        fileName, kMaxLogFileBytes, kMaxOlderLogFiles,
        [fileName](const std::string& reason) { reportUnwritableLogFile(fileName, reason); });
    sinks.push_back(fileSink);
  } catch (const std::exception& e) {
    fileError = e.what();
  }
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic));

  auto made = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
  made->flush_on(spdlog::level::err);
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local, kLineEnd);
  formatter->add_flag<PaddedMessageFlag>(PaddedMessageFlag::kFlag).set_pattern(kLinePattern);
  made->set_formatter(std::move(formatter));
  made->set_level(spdlog::level::trace);
  previous = spdlog::default_logger();
  spdlog::set_default_logger(made);
  logger = std::move(made);
  spdlog::flush_every(kFlushInterval);
}

void LoggingSetup::logBanner(const std::string& fileName) {
  SPDLOG_INFO(kStartingNewLog);
  if (fileSink)
    SPDLOG_INFO(kLoggingTo, fileSink->fileName());
  else
    SPDLOG_WARN(kNoLogFile, fileName, fileError);
  Logging::logBasicBuildInformation();
  Logging::logBasicSystemInformation();
  SPDLOG_INFO(kRunningFrom,
              juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName().toStdString(),
              juce::PluginHostType().getHostDescription());
  SPDLOG_INFO(kTracyDisabled);
}

// The logging library may be shared with the host and whatever else the process loaded (where the
// plug-in library carries its own copy, this is that copy, which unloads with it): only what the
// set-up made goes, the flusher it started, its logger, and with the logger its sinks. The default
// logger from before comes back unless another has been installed since. The last lines are
// flushed while the logger is still the default, so that a file that took them into its buffer
// but cannot write them says so on the console, as it would have within the second.
void LoggingSetup::releaseLogger() {
  if (!logger) return;
  try {
    spdlog::flush_every(std::chrono::seconds::zero());  // joins the flusher thread
    logger->flush();
    if (spdlog::default_logger_raw() == logger.get())
      spdlog::set_default_logger(previous);
    else if (spdlog::get(kLoggerName) == logger)
      spdlog::drop(kLoggerName);
  } catch (const std::exception&) {
    // Without memory for the registry's bookkeeping the logger stays installed.
  }
  logger.reset();
  fileSink.reset();
  previous.reset();
}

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
    installLogger(fileName);
    logBanner(fileName);
  } catch (const std::exception&) {
    // Out of memory while making the logger: the plug-in runs on with whatever logger there is.
  }
}

LoggingSetup::~LoggingSetup() {
  if (callback()) callback()->detach();
  releaseLogger();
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
