// Handing memory that the process freed back to the system.
//
// The C allocator keeps freed heap pages for later use, so a process that once held a large
// amount (a peer that flooded a session's outgoing queue, say) goes on occupying it after every
// byte was freed. Code that has just dropped a large amount notes it; the event loop, at the end
// of its iteration (when the freeing is over), returns the free pages. Returning costs a walk over
// the allocator's free lists, so it is for rare occasions, not for steady traffic.
//
//   queue.Clear(true);
//   NoteLargeMemoryRelease();          // any thread
//   ...
//   ReturnNotedFreeMemoryToSystem();   // later, at a quiet point; cheap when nothing was noted
#ifndef ZORBEL_SYSTEM_FREEMEMORYRELEASE_H
#define ZORBEL_SYSTEM_FREEMEMORYRELEASE_H

namespace zorbel {

/** Records that a large amount of memory was just freed. Any thread; takes no lock. */
void NoteLargeMemoryRelease();

/** When a release was noted since the last call, returns the allocator's free pages to the
 *  system (where the platform allows it). Any thread. */
void ReturnNotedFreeMemoryToSystem();

}  // namespace zorbel

#endif
