// DeadlineTimer: calls its function once the process's run-time clock (zorbel::GetRunTimeMicros)
// has reached a deadline: the bound of a wait for a peer that may never answer. While a deadline is
// set it looks at that clock every kTickMillis, so that the wait is measured by the clock the rest
// of the network code uses (and that tests move by hand with testsupport::FakeClock) rather than by
// the framework's timer alone; the function runs at most kTickMillis late.
//
//   DeadlineTimer deadline([this] { giveUp(); });
//   deadline.setIn(3000);    // giveUp in 3 s, unless...
//   deadline.clear();        // ...the answer came first
//
// Lives on the message thread, where the function runs; takes no locks. Clearing it, or destroying
// it, means the function is not called.
#ifndef UTIL_DEADLINETIMER_H
#define UTIL_DEADLINETIMER_H

#include <juce_events/juce_events.h>

#include <functional>

#include "system/TimeUtilityFunctions.h"

class DeadlineTimer : private juce::Timer {
 public:
  /** How often the clock is read while a deadline is set. */
  static constexpr int kTickMillis = 100;

  explicit DeadlineTimer(std::function<void()> onDeadline);
  ~DeadlineTimer() override;
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  /** The deadline becomes millis from now, replacing one set before. */
  void setIn(int millis);
  /** No deadline: the function is not called. */
  void clear();
  bool isSet() const { return mSet; }
  /** Calls the function (once, clearing the deadline first) when the deadline has passed. */
  void check();

 private:
  void timerCallback() override { check(); }

  std::function<void()> mOnDeadline;
  zorbel::uint64 mDeadlineMicros = 0;  // of zorbel::GetRunTimeMicros, while mSet
  bool mSet = false;
};

#endif
