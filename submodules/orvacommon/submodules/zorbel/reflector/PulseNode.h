// zorbel::PulseNode: the base of everything inside an event loop that wants to be called at a
// time of its own choosing (servers, sessions, factories, gateways).
//
// A node answers GetPulseTime with the run-time clock value (microseconds) at which it next wants
// its Pulse, or kNever for none. The loop caches that answer and asks again only after the node
// declared it stale with InvalidatePulseTime, and after every Pulse: a node must invalidate its
// pulse time whenever something changes the answer it would give.
//
// Subclasses that add to a base class's schedule call the base's Pulse and answer GetPulseTime
// with the earlier of their own time and the base's answer.
//
// Used only on the thread of the loop that serves it; nothing here locks.
#ifndef ZORBEL_REFLECTOR_PULSENODE_H
#define ZORBEL_REFLECTOR_PULSENODE_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class PulseNodeManager;

/** The argument of both pulse operations. */
struct PulseTimes {
  PulseTimes(uint64 call, uint64 scheduled) : callTime(call), scheduledTime(scheduled) {}

  /** The run-time clock when the loop makes the call. */
  uint64 callTime;
  /** GetPulseTime: the node's previous answer, kNever when it was forgotten by an invalidation.
   *  Pulse: the pulse time that fell due. */
  uint64 scheduledTime;
};

class PulseNode {
 public:
  PulseNode() : mCachedPulseTime(kNever), mPulseTimeValid(false) {}
  virtual ~PulseNode() {}

  /** When the node next wants Pulse; kNever for no pulse. A time not later than callTime asks for
   *  a pulse in the current loop iteration. */
  virtual uint64 GetPulseTime(const PulseTimes& times);

  /** Called once the answered time has come. */
  virtual void Pulse(const PulseTimes& times);

  /** Declares the cached answer stale, so the loop asks again before its next wait. When the
   *  cache was current it is forgotten (the next query gets kNever as the previous answer); when
   *  it was already stale nothing changes. Safe at any time on the loop's thread, also inside any
   *  node's Pulse and before the node belongs to a server. */
  void InvalidatePulseTime() {
    if (mPulseTimeValid) {
      mPulseTimeValid = false;
      mCachedPulseTime = kNever;
    }
  }

  /** The last answer of GetPulseTime (kNever after an invalidation). */
  uint64 GetCachedPulseTime() const { return mCachedPulseTime; }
  /** Whether that answer is current. */
  bool IsPulseTimeValid() const { return mPulseTimeValid; }

 private:
  friend class PulseNodeManager;

  uint64 mCachedPulseTime;
  bool mPulseTimeValid;
};

}  // namespace zorbel

#endif
