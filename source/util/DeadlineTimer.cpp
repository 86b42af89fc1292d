/*
 * Holds one absolute deadline in microseconds, polled by a repeating timer until reached or
 * cleared.
 */
#include "util/DeadlineTimer.h"

#include <utility>

DeadlineTimer::DeadlineTimer(std::function<void()> onDeadline) : mOnDeadline(std::move(onDeadline)) {}

DeadlineTimer::~DeadlineTimer() { stopTimer(); }

void DeadlineTimer::setIn(int millis) {
  mDeadlineMicros = zorbel::GetRunTimeMicros() + zorbel::uint64(juce::jmax(0, millis)) * 1000u;
  mSet = true;
  // Restarting a running timer would postpone its next tick, so frequent calls could hold check
  // off.
  if (!isTimerRunning()) startTimer(kTickMillis);
}

void DeadlineTimer::clear() {
  mSet = false;
  stopTimer();
}

void DeadlineTimer::check() {
  if (!mSet || (zorbel::GetRunTimeMicros() < mDeadlineMicros)) return;
  // Cleared first: the function may set a new deadline.
  clear();
  if (mOnDeadline) mOnDeadline();
}
