// zonegramsim::TimerSession: a session without a socket that pulses when the simulator's next
// scripted action or clock sample is due, and runs whatever is due then.
//
// The simulator calls InvalidatePulseTime whenever it schedules something earlier. Lives on the
// simulator's loop thread.
#ifndef ZONEGRAMSIM_TIMERSESSION_H
#define ZONEGRAMSIM_TIMERSESSION_H

#include <functional>

#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class TimerSession : public zorbel::AbstractReflectSession {
 public:
  /** nextDue: the run-time clock when something is next due (kNever: nothing); runDue: runs what is
   *  due at the time given. */
  TimerSession(std::function<zorbel::uint64()> nextDue, std::function<void(zorbel::uint64)> runDue)
      : mNextDue(std::move(nextDue)), mRunDue(std::move(runDue)) {}

  zorbel::uint64 GetPulseTime(const zorbel::PulseTimes& times) override;
  void Pulse(const zorbel::PulseTimes& times) override;
  void MessageReceivedFromGateway(const zorbel::MessageRef&, void*) override {}

 private:
  std::function<zorbel::uint64()> mNextDue;
  std::function<void(zorbel::uint64)> mRunDue;
};

}  // namespace zonegramsim

#endif
