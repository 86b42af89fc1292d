/*
 * Collects descriptors in a dense array that goes straight to the platform wait, with a hash index
 * beside it so that registering and querying find an entry without a scan. Register fills the
 * state at mCurrent, WaitForEvents waits on it and then flips mCurrent, and IsReady reads the
 * state at 1 - mCurrent. Readiness answers therefore last until the next WaitForEvents, which
 * empties the state that held them.
 */
#include "net/SocketMultiplexer.h"

#include <new>

#include "net/NetworkPlatform.h"
#include "system/TimeUtilityFunctions.h"

namespace zorbel {

namespace {

constexpr uint32 kFirstCapacity = 16;

// indexSize must be a power of two, as the mask keeps just the low bits. With 32 slots,
// descriptors 3 and 35 both land on slot 19, so the second one to arrive is moved on to slot 20 by
// linear probing.
uint32 HashSlotOf(int32 fd, uint32 indexSize) {
  return (uint32(fd) * 2654435761u) & (indexSize - 1);  // Knuth's multiplicative hash
}

}  // namespace

SocketMultiplexer::SocketMultiplexer() : mCurrent(0) {
  for (State& s : mStates) s = State{nullptr, 0, 0, nullptr, 0};
}

SocketMultiplexer::~SocketMultiplexer() {
  Free(mStates[0]);
  Free(mStates[1]);
}

void SocketMultiplexer::Free(State& s) {
  delete[] s.entries;
  delete[] s.index;
  s = State{nullptr, 0, 0, nullptr, 0};
}

void SocketMultiplexer::Clear(State& s) {
  // Only the slots in use are emptied: clearing costs what the wait watched, not the capacity.
  for (uint32 e = 0; e < s.numEntries; e++) {
    // The probe compares with e + 1 and walks past zeros, because slots of earlier entries in the
    // same chain have just been emptied. Stopping at a zero could miss this entry's slot.
    uint32 slot = HashSlotOf(s.entries[e].descriptor, s.indexSize);
    while (s.index[slot] != e + 1) slot = (slot + 1) & (s.indexSize - 1);
    s.index[slot] = 0;
  }
  s.numEntries = 0;
}

// Doubles the entries (16, 32, 64...) and gives the index two slots per entry. Both arrays are
// allocated before s is touched, so a failure leaves the state usable as it was.
status_t SocketMultiplexer::Grow(State& s) {
  const uint32 capacity = (s.entryCapacity == 0) ? kFirstCapacity : (s.entryCapacity * 2);
  if (capacity <= s.entryCapacity) return kOutOfMemory;  // the count would wrap
  platform::WaitEntry* entries = new (std::nothrow) platform::WaitEntry[capacity];
  uint32* index = new (std::nothrow) uint32[capacity * 2];
  if ((entries == nullptr) || (index == nullptr)) {
    delete[] entries;
    delete[] index;
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  const uint32 indexSize = capacity * 2;
  for (uint32 i = 0; i < indexSize; i++) index[i] = 0;
  for (uint32 e = 0; e < s.numEntries; e++) {
    entries[e] = s.entries[e];
    // Slots are computed afresh because the mask depends on the index size; entry numbers stay the
    // same.
    uint32 slot = HashSlotOf(entries[e].descriptor, indexSize);
    while (index[slot] != 0) slot = (slot + 1) & (indexSize - 1);
    index[slot] = e + 1;
  }
  delete[] s.entries;
  delete[] s.index;
  s.entries = entries;
  s.entryCapacity = capacity;
  s.index = index;
  s.indexSize = indexSize;
  return kOK;
}

// The empty check also covers a state without arrays. The loop ends because at least half the
// slots are zero, and a zero ends the chain.
const platform::WaitEntry* SocketMultiplexer::Find(const State& s, int32 fd) {
  if ((fd < 0) || (s.numEntries == 0)) return nullptr;
  for (uint32 slot = HashSlotOf(fd, s.indexSize);; slot = (slot + 1) & (s.indexSize - 1)) {
    const uint32 v = s.index[slot];
    if (v == 0) return nullptr;
    if (s.entries[v - 1].descriptor == fd) return &s.entries[v - 1];
  }
}

status_t SocketMultiplexer::RegisterSocketForEventsByTypeIndex(int32 fd, uint32 whichSet) {
  return (whichSet < NUM_SETS) ? Register(whichSet, fd) : kBadArgument;
}

status_t SocketMultiplexer::Register(uint32 whichSet, int32 fd) {
  if (fd < 0) return kBadArgument;
  State& s = mStates[mCurrent];
  platform::WaitEntry* entry = const_cast<platform::WaitEntry*>(Find(s, fd));
  if (entry == nullptr) {
    // Growing has to come before the slot is computed, since it replaces the index and its size.
    if (s.numEntries == s.entryCapacity) ZRETURN_ON_ERROR(Grow(s));
    uint32 slot = HashSlotOf(fd, s.indexSize);
    while (s.index[slot] != 0) slot = (slot + 1) & (s.indexSize - 1);
    s.index[slot] = s.numEntries + 1;
    entry = &s.entries[s.numEntries++];
    *entry = platform::WaitEntry{fd, false, false, false, false, false, false};
  }
  if (whichSet == SET_READ) entry->wantRead = true;
  if (whichSet == SET_WRITE) entry->wantWrite = true;
  if (whichSet == SET_EXCEPTION) entry->wantException = true;
  return kOK;
}

bool SocketMultiplexer::IsSocketEventOfTypeFlagged(int32 fd, uint32 whichSet) const {
  return (whichSet < NUM_SETS) && IsReady(whichSet, fd);
}

// Reads the state of the finished wait, so a descriptor not registered for that wait answers
// false.
bool SocketMultiplexer::IsReady(uint32 whichSet, int32 fd) const {
  const platform::WaitEntry* e = Find(mStates[1 - mCurrent], fd);
  if (e == nullptr) return false;
  if (whichSet == SET_READ) return e->readReady;
  if (whichSet == SET_WRITE) return e->writeReady;
  return e->exceptionRaised;
}

int32 SocketMultiplexer::WaitForEvents(uint64 wakeupTime) {
  uint64 timeout = kNever;
  if (wakeupTime != kNever) {
    const uint64 now = GetRunTimeMicros();
    // A wake-up time already past gives 0 instead of wrapping: at now = 1000, a wake-up at 1500
    // waits 500 and one at 900 does not wait.
    timeout = (wakeupTime > now) ? (wakeupTime - now) : 0;
  }

  State& state = mStates[mCurrent];
  int32 result = 0;
  if (state.numEntries == 0) {
    (void)SleepMicros(timeout);
  } else {
    result = platform::WaitForDescriptors(state.entries, state.numEntries, timeout, mPlatformScratch);
  }
  // A failed or timed-out wait reports nothing ready.
  if (result <= 0)
    for (uint32 e = 0; e < state.numEntries; e++)
      state.entries[e].readReady = state.entries[e].writeReady = state.entries[e].exceptionRaised = false;

  // The waited-on state keeps its entries, with their ready flags, for the readiness queries.
  mCurrent = 1 - mCurrent;
  Clear(mStates[mCurrent]);
  return result;
}

}  // namespace zorbel
