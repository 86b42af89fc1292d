// The bridge from zorbel's log lines to spdlog: each severity to its level letter or to nothing,
// the source location as zorbel gave it, and the text never read as a format.
#include <gtest/gtest.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

#include "syslog/LogCallbackArgs.h"
#include "syslog/SysLog.h"
#include "util/SpdLogCallback.h"

namespace {

/** Makes a logger writing "letter|text|file|line|function" lines into a string the default logger
 *  while it lives. */
class ScopedStringLogger {
 public:
  ScopedStringLogger() : previous(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
    auto logger = std::make_shared<spdlog::logger>("bridge-test", sink);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%L|%v|%s|%#|%!", spdlog::pattern_time_type::local, "\n"));
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
  }
  ~ScopedStringLogger() { spdlog::set_default_logger(previous); }
  std::string take() {
    std::string s = out.str();
    out.str("");
    return s;
  }

 private:
  std::ostringstream out;
  std::shared_ptr<spdlog::logger> previous;
};

void logThrough(SpdLogCallback& bridge, zorbel::int32 severity, zorbel::int32 line, const char* text) {
  bridge.Log(
      zorbel::LogCallbackArgs(0, severity, "/build/zorbel/net/Socket.cpp", "Connect", line, text, nullptr));
}

TEST(SpdLogCallbackTest, EachSeverityGoesToItsLevelOrNowhere) {
  struct Case {
    zorbel::int32 severity;
    const char* letter;  // null: dropped
  };
  const Case cases[] = {
      {-3, "O"}, {0, "O"}, {1, "C"}, {2, "E"}, {3, "W"}, {4, "I"}, {5, nullptr}, {6, nullptr}, {7, nullptr},
  };
  ScopedStringLogger logger;
  SpdLogCallback bridge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.severity);
    logThrough(bridge, c.severity, 42, "one line\n");
    EXPECT_EQ(logger.take(), c.letter ? std::string(c.letter) + "|one line|Socket.cpp|42|Connect\n" : "");
  }
}

TEST(SpdLogCallbackTest, LocationAndTextPassAsGiven) {
  struct Case {
    zorbel::int32 line;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // A line without a number has no location at all, as a plug-in line without one.
      {-1, "no line number\n", "W|no line number|||\n"},
      {7, "braces {} {0} stay\n", "W|braces {} {0} stay|Socket.cpp|7|Connect\n"},
      // Two lines in one record, and the unfinished rest waits for its end.
      {9, "first\nsecond\nthird", "W|first|Socket.cpp|9|Connect\nW|second|Socket.cpp|9|Connect\n"},
  };
  ScopedStringLogger logger;
  SpdLogCallback bridge;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    logThrough(bridge, zorbel::ZORBEL_LOG_WARNING, c.line, c.text);
    EXPECT_EQ(logger.take(), c.expected);
  }
  bridge.Flush();
  EXPECT_EQ(logger.take(), "W|third|Socket.cpp|9|Connect\n");

  bridge.detach();
  logThrough(bridge, zorbel::ZORBEL_LOG_CRITICAL_ERROR, 1, "after detach\n");
  EXPECT_EQ(logger.take(), "");
}

}  // namespace
