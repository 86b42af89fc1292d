#include "glue/SystemPulseTimer.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "glue/ConnectionProtocol.h"
#include "system/CallbackSignalBatch.h"
#include "system/ThreadName.h"

namespace orvacommon {

SystemPulseTimer& SystemPulseTimer::GetInstance() {
  static SystemPulseTimer sTimer;
  return sTimer;
}

SystemPulseTimer::~SystemPulseTimer() {
  // Every connection removed its target when its thread ended; a thread still here has none left.
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mGeneration;
    thread.swap(mThread);
    mWake.notify_all();
  }
  if (thread.joinable()) thread.join();
}

zorbel::status_t SystemPulseTimer::AddTarget(ISystemPulseTarget* target) {
  std::lock_guard<std::mutex> lock(mMutex);
  try {
    mTargets.push_back(target);
    ++mWantedNotes;
    mWake.notify_all();  // a resting thread beats the new target
    if (!mThread.joinable()) {
      const zorbel::uint64 generation = ++mGeneration;
      mThread = std::thread([this, generation] { Run(generation); });
    }
  } catch (...) {  // no memory for the table or the thread
    mTargets.erase(std::remove(mTargets.begin(), mTargets.end(), target), mTargets.end());
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  return zorbel::kOK;
}

void SystemPulseTimer::RemoveTarget(ISystemPulseTarget* target) {
  std::thread finished;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTargets.erase(std::remove(mTargets.begin(), mTargets.end(), target), mTargets.end());
    if (!mTargets.empty()) return;
    ++mGeneration;  // ends the running thread, even should a new target start another meanwhile
    finished.swap(mThread);
    mWake.notify_all();
  }
  if (finished.joinable()) finished.join();
}

void SystemPulseTimer::PulseWanted() {
  std::lock_guard<std::mutex> lock(mMutex);
  ++mWantedNotes;
  mWake.notify_all();
}

zorbel::uint64 SystemPulseTimer::GetBeatNumber() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return zorbel::uint64(now / std::chrono::microseconds(kSystemPulseIntervalMicros));
}

void SystemPulseTimer::Run(zorbel::uint64 generation) {
  zorbel::SetCurrentThreadName(kThreadName);
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::microseconds(kSystemPulseIntervalMicros);
  std::unique_lock<std::mutex> lock(mMutex);
  const auto ended = [this, generation] { return mGeneration != generation; };
  while (!ended()) {
    // The next multiple of the interval: a late beat does not bunch the following ones up.
    const Clock::time_point next(int64_t(GetBeatNumber() + 1) * interval);
    if (mWake.wait_until(lock, next, ended)) break;
    // Every target's request is recorded before any dispatch thread is signalled, so that one
    // dispatch serves the beat rather than one per target that the dispatch thread wakes to.
    // Notes taken after this point (under the lock, which the beat holds) end the rest below.
    const zorbel::uint64 notesSeen = mWantedNotes;
    bool wanted = false;
    {
      zorbel::CallbackSignalBatch batch;
      for (ISystemPulseTarget* target : mTargets) wanted |= target->SystemPulseBeat();
    }
    // Nobody holds a pulse: 20 wake-ups a second would serve no one.
    if (!wanted) mWake.wait(lock, [&] { return ended() || mWantedNotes != notesSeen; });
  }
}

}  // namespace orvacommon
