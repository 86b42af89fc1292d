// The plug-in library in a host that logs with the process's shared spdlog, as a console with
// other plug-ins in it may: the library needs neither the shared spdlog nor the shared fmt (it
// carries copies of its own, hidden with everything else), and loading it, registering, making and
// destroying an instance and unloading it again leave the host's default logger, its format, its
// level and its flusher as they were. This program links the shared spdlog for the host's part.
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "HostTestSupport.h"
#include "TestHost.h"

namespace {

using aaxhost::HostFeatures;
using aaxhost::TestHost;

/** The host's sink: the lines as its logger formatted them, and how often it was flushed. */
class HostSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mText;
  }
  int Flushes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mFlushes;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    mText.append(formatted.data(), formatted.size());
  }
  void flush_() override { mFlushes++; }

 private:
  std::string mText;
  int mFlushes = 0;
};

TEST(PlugInBesideHostLogging, TheLibraryNeedsNoSharedLoggingOrFormattingLibrary) {
  const aaxhosttest::ProgramRun ldd = aaxhosttest::RunCommand(std::string("ldd '") + AAX_REAL_PLUGIN_PATH + "'");
  ASSERT_EQ(ldd.exitStatus, 0) << ldd.output;
  EXPECT_EQ(ldd.output.find("libspdlog"), std::string::npos) << ldd.output;
  EXPECT_EQ(ldd.output.find("libfmt"), std::string::npos) << ldd.output;
}

TEST(PlugInBesideHostLogging, TheHostsLoggerFormatLevelAndFlusherOutliveTheLibrary) {
  REQUIRE_PRIVATE_NETWORK();
  auto sink = std::make_shared<HostSink>();
  auto hostLogger = std::make_shared<spdlog::logger>("host", sink);
  hostLogger->set_pattern("host %l: %v");
  hostLogger->set_level(spdlog::level::info);
  const std::shared_ptr<spdlog::logger> before = spdlog::default_logger();
  spdlog::set_default_logger(hostLogger);
  spdlog::flush_every(std::chrono::seconds(1));

  {
    TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    ASSERT_EQ(host.Register(HostFeatures()), AAX_SUCCESS);
    ASSERT_NE(host.CreateInstance("a"), nullptr);
    spdlog::debug("below the host's level");
    spdlog::info("while the plug-in lives");
    EXPECT_TRUE(host.DestroyInstance("a"));
    EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
    EXPECT_TRUE(host.Library().Unload()) << "the library stayed in the process";
  }

  EXPECT_EQ(spdlog::default_logger(), hostLogger);
  EXPECT_EQ(spdlog::get("host"), hostLogger);
  spdlog::info("after the plug-in left");
  EXPECT_EQ(sink->Text(), "host info: while the plug-in lives\nhost info: after the plug-in left\n")
      << "the plug-in's lines or format reached the host's logger, or the host's lines went elsewhere";
  // The host's flusher still runs: a flush within a few of its one-second periods.
  const int flushes = sink->Flushes();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((sink->Flushes() == flushes) && (std::chrono::steady_clock::now() < deadline))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(sink->Flushes(), flushes) << "the host's flusher was stopped";

  spdlog::flush_every(std::chrono::seconds::zero());
  spdlog::set_default_logger(before);
}

}  // namespace
