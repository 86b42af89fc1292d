// The plug-in's log file as support reads it: the line format, the banner and the instance counts,
// the zorbel bridge, when lines reach the disk, rotation, a log file that cannot be written, and
// what the set-up leaves behind when it goes.
//
// Every test points HOME at a folder of its own (the log lives under HOME/.config) and puts the
// process's default logger, its level and zorbel's console level back afterwards, so that no later
// test logs into a folder that is gone.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ScopedEnvironment.h"
#include "support/Utf8Check.h"
#include "support/plugin/SpdlogCapture.h"
#include "syslog/SysLog.h"
#include "util/LoggingSetup.h"

namespace {

constexpr char kLogFolder[] = ".config/Orvane Acoustics, Inc/Zonegram Live Plugin";
constexpr char kLogName[] = "Zonegram Live Plugin";
constexpr char kStartingNewLog[] = " ========== STARTING NEW LOG ========== ";

// A time zone half an hour off a whole hour, so that the offset field shows it is really there.
constexpr char kTimeZone[] = "XYZ-05:30";
constexpr char kUtcOffset[] = "+05:30";
constexpr long kUtcOffsetSeconds = 5 * 3600 + 30 * 60;

std::string readFile(const juce::File& file) {
  std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
  return n;
}

/** Logs text at level through the default logger, with this line as its location. */
int logHere(spdlog::level::level_enum level, const std::string& text) {
  const int line = __LINE__ + 1;
  SPDLOG_LOGGER_CALL(spdlog::default_logger_raw(), level, "{}", text);
  return line;
}

class LoggingSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this test's own: ctest runs tests of this program side by side.
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("logging-home-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = juce::File(pattern);
    environment.Set("HOME", home.getFullPathName().toRawUTF8());
    environment.Set("TZ", kTimeZone);
    previousLogger = spdlog::default_logger();
    previousLevel = previousLogger->level();
    previousConsoleLevel = zorbel::GetConsoleLogLevel();
  }

  void TearDown() override {
    setup.reset();
    spdlog::set_default_logger(previousLogger);
    previousLogger->set_level(previousLevel);
    (void)zorbel::SetConsoleLogLevel(previousConsoleLevel);
    home.deleteRecursively();
  }

  void makeSetup() { setup = std::make_unique<LoggingSetup>(); }

  /** Keeps the console sink of the installed logger quiet (the big messages of a test). */
  static void silenceConsole() {
    for (const spdlog::sink_ptr& sink : spdlog::default_logger()->sinks())
      if (std::dynamic_pointer_cast<spdlog::sinks::ansicolor_stdout_sink_mt>(sink))
        sink->set_level(spdlog::level::off);
  }

  juce::File logFolder() const { return home.getChildFile(kLogFolder); }
  juce::File logFile(int index = 0) const {
    return logFolder().getChildFile(juce::String(kLogName) + (index > 0 ? "." + juce::String(index) : "") +
                                    ".log");
  }
  /** The log file as written so far (the logger flushed first). */
  std::string flushedLog() const {
    spdlog::default_logger()->flush();
    return readFile(logFile());
  }

  juce::File home;
  testsupport::ScopedEnvironment environment;
  std::unique_ptr<LoggingSetup> setup;
  std::shared_ptr<spdlog::logger> previousLogger;
  spdlog::level::level_enum previousLevel = spdlog::level::info;
  zorbel::int32 previousConsoleLevel = 0;
};

// ---- line format ----------------------------------------------------------------------------

TEST_F(LoggingSetupTest, LinesFollowThePatternWithPaddingLocationAndCrLf) {
  makeSetup();
  const std::string overLong(150, 'x');
  struct Case {
    spdlog::level::level_enum level;
    std::string text;
    bool withLocation;
    std::string letter;
  };
  const Case cases[] = {
      {spdlog::level::info, "short message", true, "I"},
      {spdlog::level::warn, overLong, true, "W"},
      {spdlog::level::trace, "braces {} stay", true, "T"},
      {spdlog::level::critical, "without a location", false, "C"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    std::string location = "\\(:\\)";
    if (c.withLocation)
      location = "\\(LoggingSetupTest\\.cpp:" + std::to_string(logHere(c.level, c.text)) + "\\)";
    else
      spdlog::default_logger()->log(c.level, spdlog::string_view_t(c.text));
    const std::string padding(c.text.size() < 100 ? 100 - c.text.size() : 0, ' ');
    std::string text = std::regex_replace(c.text, std::regex(R"([{}])"), R"(\$&)");
    expected.push_back("\\[" + c.letter + "\\] " + text + padding + " " + location + "\r\n");
  }

  const std::string log = flushedLog();
  const std::string stamp =
      R"((\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\.\d{6})" + std::string("\\") + kUtcOffset;
  for (size_t i = 0; i < expected.size(); i++) {
    std::smatch m;
    const std::regex line("(^|\r\n)" + stamp + " tid=\\d+ " + expected[i]);
    ASSERT_TRUE(std::regex_search(log, m, line)) << "case " << i << ": " << expected[i] << " in:\n" << log;

    // The stamp is local time in the zone of TZ, within a few minutes of now.
    std::tm local{};
    ASSERT_NE(strptime(m[2].str().c_str(), "%Y-%m-%d %H:%M:%S", &local), nullptr);
    const long asUtc = long(timegm(&local)) - kUtcOffsetSeconds;
    EXPECT_LT(std::labs(asUtc - long(std::time(nullptr))), 300L) << m[2];
  }
  // Every line ends in CR LF, the lines of the information blocks included.
  for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && log[at - 1] == '\r') << "bare line end at byte " << at;
}

// ---- banner, instance counts, appending ---------------------------------------------------------

TEST_F(LoggingSetupTest, BannerOnceThenInstanceCountsAndAnotherSetUpAppends) {
  makeSetup();
  setup->registerPluginInstance();
  setup->registerPluginInstance();
  setup->unregisterPluginInstance();
  const std::string log = flushedLog();

  const std::string inOrder[] = {
      kStartingNewLog,
      "Logging to: (" + logFile().getFullPathName().toStdString() + ")",
      "Plugin version: v1.2.0",
      "User information: \r\n  Region:           ",
      "System information:    \r\n  OS:                  " +
          juce::SystemStats::getOperatingSystemName().toStdString() + "\r\n  Device:              ",
      "  64bit (OS):          true\r\n",
      "Running from: " +
          juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFullPathName().toStdString() +
          " (",
      "Tracy disabled",
      "Added plugin instance (now 1 total)",
      "Added plugin instance (now 2 total)",
      "Removed plugin instance (1 left)",
  };
  size_t at = 0;
  for (const std::string& part : inOrder) {
    const size_t found = log.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << log;
    at = found + part.size();
  }
  EXPECT_EQ(countOf(log, kStartingNewLog), 1u);

  // A later set-up (the next process) appends to the same file and does not rotate it on open.
  setup.reset();
  makeSetup();
  const std::string again = flushedLog();
  EXPECT_EQ(again.compare(0, log.size(), log), 0);
  EXPECT_EQ(countOf(again, kStartingNewLog), 2u);
  EXPECT_FALSE(logFile(1).exists());
}

// ---- the zorbel bridge -------------------------------------------------------------------------

TEST_F(LoggingSetupTest, ZorbelLinesReachTheFileUpToInformationOnly) {
  makeSetup();
  EXPECT_EQ(zorbel::GetConsoleLogLevel(), zorbel::ZORBEL_LOG_NONE);
  const int line = __LINE__ + 1;
  ZLOG(zorbel::ZORBEL_LOG_WARNING, "zorbel warning %d\n", 7);
  ZLOG(zorbel::ZORBEL_LOG_DEBUG, "zorbel debug line\n");
  ZLOG(zorbel::ZORBEL_LOG_TRACE, "zorbel trace line\n");
  const std::string log = flushedLog();
  EXPECT_TRUE(std::regex_search(log, std::regex("\\[W\\] zorbel warning 7 +\\(LoggingSetupTest\\.cpp:" +
                                                std::to_string(line) + "\\)\r\n")))
      << log;
  EXPECT_EQ(log.find("zorbel debug line"), std::string::npos);
  EXPECT_EQ(log.find("zorbel trace line"), std::string::npos);

  // Once the set-up is gone its bridge forwards nothing, although zorbel still holds it.
  setup.reset();
  ZLOG(zorbel::ZORBEL_LOG_ERROR, "after the set-up is gone\n");
  EXPECT_EQ(flushedLog().find("after the set-up is gone"), std::string::npos);
}

// ---- flushing -------------------------------------------------------------------------------

TEST_F(LoggingSetupTest, ErrorsReachTheDiskAtOnceOtherLinesWithinTheFlushInterval) {
  makeSetup();
  // The periodic flusher is stopped while the buffered state is looked at, then started again.
  spdlog::flush_every(std::chrono::seconds(0));
  spdlog::default_logger()->flush();
  const juce::int64 before = logFile().getSize();

  SPDLOG_WARN("a warning stays in the buffer");
  EXPECT_EQ(logFile().getSize(), before);
  SPDLOG_ERROR("an error is flushed at once");
  const std::string onDisk = readFile(logFile());
  EXPECT_NE(onDisk.find("a warning stays in the buffer"), std::string::npos);
  EXPECT_NE(onDisk.find("an error is flushed at once"), std::string::npos);

  spdlog::flush_every(std::chrono::seconds(1));
  SPDLOG_INFO("flushed by the flusher");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readFile(logFile()).find("flushed by the flusher") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(readFile(logFile()).find("flushed by the flusher"), std::string::npos);
}

// ---- rotation ------------------------------------------------------------------------------

TEST_F(LoggingSetupTest, RotatesWhenALineWouldPassTheLimitNotWhenItReachesIt) {
  makeSetup();
  silenceConsole();
  const juce::int64 limit = juce::int64(LoggingSetup::kMaxLogFileBytes);
  ASSERT_EQ(limit, 5242880);

  // The bytes a line adds beyond its message (stamp, thread, level, location, CR LF): the same
  // for every line logged from logHere on this thread.
  auto logSized = [](size_t bytes) { logHere(spdlog::level::info, std::string(bytes, 'r')); };
  spdlog::default_logger()->flush();
  const juce::int64 start = logFile().getSize();
  logSized(200);
  spdlog::default_logger()->flush();
  const juce::int64 overhead = logFile().getSize() - start - 200;
  ASSERT_GT(overhead, 0);

  // Fill the file to exactly the limit with messages of 1 MiB and one of the rest.
  juce::int64 size = logFile().getSize();
  while (limit - size > (1 << 20) + overhead + 200) {
    logSized(1 << 20);
    size += (1 << 20) + overhead;
  }
  logSized(size_t(limit - size - overhead));
  spdlog::default_logger()->flush();
  EXPECT_EQ(logFile().getSize(), limit);
  EXPECT_FALSE(logFile(1).exists());

  // The next line would pass the limit: the file moves to index 1 and the line starts a new one.
  const int line = logHere(spdlog::level::info, "first line of the next file");
  spdlog::default_logger()->flush();
  EXPECT_EQ(logFile(1).getSize(), limit);
  const std::string fresh = readFile(logFile());
  EXPECT_EQ(countOf(fresh, "\r\n"), 1u);
  EXPECT_NE(fresh.find("first line of the next file"), std::string::npos);
  EXPECT_NE(fresh.find("(LoggingSetupTest.cpp:" + std::to_string(line) + ")"), std::string::npos);
}

// ---- maintenance ------------------------------------------------------------------------------

TEST_F(LoggingSetupTest, LegacyFolderIsRemovedWithoutFollowingLinks) {
  const juce::File legacy = home.getChildFile(".config/Orvane");
  ASSERT_TRUE(legacy.getChildFile("old/logs").createDirectory());
  ASSERT_TRUE(legacy.getChildFile("old/logs/a.log").replaceWithText("old"));
  const juce::File outside = home.getChildFile("kept");
  ASSERT_TRUE(outside.getChildFile("keep.txt").create().wasOk());
  ASSERT_TRUE(outside.createSymbolicLink(legacy.getChildFile("link"), false));

  testsupport::SpdlogCapture before;  // the logger of the moment hears a removal failure
  makeSetup();
  EXPECT_FALSE(legacy.exists());
  EXPECT_TRUE(outside.getChildFile("keep.txt").existsAsFile());
  EXPECT_FALSE(before.ContainsPart("Failed to remove old logfolder"));

  // Absent: nothing to say.
  setup.reset();
  testsupport::SpdlogCapture again;
  makeSetup();
  EXPECT_FALSE(again.ContainsPart("Failed to remove old logfolder"));
}

// ---- a log file that cannot be written ---------------------------------------------------------

TEST_F(LoggingSetupTest, UnwritableLogFileCostsOnlyTheFile) {
  // Root may write anywhere, so the file is made impossible by what stands in its way, or it is
  // opened on a device that refuses every byte, as a full disk does.
  struct Case {
    const char* name;
    std::function<bool(const juce::File& home)> block;
    bool opens;  // the file opens, and its writes fail
  };
  const auto logFileIn = [](const juce::File& h) {
    return h.getChildFile(kLogFolder).getChildFile(juce::String(kLogName) + ".log");
  };
  const Case cases[] = {
      {"the manufacturer folder is a file",
       [](const juce::File& h) { return h.getChildFile(".config/Orvane Acoustics, Inc").replaceWithText("x"); },
       false},
      {"the log file is a folder", [&](const juce::File& h) { return logFileIn(h).createDirectory().wasOk(); },
       false},
      {"the log file takes no bytes",
       [&](const juce::File& h) {
         return h.getChildFile(kLogFolder).createDirectory().wasOk() &&
                juce::File("/dev/full").createSymbolicLink(logFileIn(h), false);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(home.getChildFile(".config").createDirectory());
    ASSERT_TRUE(c.block(home));

    // Told with the banner already, before any flush: a session may end before the first.
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(makeSetup());
    const std::string atStart = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(countOf(atStart, "Cannot write the log file"), 1u) << atStart;
    EXPECT_NE(atStart.find("Tracy disabled"), std::string::npos) << atStart;

    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(setup->registerPluginInstance());
    // Lines and flushes after the first failure are lost quietly.
    for (int i = 0; i < 3; i++) {
      SPDLOG_INFO("line {} after the failure", i);
      spdlog::default_logger()->flush();
    }
    const std::string console = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(countOf(console, "Cannot write the log file"), 0u) << console;
    EXPECT_NE(console.find("Added plugin instance (now 1 total)"), std::string::npos) << console;
    EXPECT_NE(console.find("line 2 after the failure"), std::string::npos) << console;
    EXPECT_EQ(spdlog::default_logger()->name(), "default");
    EXPECT_EQ(spdlog::default_logger()->sinks().size(), c.opens ? 3u : 2u);

    setup.reset();
    spdlog::set_default_logger(previousLogger);
    ASSERT_TRUE(home.getChildFile(".config").deleteRecursively());
  }
}

/** While it lives, no file of the process grows past maxBytes (RLIMIT_FSIZE): a write past it
 *  fails as on a full disk (EFBIG, with the signal that would end the process ignored). */
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t maxBytes) {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = maxBytes;
    set = (setrlimit(RLIMIT_FSIZE, &limited) == 0);
  }
  ~ScopedFileSizeLimit() {
    if (set) setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }
  bool set = false;

 private:
  rlimit previous{};
  void (*previousHandler)(int) = SIG_DFL;
};

TEST_F(LoggingSetupTest, LastLinesTheFileCannotTakeAreToldWhenTheSetUpGoes) {
  makeSetup();
  silenceConsole();
  spdlog::flush_every(std::chrono::seconds(0));  // from here on only the set-up's going flushes
  spdlog::default_logger()->flush();
  ScopedFileSizeLimit full(rlim_t(logFile().getSize()));  // the disk is full from now on
  ASSERT_TRUE(full.set);

  // The line fits the write buffer, so no write fails before the set-up goes.
  SPDLOG_INFO("a line the disk has no room for");
  testsupport::SpdlogCapture console;  // the default logger of the moment hears the report
  setup.reset();
  EXPECT_TRUE(console.ContainsPart("Cannot write the log file"));
}

// ---- a log of well-formed UTF-8 -----------------------------------------------------------------

TEST_F(LoggingSetupTest, TheFileIsWellFormedUtf8WhateverTheLinesCarry) {
  makeSetup();
  silenceConsole();
  // A zorbel line longer than the line assembly's buffer, cut inside one of its characters.
  std::string longName;
  while (longName.size() < 3000) longName += "\xe8\x88\x9e";  // 舞
  struct Case {
    const char* what;
    std::string text;
    bool throughZorbel;     // as a text argument of a zorbel line; otherwise as a whole message
    std::string written;    // what the file holds of it
  };
  const Case cases[] = {
      {"a Latin-1 name", "B\xfchne", true, "B\\xfchne"},
      {"a surrogate and a cut sequence", "\xed\xa0\x80 ab\xe2\x82", true, "\\xed\\xa0\\x80 ab\\xe2\\x82"},
      {"well-formed characters", "B\xc3\xbchne \xe8\x88\x9e\xe5\x8f\xb0 \xf0\x9f\x8e\x9a", true,
       "B\xc3\xbchne \xe8\x88\x9e\xe5\x8f\xb0 \xf0\x9f\x8e\x9a"},
      {"a message passed on as it came", "name \xff\xc0\xaf\r\n  next", false, "name \\xff\\xc0\\xaf\r\n  next"},
      {"a long zorbel line", longName, true, "\xe8\x88\x9e\xe8\x88\x9e"},
  };
  for (const Case& c : cases) {
    if (c.throughZorbel)
      ZLOG(zorbel::ZORBEL_LOG_WARNING, "System [%s] found\n", c.text.c_str());
    else
      spdlog::default_logger()->info(spdlog::string_view_t(c.text));
  }
  const std::string log = flushedLog();
  EXPECT_TRUE(testsupport::IsWellFormedUtf8(log));
  for (const Case& c : cases) EXPECT_NE(log.find(c.written), std::string::npos) << c.what << " in:\n" << log;
}

TEST_F(LoggingSetupTest, GoingTakesAwayOnlyWhatItMadeAndPutsTheDefaultLoggerBack) {
  // Another user of the same logging library with a logger, a format and a level of its own.
  std::ostringstream heard;
  auto other = std::make_shared<spdlog::logger>("other", std::make_shared<spdlog::sinks::ostream_sink_mt>(heard));
  other->set_pattern("other: %v");
  other->set_level(spdlog::level::info);
  spdlog::register_logger(other);
  const std::shared_ptr<spdlog::logger> before = spdlog::default_logger();

  makeSetup();
  silenceConsole();
  EXPECT_NE(spdlog::default_logger(), before);
  std::weak_ptr<spdlog::logger> installed = spdlog::default_logger();
  other->debug("below its level");
  other->info("while the set-up lives");
  setup.reset();

  EXPECT_TRUE(installed.expired()) << "the set-up's logger, and its sinks with it, stayed";
  EXPECT_EQ(spdlog::default_logger(), before);
  EXPECT_EQ(spdlog::get("other"), other);
  other->info("after the set-up");
  EXPECT_EQ(heard.str(), "other: while the set-up lives\nother: after the set-up\n");
  spdlog::drop("other");
}

}  // namespace
