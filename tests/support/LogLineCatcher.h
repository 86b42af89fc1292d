// Keeps the lines logged through zorbel's log callbacks while a test listens, so that a test can
// check the exact text and level of what a piece of code logged.
//
//   testsupport::LogLineCatcher& catcher = testsupport::LogLineCatcher::Get();
//   catcher.Take();                           // forget what came before
//   doSomething();
//   std::vector<testsupport::LogLineCatcher::Line> lines = catcher.Take();
//
// Registered once for the whole test program, on first use. Lines arrive under the log mutex and
// are taken on the test thread between calls.
#ifndef TESTS_SUPPORT_LOGLINECATCHER_H
#define TESTS_SUPPORT_LOGLINECATCHER_H

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "syslog/LogCallbackArgs.h"
#include "syslog/LogLineCallback.h"
#include "syslog/SysLog.h"

namespace testsupport {

class LogLineCatcher : public zorbel::LogLineCallback {
 public:
  struct Line {
    zorbel::int32 level;
    std::string sourceFile;
    std::string text;  // without the line's end
  };

  static LogLineCatcher& Get() {
    static LogLineCatcher sCatcher;
    static const bool sRegistered =
        (zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(&sCatcher, false)) == zorbel::kOK);
    EXPECT_TRUE(sRegistered);
    return sCatcher;
  }

  /** The lines logged since the last call. */
  std::vector<Line> Take() {
    zorbel::FlushLog();
    std::vector<Line> lines;
    lines.swap(mLines);
    return lines;
  }

 protected:
  void LogLine(const zorbel::LogCallbackArgs& line) override {
    // A test that makes every allocation fail still logs: its lines are dropped, not thrown.
    try {
      mLines.push_back({line.GetLogLevel(), line.GetSourceFile() ? line.GetSourceFile() : "", line.GetText()});
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  std::vector<Line> mLines;
};

}  // namespace testsupport

#endif
