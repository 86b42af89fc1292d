/*
 * Checks the process-wide logging facility: prefix text, level names and admission, what reaches
 * the console and the callbacks, and the build flag report. One recording callback is registered
 * at first use and stays registered, so the fixture empties it and switches it on before a test
 * and off afterwards. Console output is captured through googletest, while callbacks receive
 * records whatever the console level is. Setting the console level is itself logged, which is why
 * tests that count records set the level first, then clear the recorder, and only then log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "LogTestSupport.h"
#include "syslog/SysLog.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

using namespace zorbel;
using logtest::RecordingCallback;
using logtest::SinkLevelGuard;

namespace {

// Prefixes are shown in local time: pin the zone so that a known second gives a known text.
class UtcZone {
 public:
  // Tells an unset TZ from an empty one, so that the destructor can restore either state. The
  // value is copied because setenv may invalidate the pointer that getenv returned. Changing the
  // variable is not enough by itself: tzset makes the C library read it again.
  UtcZone() {
    const char* tz = getenv("TZ");
    mHad = tz != nullptr;
    if (mHad) mOld = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (mHad)
      setenv("TZ", mOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool mHad;
  std::string mOld;
};

// The function-local statics register the recorder once, on the first call, however many tests ask
// for it. It has static storage because the facility goes on calling it after a test has ended.
RecordingCallback& Recorder() {
  static RecordingCallback sRecorder;
  static const bool sRegistered = AddLogCallback(ConstRef<LogCallback>(&sRecorder, false)).IsOK();
  EXPECT_TRUE(sRegistered);
  return sRecorder;
}

// Gives each test an empty, enabled recorder without a hook.
class SysLogTest : public testing::Test {
 protected:
  void SetUp() override {
    Recorder().mRecords.clear();
    Recorder().mOnLog = nullptr;
    Recorder().mEnabled = true;
  }
  void TearDown() override {
    Recorder().mEnabled = false;
    Recorder().mOnLog = nullptr;
  }
  // As a member it is built before SetUp and destroyed after TearDown. The records that restoring
  // the levels produces therefore meet a recorder that is already switched off.
  SinkLevelGuard mLevels;
};

std::string Prefix(int64 when, int32 level, const char* file, int32 line) {
  char buf[128];
  BuildLogPrefix(buf, sizeof(buf), when, level, file, line);
  return buf;
}

}  // namespace

TEST(LogPrefix, ExactTextForKnownTimeAndSource) {
  UtcZone utc;
  const int64 when = 1772667423;  // 2026-03-04 23:37:03 UTC
  struct Case {
    int32 level;
    const char* file;
    int32 line;
    const char* expected;
  };
  const Case cases[] = {
      {ZORBEL_LOG_ERROR, "src/net/Socket.cpp", 42, "[E 03/04 23:37:03] [Socket.cpp:42] "},
      {ZORBEL_LOG_CRITICAL_ERROR, "a/b\\c", 1, "[C 03/04 23:37:03] [c:1] "},
      {ZORBEL_LOG_TRACE, "a\\b/c.h", -1, "[T 03/04 23:37:03] [c.h:-1] "},
      {ZORBEL_LOG_INFO, "plain.cpp", 7, "[I 03/04 23:37:03] [plain.cpp:7] "},
      {7, "x.cpp", 0, "[? 03/04 23:37:03] [x.cpp:0] "},
      {-1, "x.cpp", 0, "[? 03/04 23:37:03] [x.cpp:0] "},
      {ZORBEL_LOG_NONE, "", 3, "[N 03/04 23:37:03] [:3] "},
      // The head is cut at 47 characters; the line part (at most 15) is still appended.
      {ZORBEL_LOG_WARNING, "dir/AVeryLongSourceFileNameThatKeepsGoingOnAndOn.cpp", 123456789,
       "[W 03/04 23:37:03] [AVeryLongSourceFileNameThat:123456789] "},
      {ZORBEL_LOG_DEBUG, "AVeryLongSourceFileNameThatKeepsGoingOnAndOn.cpp", -2147483647 - 1,
       "[D 03/04 23:37:03] [AVeryLongSourceFileNameThat:-2147483648] "},
  };
  for (const Case& c : cases) EXPECT_EQ(Prefix(when, c.level, c.file, c.line), c.expected) << c.file;
  // Confirms the arithmetic behind the two cut cases: 20 characters up to and including the second
  // bracket, then 27 of the file name.
  EXPECT_EQ(std::string("[W 03/04 23:37:03] [AVeryLongSourceFileNameThat").size(), 47u);
}

TEST(LogLevels, NamesAndLetters) {
  const char* const names[] = {"None", "Critical Errors Only", "Errors Only", "Warnings and Errors Only",
                               "Informational", "Debug", "Trace"};
  // Covers the whole range from none (0) to trace (6); the letter is the first one of the name.
  for (int32 i = 0; i < 7; i++) {
    EXPECT_STREQ(GetLogLevelName(i), names[i]);
    EXPECT_EQ(GetLogLevelLetter(i), names[i][0]);
  }
  EXPECT_STREQ(GetLogLevelName(7), "???");
  EXPECT_STREQ(GetLogLevelName(-1), "???");
  // A sink at "None" takes nothing, not even records at level 0 or below.
  EXPECT_FALSE(IsLevelAdmitted(ZORBEL_LOG_NONE, ZORBEL_LOG_NONE));
  // A bare comparison with the sink level would let this record in, as -5 is below 0; a sink at
  // none needs its own answer.
  EXPECT_FALSE(IsLevelAdmitted(ZORBEL_LOG_NONE, -5));
  EXPECT_TRUE(IsLevelAdmitted(ZORBEL_LOG_INFO, ZORBEL_LOG_ERROR));
  // The limit is inclusive: a record at the sink's own level passes.
  EXPECT_TRUE(IsLevelAdmitted(ZORBEL_LOG_INFO, ZORBEL_LOG_INFO));
  EXPECT_FALSE(IsLevelAdmitted(ZORBEL_LOG_INFO, ZORBEL_LOG_DEBUG));
}

TEST_F(SysLogTest, ConsolePrintsAdmittedRecordsWhileCallbacksGetEverything) {
  SetConsoleLogLevel(ZORBEL_LOG_INFO);
  // Drops the record of the level change, which would otherwise be the first one counted below.
  Recorder().mRecords.clear();
  testing::internal::CaptureStdout();
  // Must stay directly above the first ZLOG, whose line number it predicts.
  const int line = __LINE__ + 1;
  ZLOG(ZORBEL_LOG_ERROR, "disk %s is %i%% full\n", "A", 93);
  ZLOG(ZORBEL_LOG_DEBUG, "hidden %i\n", 5);
  LogUnprefixed(ZORBEL_LOG_ERROR, "tail %s\n", "end");
  const std::string out = testing::internal::GetCapturedStdout();

  // Only the end of the output is compared, because the prefix starts with the current time. The
  // unprefixed text has to follow the first record directly, with nothing in between.
  const std::string expectedEnd = std::string("SysLogTest.cpp:") + std::to_string(line) + "] disk A is 93% full\ntail end\n";
  ASSERT_GE(out.size(), expectedEnd.size()) << out;
  EXPECT_EQ(out.substr(out.size() - expectedEnd.size()), expectedEnd) << out;
  EXPECT_EQ(out.compare(0, 3, "[E "), 0) << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos);

  const auto& r = Recorder().mRecords;
  // Three records although the console printed two: the debug record is withheld from the console
  // alone.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].text, "disk A is 93% full\n");
  EXPECT_EQ(r[0].line, line);
  EXPECT_EQ(r[0].function, "TestBody");
  EXPECT_NE(r[0].file.find("SysLogTest.cpp"), std::string::npos);
  EXPECT_EQ(r[1].text, "hidden 5\n");
  EXPECT_EQ(r[1].level, ZORBEL_LOG_DEBUG);
  EXPECT_EQ(r[2].text, "tail end\n");
  // Without a source location, callbacks see an empty file name and line -1.
  EXPECT_EQ(r[2].file, "");
  EXPECT_EQ(r[2].line, -1);
}

TEST_F(SysLogTest, ConsoleAtNoneTakesNothing) {
  SetConsoleLogLevel(ZORBEL_LOG_NONE);
  Recorder().mRecords.clear();
  testing::internal::CaptureStdout();
  ZLOG(ZORBEL_LOG_NONE, "level zero\n");
  ZLOG(-1, "level below zero\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Recorder().mRecords.size(), 2u);  // callbacks decide for themselves
}

TEST_F(SysLogTest, SetConsoleLevelLogsTheNewLevel) {
  testing::internal::CaptureStdout();
  SetConsoleLogLevel(ZORBEL_LOG_DEBUG);
  const std::string out = testing::internal::GetCapturedStdout();
  // The message is a debug record, so the console shows it because the new level admits it.
  EXPECT_NE(out.find("] Console logging level set to: Debug\n"), std::string::npos) << out;
  EXPECT_EQ(out.compare(0, 3, "[D "), 0) << out;
  EXPECT_EQ(GetConsoleLogLevel(), ZORBEL_LOG_DEBUG);
  // The maximum is taken over the console and the file sink. This line relies on the file sink not
  // being at trace; the last check holds for any file level, since a console at none adds nothing.
  EXPECT_EQ(GetMaxLogLevel(), ZORBEL_LOG_DEBUG);
  SetConsoleLogLevel(ZORBEL_LOG_NONE);
  EXPECT_EQ(GetMaxLogLevel(), GetFileLogLevel());
}

namespace {
// Appends "name:text;" to a journal shared with other instances, so the order of calls across
// callbacks can be read from one string. When armed, it logs once more from inside Log.
class OrderCallback : public LogCallback {
 public:
  OrderCallback(std::string* journal, const char* name) : mJournal(journal), mName(name) {}
  void Log(const LogCallbackArgs& a) override {
    char buf[256];
    a.FormatText(buf, sizeof(buf));
    *mJournal += std::string(mName) + ":" + buf + ";";
    // The outer entry is already in the journal at this point, and the flag falls before the
    // nested call, so one arming gives one nested record.
    if (mNestOnce && std::string(buf) == "outer") {
      mNestOnce = false;
      ZLOG(ZORBEL_LOG_INFO, "nested");
    }
  }
  void Flush() override { *mJournal += std::string(mName) + ":flush;"; }
  bool mNestOnce = false;

 private:
  std::string* mJournal;
  const char* mName;
};
}  // namespace

TEST_F(SysLogTest, CallbacksInRegistrationOrderAndNestedLoggingReachesEveryone) {
  // Registered for the rest of the process: they write into a journal that only this test reads.
  static std::string journal;
  // Static because the facility keeps them registered; locals of the test would be gone at the
  // next record.
  static OrderCallback first(&journal, "first"), second(&journal, "second");
  ASSERT_EQ(AddLogCallback(ConstRef<LogCallback>(&first, false)), kOK);
  ASSERT_EQ(AddLogCallback(ConstRef<LogCallback>(&second, false)), kOK);
  // Were the second registration to count, "first" would appear twice for each record in the
  // journals below.
  ASSERT_EQ(AddLogCallback(ConstRef<LogCallback>(&first, false)), kOK);  // again: no change
  EXPECT_EQ(AddLogCallback(ConstRef<LogCallback>()), kBadArgument);
  SetConsoleLogLevel(ZORBEL_LOG_NONE);

  journal.clear();
  first.mNestOnce = true;
  ZLOG(ZORBEL_LOG_INFO, "outer");
  // first logs "nested" from inside its own Log: it receives it itself, re-entrantly, and the
  // callback after it receives the nested record before the outer one.
  EXPECT_EQ(journal, "first:outer;first:nested;second:nested;second:outer;");

  journal.clear();
  // The recorder counts flushes even while disabled and is shared by the whole process, so only
  // the difference means anything.
  const int before = Recorder().mFlushes;
  FlushLog();
  EXPECT_EQ(journal, "first:flush;second:flush;");
  EXPECT_EQ(Recorder().mFlushes, before + 1);
  journal.clear();
}

TEST_F(SysLogTest, EverySinkFormatsTheSameArguments) {
  // The console, then each callback: each one uses its own copy of the argument list.
  SetConsoleLogLevel(ZORBEL_LOG_INFO);
  Recorder().mRecords.clear();
  std::string second;
  // The hook runs after the recorder has formatted the record itself, so the arguments are read
  // twice within one callback. A va_list that was read once cannot be read again, which is why
  // each formatting needs its own copy. The mix of pointer, int, double and 64-bit arguments would
  // show a list that was already advanced.
  Recorder().mOnLog = [&](const LogCallbackArgs& a) {
    char buf[128];
    a.FormatText(buf, sizeof(buf));
    second = buf;
  };
  testing::internal::CaptureStdout();
  ZLOG(ZORBEL_LOG_WARNING, "%s-%d-%.1f-%llu\n", "x", -3, 2.5, 12345678901234ull);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("] x--3-2.5-12345678901234\n"), std::string::npos) << out;
  ASSERT_EQ(Recorder().mRecords.size(), 1u);
  EXPECT_EQ(Recorder().mRecords[0].text, "x--3-2.5-12345678901234\n");
  EXPECT_EQ(second, "x--3-2.5-12345678901234\n");
}

TEST_F(SysLogTest, BuildFlagsInOrderAndLoggedOnlyWhenAdmitted) {
  const char* const expected[] = {
      "ZORBEL_MAX_ASYNC_CONNECT_DELAY_MICROSECONDS=18446744073709551615",
      "ZORBEL_64_BIT_PLATFORM",
      "ZORBEL_NO_EXCEPTIONS",
      "ZORBEL_ENABLE_ZLIB_ENCODING",
      "ZORBEL_HASHTABLE_DEFAULT_CAPACITY=7",
      "SMALL_QUEUE_SIZE=3",
      "SMALL_ZORBEL_STRING_LENGTH=7",
      "ZORBEL_INCLUDE_SOURCE_LOCATION_IN_LOGTIME",
      "ZORBEL_LOG_VERBOSE_SOURCE_LOCATIONS",
  };
  const Queue<String> flags = GetBuildFlags();
  ASSERT_EQ(flags.GetNumItems(), 9u);
  for (uint32 i = 0; i < 9; i++) EXPECT_STREQ(flags[i].GetChars(), expected[i]);

  SetConsoleLogLevel(ZORBEL_LOG_INFO);
  // Both sinks are set below debug, so neither admits the flags.
  SetFileLogLevel(ZORBEL_LOG_NONE);
  Recorder().mRecords.clear();
  LogBuildFlags(ZORBEL_LOG_DEBUG);
  // Unlike a plain ZLOG, whose debug records reach callbacks even when the console refuses them,
  // the flags are not logged at all here.
  EXPECT_TRUE(Recorder().mRecords.empty());

  // Starts before the level change, so that neither its message nor the flags end up in the test's
  // own output.
  testing::internal::CaptureStdout();
  SetConsoleLogLevel(ZORBEL_LOG_DEBUG);
  Recorder().mRecords.clear();
  LogBuildFlags(ZORBEL_LOG_DEBUG);
  (void)testing::internal::GetCapturedStdout();
  // One record for each flag, in the order of GetBuildFlags; the clear above removed the record of
  // the level change.
  ASSERT_EQ(Recorder().mRecords.size(), 9u);
  for (uint32 i = 0; i < 9; i++) {
    EXPECT_EQ(Recorder().mRecords[i].text,
              std::string("ZORBEL code was compiled with preprocessor flag -D") + expected[i] + "\n");
    EXPECT_EQ(Recorder().mRecords[i].level, ZORBEL_LOG_DEBUG);
  }
}
