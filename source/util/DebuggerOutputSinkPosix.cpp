// POSIX systems have no debugger output stream: a debugger reads the console or the log file.
#include "util/DebuggerOutputSink.h"

#include <spdlog/sinks/null_sink.h>

namespace Logging {

std::shared_ptr<spdlog::sinks::sink> createDebuggerOutputSink() {
  return std::make_shared<spdlog::sinks::null_sink_mt>();
}

}  // namespace Logging
