// Captures the lines the library logs while a LogCapture object lives, for tests that check the
// exact refusal lines of the Message reader.
//
// It listens through a log callback, which stays registered for the rest of the process
// (callbacks cannot be removed) and records only while a capture is active.
//
//   LogCapture capture;
//   (void)msg.Unflatten(bytes, n);
//   EXPECT_EQ(capture.Lines(), expected);
//
// Pointers in the captured lines ("%p" of the refusing object) are replaced by "<p>", so that
// expected lines can be written as constants.
#ifndef TESTS_ZORBEL_MESSAGE_LOGCAPTURE_H
#define TESTS_ZORBEL_MESSAGE_LOGCAPTURE_H

#include <regex>
#include <string>
#include <vector>

#include "syslog/LogCallback.h"
#include "syslog/SysLog.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() {
    Recorder& r = GetRecorder();
    r.lines.clear();
    r.active = true;
  }

  ~LogCapture() { (void)Lines(); }

  /** The lines logged since construction (each with its newline), pointers shown as "<p>". Ends
   *  the capture: later calls return the same lines. */
  const std::vector<std::string>& Lines() {
    if (!mDone) {
      mDone = true;
      Recorder& r = GetRecorder();
      r.active = false;
      for (const std::string& line : r.lines) mLines.push_back(Normalize(line));
    }
    return mLines;
  }

 private:
  static std::string Normalize(const std::string& line) {
    static const std::regex pointer("0x[0-9a-fA-F]+|\\(nil\\)");
    return std::regex_replace(line, pointer, "<p>");
  }

  struct Recorder : public zorbel::LogCallback {
    void Log(const zorbel::LogCallbackArgs& record) override {
      if (!active) return;
      char text[2048];
      const int n = record.FormatText(text, sizeof(text));
      if (n >= 0) lines.emplace_back(text);
    }
    void Flush() override {}
    bool active = false;
    std::vector<std::string> lines;
  };

  static Recorder& GetRecorder() {
    static Recorder* recorder = [] {
      Recorder* r = new Recorder;  // lives as long as its registration: to the end of the process
      (void)zorbel::AddLogCallback(zorbel::ConstRef<zorbel::LogCallback>(r, false));
      return r;
    }();
    return *recorder;
  }

  bool mDone = false;
  std::vector<std::string> mLines;
};

}  // namespace testsupport

#endif
