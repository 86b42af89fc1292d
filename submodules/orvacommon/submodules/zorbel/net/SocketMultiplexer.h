// zorbel::SocketMultiplexer: waits until registered sockets are ready, or until a wake-up time.
//
// Registrations hold for the next wait only: register every descriptor that matters, wait, then
// ask which were ready. The multiplexer keeps two registration states that alternate: the wait
// uses the current one and makes the other (emptied) current, so registrations for the next wait
// never disturb the answers about the wait just finished.
//
//   multiplexer.RegisterSocketForRead(fd);
//   if (multiplexer.WaitForEvents(wakeupTime) > 0 && multiplexer.IsSocketReadReady(fd)) ...
//
// There is no limit on the number of descriptors: every descriptor that was registered is watched
// in the next wait, so an event loop serves all of its sessions in every turn however many there
// are. The arrays grow (geometrically) when a wait watches more descriptors than any wait before;
// a steady set of sockets registers and waits without allocating. Registering, and asking about
// readiness, cost constant time per descriptor. Any descriptor number works.
//
// Belongs to the one thread that registers and waits; takes no lock.
#ifndef ZORBEL_NET_SOCKETMULTIPLEXER_H
#define ZORBEL_NET_SOCKETMULTIPLEXER_H

#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"
#include "util/ByteBuffer.h"

namespace zorbel {

namespace platform {
struct WaitEntry;
}

class SocketMultiplexer : private NotCopyable {
 public:
  /** The readiness kinds, in the order of the sets. */
  enum : uint32 { SET_READ = 0, SET_WRITE, SET_EXCEPTION, NUM_SETS };

  SocketMultiplexer();
  ~SocketMultiplexer();

  /** Adds fd to a set of the next wait; a descriptor already there is not added twice. kBadArgument
   *  for a negative fd; kOutOfMemory (nothing changed) when the arrays cannot grow. */
  status_t RegisterSocketForRead(int32 fd) { return Register(SET_READ, fd); }
  status_t RegisterSocketForWrite(int32 fd) { return Register(SET_WRITE, fd); }
  status_t RegisterSocketForException(int32 fd) { return Register(SET_EXCEPTION, fd); }
  /** By kind number (SET_READ, SET_WRITE, SET_EXCEPTION). */
  status_t RegisterSocketForEventsByTypeIndex(int32 fd, uint32 whichSet);

  /** Whether fd was ready for that kind in the last wait. */
  bool IsSocketReadReady(int32 fd) const { return IsReady(SET_READ, fd); }
  bool IsSocketWriteReady(int32 fd) const { return IsReady(SET_WRITE, fd); }
  bool IsSocketExceptionRaised(int32 fd) const { return IsReady(SET_EXCEPTION, fd); }
  bool IsSocketEventOfTypeFlagged(int32 fd, uint32 whichSet) const;

  /** Waits until a registered descriptor is ready or the run-time clock reaches wakeupTime (kNever =
   *  no limit); with nothing registered it just sleeps until then. Answers the number of ready
   *  (descriptor, kind) pairs, 0 on time-out or interruption, negative on failure (errno tells why). */
  int32 WaitForEvents(uint64 wakeupTime = kNever);

 private:
  // The descriptors of one wait, each once with the kinds it is watched for, and an open-addressed
  // index from descriptor to entry (slot value: entry index + 1; 0 = empty), at most half full.
  struct State {
    platform::WaitEntry* entries;
    uint32 numEntries;
    uint32 entryCapacity;
    uint32* index;
    uint32 indexSize;  // a power of two, or 0 before the first registration
  };

  status_t Register(uint32 whichSet, int32 fd);
  bool IsReady(uint32 whichSet, int32 fd) const;
  /** The entry of fd in state s, or null. */
  static const platform::WaitEntry* Find(const State& s, int32 fd);
  static status_t Grow(State& s);
  static void Clear(State& s);
  static void Free(State& s);

  State mStates[2];
  int32 mCurrent;              // index of the state being filled; the other holds the last wait's results
  ByteBuffer mPlatformScratch;  // the platform wait's own array, kept between waits
};

}  // namespace zorbel

#endif
