// The light mutex of the pools: it excludes (a counter changed by several threads under it without
// atomics ends exact), and a thread that finds it held by a thread that is not running (asleep
// while it holds it) waits until it is let go, then gets it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "system/LightMutex.h"

using namespace zorbel;

TEST(LightMutex, ExcludesEveryOtherThread) {
  LightMutex mutex;
  uint64 counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; i++) {
        LightMutexGuard guard(mutex);
        counter++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(counter, uint64(kThreads) * kRounds);
}

TEST(LightMutex, AWaiterGetsItOnceASleepingHolderLetsGo) {
  LightMutex mutex;
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    LightMutexGuard guard(mutex);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the waiter's spinning
    released = true;
  });
  while (!held) std::this_thread::yield();
  {
    LightMutexGuard guard(mutex);
    EXPECT_TRUE(released.load());
  }
  holder.join();
}
