// TouchCounter: counts the touches of one touch subject per channel, so that touches from the
// editor and from the system merge into one begin (a channel's count goes from 0 to 1) and one end
// (from 1 to 0).
//
//   TouchCounter counter;
//   counter.onTouchBegan = [](int channel) { ... };
//   TouchCounter::ReleaseFunction release = counter.touch(3);   // 0 -> 1: onTouchBegan(3)
//   release();                                                    // 1 -> 0: onTouchEnded(3)
//
// Every call of a release function counts, and a count that goes below 0 is logged, not clamped;
// a holder that wants exactly one release per touch keeps the function in a TouchHandle. A release
// function refers to its counter: its holders must go before the counter does.
//
// Lives on the message thread only; takes no locks. A channel's first touch makes its entry (the
// only allocation); later touches of it allocate nothing.
#ifndef UTIL_TOUCHCOUNTER_H
#define UTIL_TOUCHCOUNTER_H

#include <functional>
#include <map>

class TouchCounter {
 public:
  /** Releases one touch; callable any number of times, each call counts. */
  using ReleaseFunction = std::function<void()>;
  using ChannelFunction = std::function<void(int channel)>;

  TouchCounter() = default;
  TouchCounter(const TouchCounter&) = delete;
  TouchCounter& operator=(const TouchCounter&) = delete;

  /** Called when a channel's count goes from 0 to 1; may be empty. */
  ChannelFunction onTouchBegan;
  /** Called when a channel's count goes from 1 to 0; may be empty. */
  ChannelFunction onTouchEnded;

  /** Counts one touch of the channel and returns the function that releases it. */
  ReleaseFunction touch(int channel);

  /** The channel's count now (0 for a channel never touched); below 0 after over-releasing. */
  int getCount(int channel) const;

 private:
  void release(int channel);

  std::map<int, int> mCounts;  // channel -> count; made at a channel's first touch, never removed
};

#endif
