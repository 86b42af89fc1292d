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
// Belongs to the one thread that registers and waits; takes no lock. Both states are fixed arrays
// inside the object: registering and waiting never allocate. Any descriptor number works (the wait
// is not limited to descriptors below 1024).
#ifndef ZORBEL_NET_SOCKETMULTIPLEXER_H
#define ZORBEL_NET_SOCKETMULTIPLEXER_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class SocketMultiplexer {
 public:
  /** Descriptors one set holds in one wait. */
  static constexpr uint32 kMaxDescriptorsPerSet = 64;

  /** The readiness kinds, in the order of the sets. */
  enum : uint32 { SET_READ = 0, SET_WRITE, SET_EXCEPTION, NUM_SETS };

  SocketMultiplexer();
  SocketMultiplexer(const SocketMultiplexer&) = delete;
  SocketMultiplexer& operator=(const SocketMultiplexer&) = delete;

  /** Adds fd to a set of the next wait; a descriptor already there is not added twice. kBadArgument
   *  for a negative fd; kError (nothing changed) for a 65th distinct descriptor in one set. */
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
  struct DescriptorSet {
    uint32 count;
    int32 fds[kMaxDescriptorsPerSet];
  };
  struct State {
    int32 maxFd[NUM_SETS];  // -1 = nothing registered in that set
    DescriptorSet sets[NUM_SETS];
  };

  status_t Register(uint32 whichSet, int32 fd);
  bool IsReady(uint32 whichSet, int32 fd) const;
  static void Clear(State& s);

  State mStates[2];
  int32 mCurrent;  // index of the state being filled; the other holds the last wait's results
};

}  // namespace zorbel

#endif
