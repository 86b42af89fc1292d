// The sink that writes the plug-in's log lines to the platform's debugger output, the first sink
// of the default logger. Where the platform has no debugger output stream (Linux), the sink takes
// the lines and drops them, so the logger keeps the same three sinks on every platform.
#ifndef UTIL_DEBUGGEROUTPUTSINK_H
#define UTIL_DEBUGGEROUTPUTSINK_H

#include <spdlog/sinks/sink.h>

#include <memory>

namespace Logging {

/** A new thread-safe debugger-output sink. */
std::shared_ptr<spdlog::sinks::sink> createDebuggerOutputSink();

}  // namespace Logging

#endif
