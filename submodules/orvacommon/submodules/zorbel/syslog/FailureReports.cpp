#include "syslog/FailureReports.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

namespace zorbel {

namespace {

constexpr const char* kAssertionFailedFormat = "ASSERTION FAILED: (%s:%i) %s\n";
constexpr const char* kOutOfMemoryFormat = "ERROR--MEMORY ALLOCATION FAILURE!  (%i bytes at %s:%i)\n";
constexpr const char* kTraceStartLine = "--Stack trace follows:\n";
constexpr const char* kTraceEndLine = "--End Stack trace\n";
constexpr const char* kTraceStepFailedFormat = "ERROR: %s, GetLastError: %d (Address: %p)\n";
constexpr const char* kNoFunctionName = "(function-name not available)";

constexpr uint32 kAssertionTraceDepth = 64;
constexpr int kOutOfMemoryTraceDepth = 64;
constexpr uint64 kMinMicrosBetweenTraces = 5000000;

// Process-wide report state. The nesting level is atomic because reports may run on several
// threads at once; the last trace time may race, in which case both reports print a trace.
std::atomic<uint32> gOutOfMemoryNestLevel{0};
std::atomic<uint64> gLastTraceMicros{0};
// Size of the last failed request; no allocation path records one, so a report always shows -1.
std::atomic<int32> gFailedRequestBytes{-1};

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Prints the calling thread's frames to standard output, innermost first. Uses dladdr rather than
// backtrace_symbols because the latter allocates, and this runs because an allocation failed.
// Function names stay mangled for the same reason.
void PrintOutOfMemoryTrace() {
  void* frames[kOutOfMemoryTraceDepth];
  const int numFrames = backtrace(frames, kOutOfMemoryTraceDepth);
  if (numFrames <= 0) {
    LogAtLevel(__FILE__, __func__, __LINE__, ZORBEL_LOG_DEBUG, kTraceStepFailedFormat, "backtrace",
               errno, static_cast<void*>(nullptr));
    return;
  }

  fputs(kTraceStartLine, stdout);
  for (int i = 0; i < numFrames; i++) {
    void* address = frames[i];
    if (address == nullptr) continue;

    Dl_info info;
    memset(&info, 0, sizeof(info));
    if (dladdr(address, &info) == 0) {
      LogAtLevel(__FILE__, __func__, __LINE__, ZORBEL_LOG_DEBUG, kTraceStepFailedFormat, "dladdr",
                 errno, address);
      printf("  %p: %s+0x%llx\n", address, kNoFunctionName, 0ull);
      continue;
    }

    // Without a symbol the offset is taken from the image's load address, which is what a
    // symboliser needs for a position-independent image.
    const char* function = info.dli_sname ? info.dli_sname : kNoFunctionName;
    const char* base = static_cast<const char*>(info.dli_sname ? info.dli_saddr : info.dli_fbase);
    const unsigned long long offset =
        base ? static_cast<unsigned long long>(static_cast<const char*>(address) - base) : 0ull;
    const char* image = (info.dli_fname && info.dli_fname[0]) ? info.dli_fname : nullptr;
    const char* module = image ? BaseName(image) : nullptr;

    if (image && module && module[0])
      printf("  %s (%s): %s+0x%llx\n", image, module, function, offset);
    else if (image)
      printf("  %s: %s+0x%llx\n", image, function, offset);
    else
      printf("  %p: %s+0x%llx\n", address, function, offset);
  }
  fputs(kTraceEndLine, stdout);
  fflush(stdout);
}

}  // namespace

// ---- Assertion path --------------------------------------------------------------------------------

status_t PrintStackTrace(FILE* destination, uint32 maxDepth) {
  (void)destination;
  (void)maxDepth;
  return kUnimplemented;
}

void CrashProcess() {
  std::raise(SIGTRAP);
  // Reached only when SIGTRAP is ignored or handled, or a debugger resumed the process.
  std::abort();
}

void LogAssertionFailure(const char* sourceFile, const char* sourceFunction, int sourceLine, const char* message) {
  LogAtLevel(sourceFile, sourceFunction, sourceLine, ZORBEL_LOG_CRITICAL_ERROR, kAssertionFailedFormat,
             sourceFile, sourceLine, message);
}

void AssertionFailed(const char* sourceFile, const char* sourceFunction, int sourceLine,
                     const char* message) {
  LogAssertionFailure(sourceFile, sourceFunction, sourceLine, message);
  (void)PrintStackTrace(stdout, kAssertionTraceDepth);
  CrashProcess();
}

// ---- Out-of-memory report --------------------------------------------------------------------------

uint32 GetOutOfMemoryNestLevel() { return gOutOfMemoryNestLevel.load(std::memory_order_relaxed); }

void WarnOutOfMemory(const char* sourceFile, int sourceLine) {
  gOutOfMemoryNestLevel.fetch_add(1);
  const int32 failedBytes = gFailedRequestBytes.exchange(-1);

  LogAtLevel(__FILE__, __func__, __LINE__, ZORBEL_LOG_CRITICAL_ERROR, kOutOfMemoryFormat, failedBytes,
             sourceFile, sourceLine);

  // Only the outermost report prints a trace, at most once per interval so that a burst of failed
  // allocations does not flood the output.
  if (gOutOfMemoryNestLevel.load() == 1) {
    const uint64 now = GetRunTimeMicros();
    if (now >= gLastTraceMicros.load(std::memory_order_relaxed) + kMinMicrosBetweenTraces) {
      gLastTraceMicros.store(now, std::memory_order_relaxed);
      PrintOutOfMemoryTrace();
    }
  }

  gOutOfMemoryNestLevel.fetch_sub(1);
}

}  // namespace zorbel
