/*
 * Drives the file log sink against real files in a temporary folder. Three tests feed records
 * straight into a sink object of their own, so the files hold bare message texts. The rotation
 * test goes through the process-wide logging calls instead, which put a prefix before each text,
 * and so it has to put shared settings back when it ends. Contents are read back from disk, so a
 * file is flushed or closed before it is compared.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LogTestSupport.h"
#include "syslog/DefaultFileLogger.h"
#include "syslog/SysLog.h"
#include "util/String.h"

using namespace zorbel;
namespace fs = std::filesystem;

namespace {

// Owns a uniquely named folder and deletes it with its content on destruction. A sink declared
// after it is destroyed first, while the folder still exists.
class TempFolder {
 public:
  TempFolder() {
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zorbel_filelog_XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    mPath = pattern;
  }
  ~TempFolder() { fs::remove_all(mPath); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mPath)) names.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string mPath;
};

std::string ReadPlain(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The whole content of a gzip file as zlib reads it; "<unreadable>" when zlib refuses it.
std::string ReadGzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return "<unreadable>";
  std::string out;
  char buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof(buf))) > 0) out.append(buf, size_t(n));
  // For a stream that is cut short gzread can still return 0, and only gzclose then reports the
  // error, so both results count.
  const bool ok = (n == 0) && gzclose(f) == Z_OK;
  return ok ? out : "<unreadable>";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Hands one record to the sink directly, with a fixed time and source position. The argument list
// is passed by address, so the sink has to finish with it before va_end.
void Feed(DefaultFileLogger& sink, int32 level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  sink.Log(LogCallbackArgs(1772667423, level, "f.cpp", "fn", 1, format, &args));
  va_end(args);
}

// Puts the process-wide file sink back to its idle defaults.
class FileSinkReset {
 public:
  ~FileSinkReset() {
    // The level goes down before the file is closed; otherwise a record arriving after the close
    // could open a new file.
    SetFileLogLevel(ZORBEL_LOG_NONE);
    CloseCurrentLogFile();
    SetFileLogMaximumSize(DefaultFileLogger::kNoLimit);
    SetMaxNumLogFiles(DefaultFileLogger::kNoLimit);
    SetFileLogCompressionEnabled(false);
    SetFileLogName(String());
  }
};

}  // namespace

TEST(DefaultFileLogger, IdleSinkCreatesNoFileEvenForLevelZeroRecords) {
  TempFolder dir;
  DefaultFileLogger sink;
  sink.SetFileNamePattern((dir.mPath + "/idle.log").c_str());
  // The sink still has its initial level here. A plain "level not above the limit" test would let
  // this record and the negative one through and create the file.
  Feed(sink, ZORBEL_LOG_NONE, "level zero\n");
  Feed(sink, -1, "below zero\n");
  Feed(sink, ZORBEL_LOG_CRITICAL_ERROR, "critical\n");
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_TRUE(sink.GetOpenFileName().IsEmpty());
}

TEST(DefaultFileLogger, WritesAdmittedTextsAndTheNamedFileFromThePattern) {
  TempFolder dir;
  DefaultFileLogger sink;
  sink.SetLogLevel(ZORBEL_LOG_WARNING);
  sink.SetFileNamePattern((dir.mPath + "/%f.log").c_str());
  Feed(sink, ZORBEL_LOG_ERROR, "error %i\n", 1);
  Feed(sink, ZORBEL_LOG_INFO, "info is not admitted\n");
  Feed(sink, ZORBEL_LOG_WARNING, "warning %s\n", "two");
  ASSERT_EQ(dir.Names().size(), 1u);
  const std::string name = dir.Names()[0];
  // The record's second in local time, as the default pattern names it.
  EXPECT_TRUE(std::regex_match(name, std::regex("20[0-9]{2}-[0-9]{2}-[0-9]{2}_[0-9]{2}h[0-9]{2}m[0-9]{2}\\.log"))) << name;
  EXPECT_STREQ(sink.GetOpenFileName().GetChars(), (dir.mPath + "/" + name).c_str());
  // The file is still open, so texts may sit in a buffer until they are flushed.
  sink.Flush();
  EXPECT_EQ(ReadPlain(dir.mPath + "/" + name), "error 1\nwarning two\n");
}

TEST(DefaultFileLogger, FailedOpenDisablesTheSinkForGood) {
  logtest::SinkLevelGuard levels;
  SetConsoleLogLevel(ZORBEL_LOG_NONE);
  // Static because the registered callback is not removed at the end of the test and must outlive
  // it. The mEnabled switch confines the recording to the part under test.
  static logtest::RecordingCallback recorder;
  ASSERT_EQ(AddLogCallback(ConstRef<LogCallback>(&recorder, false)), kOK);
  recorder.mEnabled = true;

  TempFolder dir;
  DefaultFileLogger sink;
  sink.SetLogLevel(ZORBEL_LOG_INFO);
  sink.SetFileNamePattern((dir.mPath + "/missing/x.log").c_str());
  Feed(sink, ZORBEL_LOG_ERROR, "lost\n");
  EXPECT_TRUE(sink.HasOpenFailed());
  // A usable name does not bring the sink back: the earlier failure sticks, and this second record
  // is dropped as well.
  sink.SetFileNamePattern((dir.mPath + "/fine.log").c_str());
  Feed(sink, ZORBEL_LOG_ERROR, "still lost\n");
  EXPECT_TRUE(dir.Names().empty());
  recorder.mEnabled = false;

  // Two records were lost, yet the failure is reported once.
  ASSERT_EQ(recorder.mRecords.size(), 1u);
  EXPECT_EQ(recorder.mRecords[0].level, ZORBEL_LOG_ERROR);
  EXPECT_EQ(recorder.mRecords[0].text, "Failed to open Log file [" + dir.mPath +
                                           "/missing/x.log], logging to file is now disabled. [No such file or directory]\n");
}

TEST(DefaultFileLogger, RotatesAtTheSizeLimitCompressesAndPrunes) {
  logtest::SinkLevelGuard levels;
  FileSinkReset reset;
  SetConsoleLogLevel(ZORBEL_LOG_NONE);
  TempFolder dir;
  // A random number per file: several files are opened within one second.
  ASSERT_EQ(SetFileLogName((dir.mPath + "/z_%r.log").c_str()), kOK);
  SetFileLogMaximumSize(600);
  SetMaxNumLogFiles(3);
  SetFileLogCompressionEnabled(true);
  SetFileLogLevel(ZORBEL_LOG_DEBUG);

  // The texts alone come to 60 times 40 = 2400 bytes. With prefixes added and about 600 bytes to a
  // file, more than three files get opened, so pruning has to happen.
  for (int i = 0; i < 60; i++) ZLOG(ZORBEL_LOG_INFO, "record number %02i with some padding text\n", i);
  // Taken before the close, while there is still a current file to name; the last check needs it.
  const std::string openName = GetCurrentLogFileName().GetChars();
  // The last file is compressed only on closing, so this has to come before the folder is listed.
  CloseCurrentLogFile();

  // Three files are kept, all compressed once closed; older ones were deleted.
  const std::vector<std::string> names = dir.Names();
  ASSERT_EQ(names.size(), 3u);
  std::vector<std::string> allLines;
  // A level letter, date and time, then source and line number, then at least one character of
  // text; the final ".+" is what rejects a bare prefix.
  const std::regex kWholeLine("\\[[CEWIDT] [0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\] \\[[^\\]]+:[0-9]+\\] .+");
  for (const std::string& n : names) {
    ASSERT_TRUE(std::regex_match(n, std::regex("z_[0-9]+\\.log\\.gz"))) << n;
    const std::string path = dir.mPath + "/" + n;
    const std::vector<std::string> lines = Lines(ReadGzip(path));
    // Room for the opening line, the closing line and at least one record between them.
    ASSERT_GE(lines.size(), 3u) << n;
    // Each file opens with its own "Created" line and ends with its "Closing" line.
    const std::string plain = path.substr(0, path.size() - 3);
    // Both lines carry the name without ".gz", since they are written while the file is still
    // plain; hence the three characters cut off above.
    EXPECT_NE(lines.front().find("] Created Log file [" + plain + "]"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("] Closing Log file [" + plain + "]"), std::string::npos) << lines.back();
    for (const std::string& l : lines) {
      // Never a prefix without its text: the rotation happens after a record's text.
      EXPECT_TRUE(std::regex_match(l, kWholeLine)) << n << ": " << l;
      allLines.push_back(l);
    }
    EXPECT_LE(fs::file_size(path), 600u);
  }
  // The deletion notice is itself a log record, so it must turn up in one of the files that were
  // kept.
  EXPECT_NE(std::find_if(allLines.begin(), allLines.end(),
                         [](const std::string& l) { return l.find("] Deleted old Log file [") != std::string::npos; }),
            allLines.end());
  EXPECT_NE(std::find_if(allLines.begin(), allLines.end(),
                         [](const std::string& l) { return l.find("record number 59 ") != std::string::npos; }),
            allLines.end());
  // The file that was open last is the newest, so pruning must have spared it, now under its
  // compressed name.
  EXPECT_NE(std::find(names.begin(), names.end(), fs::path(openName).filename().string() + ".gz"), names.end());
}
