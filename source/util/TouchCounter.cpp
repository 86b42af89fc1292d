/*
 * Counts touches per channel and calls back only as a count reaches 1 going up or 0 going down; a
 * returned function leads back into release().
 */
#include "util/TouchCounter.h"

#include <spdlog/spdlog.h>

namespace {

constexpr char kOverReleased[] = "Touch for channel {} over released!";

}  // namespace

TouchCounter::ReleaseFunction TouchCounter::touch(int channel) {
  const int count = ++mCounts[channel];
  if ((count == 1) && onTouchBegan) onTouchBegan(channel);
  // Two words, trivially copyable: std::function keeps it inline, so a touch allocates nothing.
  return [this, channel] { release(channel); };
}

int TouchCounter::getCount(int channel) const {
  // A lookup with find, unlike [], makes no entry for an untouched channel.
  const auto it = mCounts.find(channel);
  return (it == mCounts.end()) ? 0 : it->second;
}

void TouchCounter::release(int channel) {
  const int count = --mCounts[channel];
  if ((count == 0) && onTouchEnded) onTouchEnded(channel);
  if (count < 0) SPDLOG_WARN(kOverReleased, channel);
}
