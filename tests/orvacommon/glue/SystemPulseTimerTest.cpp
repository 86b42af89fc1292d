// The process's one system pulse timer: it beats every added target on the multiples of the
// interval, nothing reaches a target once it is removed, and it stops and starts again with its
// targets.
#include "glue/SystemPulseTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "glue/ConnectionProtocol.h"

using orvacommon::ISystemPulseTarget;
using orvacommon::SystemPulseTimer;

namespace {

class CountingTarget : public ISystemPulseTarget {
 public:
  bool SystemPulseBeat() override {
    beats++;
    return wanted.load();
  }
  std::atomic<int> beats{0};
  std::atomic<bool> wanted{true};  // false: nobody holds this target's pulse
};

/** Waits (generously) until target has at least n beats. */
bool WaitForBeats(const CountingTarget& target, int n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (target.beats < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(SystemPulseTimerTest, BeatsItsTargetsUntilTheyAreRemoved) {
  SystemPulseTimer& timer = SystemPulseTimer::GetInstance();
  CountingTarget a, b;
  ASSERT_EQ(timer.AddTarget(&a), zorbel::kOK);
  ASSERT_EQ(timer.AddTarget(&b), zorbel::kOK);
  ASSERT_TRUE(WaitForBeats(a, 3));
  ASSERT_TRUE(WaitForBeats(b, 3));

  timer.RemoveTarget(&a);
  const int afterRemoval = a.beats;
  ASSERT_TRUE(WaitForBeats(b, b.beats + 3));
  EXPECT_EQ(a.beats, afterRemoval);  // none after RemoveTarget returned

  // The last target's removal stops the thread; the next target starts one again.
  timer.RemoveTarget(&b);
  const int bAfter = b.beats;
  CountingTarget c;
  ASSERT_EQ(timer.AddTarget(&c), zorbel::kOK);
  ASSERT_TRUE(WaitForBeats(c, 3));
  EXPECT_EQ(b.beats, bAfter);
  timer.RemoveTarget(&c);
}

TEST(SystemPulseTimerTest, RemovingTheLastAndAddingAgainAtOnceLeavesOneRunningTimer) {
  SystemPulseTimer& timer = SystemPulseTimer::GetInstance();
  for (int round = 0; round < 20; round++) {
    CountingTarget t;
    ASSERT_EQ(timer.AddTarget(&t), zorbel::kOK);
    timer.RemoveTarget(&t);
  }
  CountingTarget last;
  ASSERT_EQ(timer.AddTarget(&last), zorbel::kOK);
  ASSERT_TRUE(WaitForBeats(last, 4));
  // One timer: beats come once per interval at most (on its multiples), not twice, over however
  // long the second really took on this machine.
  const auto from = std::chrono::steady_clock::now();
  const int before = last.beats;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int beats = last.beats - before;
  const auto window = std::chrono::steady_clock::now() - from;
  const auto interval = std::chrono::microseconds(orvacommon::kSystemPulseIntervalMicros);
  EXPECT_LE(beats, int(window / interval) + 2) << "beats in " << std::chrono::duration<double>(window).count() << " s";
  timer.RemoveTarget(&last);
}

TEST(SystemPulseTimerTest, RestsWhileNoTargetWantsThePulseAndBeatsAgainWhenOneDoes) {
  SystemPulseTimer& timer = SystemPulseTimer::GetInstance();
  CountingTarget idle, other;
  idle.wanted = false;
  other.wanted = false;
  ASSERT_EQ(timer.AddTarget(&idle), zorbel::kOK);
  ASSERT_EQ(timer.AddTarget(&other), zorbel::kOK);
  // One beat tells the timer that nobody wants it; then it wakes no one (a second is 20 beats).
  ASSERT_TRUE(WaitForBeats(idle, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int rested = idle.beats;
  EXPECT_LE(rested, 2);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(idle.beats, rested);

  // Somebody holds a pulse again: beats resume for every target, on the interval.
  other.wanted = true;
  timer.PulseWanted();
  ASSERT_TRUE(WaitForBeats(other, rested + 5));
  EXPECT_GE(idle.beats, rested + 4);

  // A target added while the timer rests is beaten at once as well.
  other.wanted = false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CountingTarget added;
  ASSERT_EQ(timer.AddTarget(&added), zorbel::kOK);
  ASSERT_TRUE(WaitForBeats(added, 3));
  timer.RemoveTarget(&added);
  timer.RemoveTarget(&other);
  timer.RemoveTarget(&idle);

  // The beat numbers run on whether or not anybody is beaten.
  const zorbel::uint64 first = SystemPulseTimer::GetBeatNumber();
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  const zorbel::uint64 later = SystemPulseTimer::GetBeatNumber();
  EXPECT_GE(later - first, 4u);
}
