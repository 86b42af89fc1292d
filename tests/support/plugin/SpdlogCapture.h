// testsupport::SpdlogCapture: while it lives, every line that plug-in code logs through spdlog's
// default logger is also kept in memory (message text and level), so a test can look for an exact
// log text. The default logger is replaced by a copy of itself with one more sink (so its own
// sinks still get every line) and put back on destruction. The logger's sink list itself is never
// changed: spdlog's periodic flusher walks it on its own thread without a lock.
//
//   testsupport::SpdlogCapture log;
//   client.connectWithSystemName("Stage");
//   EXPECT_TRUE(log.Contains("Already connecting to [Stage], not doing anything now"));
#ifndef TESTSUPPORT_SPDLOGCAPTURE_H
#define TESTSUPPORT_SPDLOGCAPTURE_H

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class SpdlogCapture {
 public:
  struct Line {
    spdlog::level::level_enum level;
    std::string text;
    /** The function of the line's source location, as the logging call named it ("" when none). */
    std::string function;
  };

  SpdlogCapture() : mSink(std::make_shared<Sink>()) {
    mPrevious = spdlog::default_logger();
    std::vector<spdlog::sink_ptr> sinks = mPrevious->sinks();
    sinks.push_back(mSink);
    auto capturing = std::make_shared<spdlog::logger>(mPrevious->name(), sinks.begin(), sinks.end());
    capturing->set_level(spdlog::level::trace);
    capturing->flush_on(mPrevious->flush_level());
    spdlog::set_default_logger(capturing);
  }
  ~SpdlogCapture() { spdlog::set_default_logger(mPrevious); }
  SpdlogCapture(const SpdlogCapture&) = delete;
  SpdlogCapture& operator=(const SpdlogCapture&) = delete;

  std::vector<Line> Lines() const { return mSink->Lines(); }

  /** True when some line's text is exactly text (at any level, or at the given one). */
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  bool Contains(const std::string& text, spdlog::level::level_enum level) const {
    for (const Line& l : Lines())
      if (l.text == text && l.level == level) return true;
    return false;
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (const Line& l : Lines()) n += (l.text == text);
    return n;
  }
  /** True when some line's text contains part. */
  bool ContainsPart(const std::string& part) const {
    for (const Line& l : Lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  void Clear() { mSink->Clear(); }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<Line> Lines() {
      std::lock_guard<std::mutex> lock(mutex_);
      return mLines;
    }
    void Clear() {
      std::lock_guard<std::mutex> lock(mutex_);
      mLines.clear();
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      mLines.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size()),
                        msg.source.funcname != nullptr ? msg.source.funcname : ""});
    }
    void flush_() override {}

   private:
    std::vector<Line> mLines;
  };

  std::shared_ptr<Sink> mSink;
  std::shared_ptr<spdlog::logger> mPrevious;
};

}  // namespace testsupport

#endif
