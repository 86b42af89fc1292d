/*
 * Asks to be pulsed at the earlier of the base class's time and mNextDue(), then gives mRunDue the
 * pulse's call time.
 */
#include "TimerSession.h"

namespace zonegramsim {

zorbel::uint64 TimerSession::GetPulseTime(const zorbel::PulseTimes& times) {
  const zorbel::uint64 base = AbstractReflectSession::GetPulseTime(times);
  const zorbel::uint64 due = mNextDue();
  return (due < base) ? due : base;
}

void TimerSession::Pulse(const zorbel::PulseTimes& times) {
  AbstractReflectSession::Pulse(times);
  mRunDue(times.callTime);
}

}  // namespace zonegramsim
