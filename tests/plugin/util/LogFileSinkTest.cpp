// The log file as a sink: a file that cannot be written is told once, with the first line it
// is given (not once its write buffer has filled), and a file that can be written is never told.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <spdlog/details/log_msg.h>

#include <string>
#include <vector>

#include "util/LogFileSink.h"

namespace {

void logLine(LogFileSink& sink, const std::string& text) {
  sink.log(spdlog::details::log_msg(spdlog::source_loc{}, "sink-test", spdlog::level::info, text));
}

TEST(LogFileSinkTest, AFileThatTakesNoBytesIsToldWithTheFirstLineAndOnlyOnce) {
  const juce::TemporaryFile ordinary(".log");
  struct Case {
    const char* what;
    std::string fileName;
    size_t reports;
  };
  const Case cases[] = {
      {"a device that refuses every byte, as a full disk does", "/dev/full", 1},
      {"an ordinary file", ordinary.getFile().getFullPathName().toStdString(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> reports;
    LogFileSink sink(c.fileName, 1 << 20, 1, [&reports](const std::string& reason) { reports.push_back(reason); });

    // One short line, far below what the write buffer holds, and no flush.
    logLine(sink, "the first line of a short session");
    EXPECT_EQ(reports.size(), c.reports);

    for (int i = 0; i < 3; i++) {
      logLine(sink, "a later line");
      sink.flush();
    }
    EXPECT_EQ(reports.size(), c.reports) << "later failures are quiet";
    for (const std::string& reason : reports) EXPECT_NE(reason.find(c.fileName), std::string::npos) << reason;
  }
  EXPECT_NE(ordinary.getFile().loadFileAsString().indexOf("a later line"), -1);
}

}  // namespace
