#include "net/SocketMultiplexer.h"

#include "net/NetworkPlatform.h"
#include "system/TimeUtilityFunctions.h"

namespace zorbel {

static_assert(platform::kMaxWaitEntries >= SocketMultiplexer::NUM_SETS * SocketMultiplexer::kMaxDescriptorsPerSet,
              "one wait must take every registered descriptor");

SocketMultiplexer::SocketMultiplexer() : mCurrent(0) {
  Clear(mStates[0]);
  Clear(mStates[1]);
}

void SocketMultiplexer::Clear(State& s) {
  for (uint32 i = 0; i < NUM_SETS; i++) {
    s.maxFd[i] = -1;
    s.sets[i].count = 0;
  }
}

status_t SocketMultiplexer::RegisterSocketForEventsByTypeIndex(int32 fd, uint32 whichSet) {
  return (whichSet < NUM_SETS) ? Register(whichSet, fd) : kBadArgument;
}

status_t SocketMultiplexer::Register(uint32 whichSet, int32 fd) {
  if (fd < 0) return kBadArgument;
  State& state = mStates[mCurrent];
  DescriptorSet& set = state.sets[whichSet];
  for (uint32 i = 0; i < set.count; i++)
    if (set.fds[i] == fd) return kOK;
  // A full set refuses, so that every descriptor that was accepted is really watched.
  if (set.count >= kMaxDescriptorsPerSet) return kError;
  set.fds[set.count++] = fd;
  if (fd > state.maxFd[whichSet]) state.maxFd[whichSet] = fd;
  return kOK;
}

bool SocketMultiplexer::IsSocketEventOfTypeFlagged(int32 fd, uint32 whichSet) const {
  return (whichSet < NUM_SETS) && IsReady(whichSet, fd);
}

bool SocketMultiplexer::IsReady(uint32 whichSet, int32 fd) const {
  const DescriptorSet& set = mStates[1 - mCurrent].sets[whichSet];
  for (uint32 i = 0; i < set.count; i++)
    if (set.fds[i] == fd) return true;
  return false;
}

int32 SocketMultiplexer::WaitForEvents(uint64 wakeupTime) {
  uint64 timeout = kNever;
  if (wakeupTime != kNever) {
    const uint64 now = GetRunTimeMicros();
    timeout = (wakeupTime > now) ? (wakeupTime - now) : 0;
  }

  State& state = mStates[mCurrent];
  // One entry per distinct descriptor, with the kinds it is watched for.
  platform::WaitEntry entries[platform::kMaxWaitEntries];
  uint32 numEntries = 0;
  for (uint32 s = 0; s < NUM_SETS; s++) {
    if (state.maxFd[s] < 0) continue;
    const DescriptorSet& set = state.sets[s];
    for (uint32 i = 0; i < set.count; i++) {
      uint32 e = 0;
      while ((e < numEntries) && (entries[e].descriptor != set.fds[i])) e++;
      if (e == numEntries) entries[numEntries++] = platform::WaitEntry{set.fds[i], false, false, false, false, false, false};
      if (s == SET_READ) entries[e].wantRead = true;
      if (s == SET_WRITE) entries[e].wantWrite = true;
      if (s == SET_EXCEPTION) entries[e].wantException = true;
    }
  }

  int32 result = 0;
  if (numEntries == 0) {
    (void)SleepMicros(timeout);
  } else {
    result = platform::WaitForDescriptors(entries, numEntries, timeout);
  }

  // The waited-on state keeps only the ready descriptors, for the readiness queries.
  for (uint32 s = 0; s < NUM_SETS; s++) state.sets[s].count = 0;
  if (result > 0) {
    for (uint32 e = 0; e < numEntries; e++) {
      const platform::WaitEntry& w = entries[e];
      if (w.readReady) state.sets[SET_READ].fds[state.sets[SET_READ].count++] = w.descriptor;
      if (w.writeReady) state.sets[SET_WRITE].fds[state.sets[SET_WRITE].count++] = w.descriptor;
      if (w.exceptionRaised) state.sets[SET_EXCEPTION].fds[state.sets[SET_EXCEPTION].count++] = w.descriptor;
    }
  }

  mCurrent = 1 - mCurrent;
  Clear(mStates[mCurrent]);
  return result;
}

}  // namespace zorbel
