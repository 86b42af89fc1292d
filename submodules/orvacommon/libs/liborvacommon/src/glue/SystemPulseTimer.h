// orvacommon::SystemPulseTimer: the one timer of the process that beats the system pulse of every
// connection (every kSystemPulseIntervalMicros, on the multiples of that interval of the
// monotonic clock).
//
// Each connection's owner counts a pulse control point 20 times a second. Beaten by each
// connection thread, that woke every connection thread of every plug-in instance 20 times a second
// while nothing else happened; one timer thread for all of them wakes once per beat, and the owner
// threads, whose pulses now come at one instant, are woken once for all of them.
//
//   SystemPulseTimer::GetInstance().AddTarget(this);     // beats come to this->SystemPulseBeat()
//   SystemPulseTimer::GetInstance().RemoveTarget(this);  // none after it returns
//
// The timer thread runs while at least one target is added and is joined when the last one goes.
// Targets are called on the timer thread, under the timer's lock: a target's beat must only ask
// for a callback (thread-safe, quick) and never add or remove targets. The dispatch signals of one
// beat go out together after every target has made its request (zorbel::CallbackSignalBatch).
//
// A pulse that nobody holds is not delivered: a target answers its beat with false when it did not
// ask for one. After a beat that no target wanted the thread rests, waking no one, until a target
// is added or PulseWanted says that somebody may hold a pulse again; then it beats on the next
// multiple of the interval. What a resting pulse would have counted is told by GetBeatNumber.
#ifndef ORVACOMMON_GLUE_SYSTEMPULSETIMER_H
#define ORVACOMMON_GLUE_SYSTEMPULSETIMER_H

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/ZorbelSupport.h"

namespace orvacommon {

/** What the timer beats. */
class ISystemPulseTarget {
 public:
  virtual ~ISystemPulseTarget() = default;
  /** One beat, on the timer thread: true when the target asked for its pulse, false when nobody
   *  holds it (the timer may then rest). */
  virtual bool SystemPulseBeat() = 0;
};

class SystemPulseTimer {
 public:
  /** The name of the timer's thread, for debuggers and process listings. */
  static constexpr char kThreadName[] = "zgl pulse";

  /** The process-wide timer. */
  static SystemPulseTimer& GetInstance();

  /** Beats go to target from the next multiple of the interval on (the thread starts with the
   *  first target); "Out of Memory" when it cannot be added or the thread not started. */
  zorbel::status_t AddTarget(ISystemPulseTarget* target);
  /** No beat reaches target once this returns; the last target's removal joins the thread. Must
   *  not be called on the timer thread. */
  void RemoveTarget(ISystemPulseTarget* target);
  /** Ends a rest: somebody may hold a pulse again. Any thread but the timer's. */
  void PulseWanted();

  /** The number of the beat due at or before now: whole intervals of the monotonic clock. Beats
   *  run on these numbers, resting or not, so the difference of two tells how many passed. */
  static zorbel::uint64 GetBeatNumber();

  ~SystemPulseTimer();

 private:
  SystemPulseTimer() = default;
  void Run(zorbel::uint64 generation);

  std::mutex mMutex;
  std::condition_variable mWake;
  std::vector<ISystemPulseTarget*> mTargets;  // guarded by mMutex
  std::thread mThread;
  zorbel::uint64 mGeneration = 0;  // guarded by mMutex; a thread runs while it holds its number
  zorbel::uint64 mWantedNotes = 0;  // guarded by mMutex; counts targets added and PulseWanted calls
};

}  // namespace orvacommon

#endif
