#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syslog/LogLineCallback.h"
#include "syslog/SysLog.h"

using namespace zorbel;

namespace {

struct Line {
  int32 level;
  int32 sourceLine;
  std::string text;
};

class CollectingLineCallback : public LogLineCallback {
 public:
  std::vector<Line> mLines;

 protected:
  void LogLine(const LogCallbackArgs& a) override {
    EXPECT_EQ(a.GetArgList(), nullptr);  // a line is literal text
    mLines.push_back({a.GetLogLevel(), a.GetSourceLineNumber(), a.GetText()});
  }
};

// Feeds one record to the callback the way the logging facility does: format plus arguments.
void Feed(LogCallback& cb, int32 level, int32 line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  cb.Log(LogCallbackArgs(1000, level, "f.cpp", "fn", line, format, &args));
  va_end(args);
}

}  // namespace

TEST(LogLineCallback, PendingTextJoinsTheRecordThatEndsTheLine) {
  CollectingLineCallback cb;
  Feed(cb, ZORBEL_LOG_INFO, 1, "abc");
  EXPECT_TRUE(cb.mLines.empty());
  Feed(cb, ZORBEL_LOG_ERROR, 2, "%s\n", "def");
  ASSERT_EQ(cb.mLines.size(), 1u);
  EXPECT_EQ(cb.mLines[0].text, "abcdef");
  EXPECT_EQ(cb.mLines[0].level, ZORBEL_LOG_ERROR);  // the completing record's level and source
  EXPECT_EQ(cb.mLines[0].sourceLine, 2);
}

TEST(LogLineCallback, SplitsSeveralLinesAndKeepsTheUnfinishedRest) {
  CollectingLineCallback cb;
  Feed(cb, ZORBEL_LOG_WARNING, 5, "one\n%i\n\nthree%s", 2, "-part");
  ASSERT_EQ(cb.mLines.size(), 3u);
  EXPECT_EQ(cb.mLines[0].text, "one");
  EXPECT_EQ(cb.mLines[1].text, "2");
  EXPECT_EQ(cb.mLines[2].text, "");
  Feed(cb, ZORBEL_LOG_DEBUG, 6, "!");
  cb.Flush();  // the pending rest goes out with the last record's level and source
  ASSERT_EQ(cb.mLines.size(), 4u);
  EXPECT_EQ(cb.mLines[3].text, "three-part!");
  EXPECT_EQ(cb.mLines[3].level, ZORBEL_LOG_DEBUG);
  EXPECT_EQ(cb.mLines[3].sourceLine, 6);
  cb.Flush();  // nothing pending: nothing happens
  EXPECT_EQ(cb.mLines.size(), 4u);
}

TEST(LogLineCallback, TextBeyondTheBufferIsCutAt2046Characters) {
  struct Case {
    size_t pending;  // characters already waiting for a newline
    size_t added;    // characters of one new record, no newline
    bool withLineBefore;
  };
  const Case cases[] = {{0, 3000, false}, {100, 1946, false}, {100, 1947, false}, {0, 2046, false}, {0, 5000, true}};
  for (const Case& c : cases) {
    CollectingLineCallback cb;
    const std::string pending(c.pending, 'p');
    const std::string added(c.added, 'a');
    if (c.pending) Feed(cb, ZORBEL_LOG_INFO, 1, "%s", pending.c_str());
    // One record; its line break is the format's own (a text argument's would be escaped).
    if (c.withLineBefore)
      Feed(cb, ZORBEL_LOG_INFO, 2, "first\n%s", added.c_str());
    else
      Feed(cb, ZORBEL_LOG_INFO, 2, "%s", added.c_str());
    const std::string whole = pending + added;
    const std::string lead = c.withLineBefore ? "first\n" : "";
    const size_t total = lead.size() + whole.size();
    if (total <= 2046) {
      // Fits: nothing is handed on until the line ends.
      EXPECT_TRUE(cb.mLines.empty()) << c.pending << "+" << c.added;
      cb.Flush();
      ASSERT_EQ(cb.mLines.size(), 1u);
      EXPECT_EQ(cb.mLines[0].text, whole);
      continue;
    }
    // Cut: the complete lines, then the cut rest, and the buffer starts empty again.
    const size_t expectedLines = c.withLineBefore ? 2 : 1;
    ASSERT_EQ(cb.mLines.size(), expectedLines) << c.pending << "+" << c.added;
    if (c.withLineBefore) {
      EXPECT_EQ(cb.mLines[0].text, pending + "first");
    }
    const std::string cutRest = (pending + lead + added).substr(0, 2046).substr(c.withLineBefore ? pending.size() + 6 : 0);
    EXPECT_EQ(cb.mLines.back().text, cutRest);
    EXPECT_EQ(cb.mLines.back().sourceLine, 2);
    cb.Flush();
    EXPECT_EQ(cb.mLines.size(), expectedLines);  // nothing left pending
    Feed(cb, ZORBEL_LOG_INFO, 3, "next\n");
    EXPECT_EQ(cb.mLines.back().text, "next");
  }
}
