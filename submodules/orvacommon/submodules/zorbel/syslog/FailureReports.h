// The failure reports shared by all zorbel code, beyond what support/ZorbelSupport.h declares
// (ZORBEL_ASSERT, zorbel::AssertionFailed, ZWARN_OUT_OF_MEMORY, zorbel::WarnOutOfMemory).
//
// The logging code reads GetOutOfMemoryNestLevel: while an out-of-memory report runs inside
// another one (level 2 or more) every log call returns at once, so that an allocation failing
// inside the logging cannot recurse without end. Any thread may call these functions.
#ifndef ZORBEL_SYSLOG_FAILUREREPORTS_H
#define ZORBEL_SYSLOG_FAILUREREPORTS_H

#include <cstdio>

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The stack-trace request of the assertion path (maximum depth in frames). This platform does
 *  not provide it: it prints nothing and answers kUnimplemented. */
status_t PrintStackTrace(FILE* destination, uint32 maxDepth);

/** The assertion line alone ("ASSERTION FAILED: (file:line) message" at the critical level),
 *  for a broken invariant that the caller can survive: the process goes on. */
void LogAssertionFailure(const char* sourceFile, const char* sourceFunction, int sourceLine, const char* message);

/** Stops the process at once with the breakpoint trap (SIGTRAP), or, when that signal is ignored
 *  or handled and returns, with abort(). */
[[noreturn]] void CrashProcess();

/** How many out-of-memory reports are running right now, nested or on several threads. */
uint32 GetOutOfMemoryNestLevel();

}  // namespace zorbel

#endif
