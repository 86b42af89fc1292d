// Names the calling thread for debuggers and process listings (on Linux what /proc/<pid>/task/
// <tid>/comm shows), so that a thread of the library can be told from the others of the host.
// Any thread may call it for itself; a name that the system refuses is simply not set.
#ifndef ZORBEL_SYSTEM_THREADNAME_H
#define ZORBEL_SYSTEM_THREADNAME_H

namespace zorbel {

/** The system keeps at most 15 characters of it (Linux). */
void SetCurrentThreadName(const char* name);

}  // namespace zorbel

#endif
