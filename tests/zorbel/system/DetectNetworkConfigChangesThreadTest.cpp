// The process-wide network-change watcher: its life with the registered inboxes, the mapping of
// power events to sleep and wake notices, and registration racing with notices in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "system/DetectNetworkConfigChangesThread.h"
#include "net/SocketMultiplexer.h"
#include "system/NetworkConfigNoticeInbox.h"
#include "system/TimeUtilityFunctions.h"

using namespace zorbel;

namespace {

using Watcher = DetectNetworkConfigChangesThread;

/** The sleep and wake notices that reach the inbox, oldest first, until there are count of them
 *  or five seconds pass (interface notices from the machine's own network may come in between and
 *  are left out). Waits on the inbox's socket as a session's loop would. */
std::vector<uint32> WaitForPowerNotices(NetworkConfigNoticeInbox& inbox, size_t count) {
  std::vector<uint32> codes;
  const uint64 deadline = GetRunTimeMicros() + 5000000;
  while ((codes.size() < count) && (GetRunTimeMicros() < deadline)) {
    SocketMultiplexer m;
    (void)m.RegisterSocketForRead(inbox.GetReceivingSocket()()->GetFileDescriptor());
    if (m.WaitForEvents(deadline) <= 0) continue;
    if (inbox.DrainWakeupBytes() <= 0) continue;
    Queue<ConstMessageRef> notices;
    inbox.TakeNotices(notices);
    for (uint32 i = 0; i < notices.GetNumItems(); i++) {
      const uint32 what = notices[i]()->What();
      if ((what == COMPUTER_ABOUT_TO_SLEEP_CODE) || (what == COMPUTER_JUST_WOKE_UP_CODE)) codes.push_back(what);
    }
  }
  return codes;
}

TEST(DetectNetworkConfigChangesThreadTest, FirstRegistrationStartsAndLastStopsTheSharedWatcher) {
  NetworkConfigNoticeInbox a, b;
  ConstSocketRef socket;
  ASSERT_TRUE(a.CreateSocketPair(socket).IsOK());
  ASSERT_TRUE(b.CreateSocketPair(socket).IsOK());
  ASSERT_FALSE(Watcher::IsWatcherRunning());
  EXPECT_EQ(Watcher::UnregisterInbox(&a), kDataNotFound);
  EXPECT_EQ(Watcher::InjectPowerEvent(POWER_EVENT_SUSPEND), kDataNotFound);

  const uint32 started = Watcher::GetNumWatchersStarted();
  ASSERT_TRUE(Watcher::RegisterInbox(&a).IsOK());
  EXPECT_TRUE(Watcher::IsWatcherRunning());
  ASSERT_TRUE(Watcher::RegisterInbox(&b).IsOK());
  EXPECT_EQ(Watcher::GetNumWatchersStarted(), started + 1);  // b joined a's watcher

  ASSERT_TRUE(Watcher::UnregisterInbox(&a).IsOK());
  EXPECT_TRUE(Watcher::IsWatcherRunning());
  EXPECT_EQ(Watcher::UnregisterInbox(&a), kDataNotFound);
  ASSERT_TRUE(Watcher::UnregisterInbox(&b).IsOK());
  EXPECT_FALSE(Watcher::IsWatcherRunning());

  // A later registration gets a new watcher.
  ASSERT_TRUE(Watcher::RegisterInbox(&a).IsOK());
  EXPECT_EQ(Watcher::GetNumWatchersStarted(), started + 2);
  ASSERT_TRUE(Watcher::UnregisterInbox(&a).IsOK());
}

TEST(DetectNetworkConfigChangesThreadTest, PowerEventsGiveOneNoticePerChangeOfState) {
  constexpr uint32 S = COMPUTER_ABOUT_TO_SLEEP_CODE, W = COMPUTER_JUST_WOKE_UP_CODE;
  struct Case {
    const char* name;
    std::vector<uint32> events;
    std::vector<uint32> expected;
  };
  const Case cases[] = {
      {"query, suspend, resume, automatic resume",
       {POWER_EVENT_QUERY_SUSPEND, POWER_EVENT_SUSPEND, POWER_EVENT_RESUME_SUSPEND, POWER_EVENT_RESUME_AUTOMATIC},
       {S, W}},
      {"resume without a suspend", {POWER_EVENT_RESUME_AUTOMATIC, POWER_EVENT_RESUME_CRITICAL}, {}},
      {"failed query", {POWER_EVENT_QUERY_SUSPEND, POWER_EVENT_QUERY_SUSPEND_FAILED}, {S, W}},
      {"other events change nothing", {POWER_EVENT_SUSPEND, 10, 1, 3, POWER_EVENT_RESUME_CRITICAL}, {S, W}},
      {"two nights", {POWER_EVENT_SUSPEND, POWER_EVENT_RESUME_AUTOMATIC, POWER_EVENT_SUSPEND,
                      POWER_EVENT_RESUME_SUSPEND}, {S, W, S, W}},
  };
  for (const Case& c : cases) {
    NetworkConfigNoticeInbox inbox;
    ConstSocketRef socket;
    ASSERT_TRUE(inbox.CreateSocketPair(socket).IsOK());
    ASSERT_TRUE(Watcher::RegisterInbox(&inbox).IsOK());  // a fresh watcher: awake
    for (uint32 e : c.events) ASSERT_TRUE(Watcher::InjectPowerEvent(e).IsOK());
    // Every case ends awake, so a night of its own after it is a marker: once its wake notice is
    // in, every notice of the case is too, and nothing else follows.
    ASSERT_TRUE(Watcher::InjectPowerEvent(POWER_EVENT_SUSPEND).IsOK());
    ASSERT_TRUE(Watcher::InjectPowerEvent(POWER_EVENT_RESUME_AUTOMATIC).IsOK());
    std::vector<uint32> expected = c.expected;
    expected.push_back(S);
    expected.push_back(W);
    EXPECT_EQ(WaitForPowerNotices(inbox, expected.size()), expected) << c.name;
    ASSERT_TRUE(Watcher::UnregisterInbox(&inbox).IsOK());
  }
}

TEST(DetectNetworkConfigChangesThreadTest, InboxWithoutSocketsQueuesNothing) {
  NetworkConfigNoticeInbox inbox;
  EXPECT_TRUE(inbox.PostNotice(ConstMessageRef()).IsOK());
  Queue<ConstMessageRef> notices;
  inbox.TakeNotices(notices);
  EXPECT_EQ(notices.GetNumItems(), 0u);
  EXPECT_EQ(inbox.DrainWakeupBytes(), -1);
}

// Sessions come and go on several threads while the watcher posts a notice for every injected
// event; the last one leaving must never wait for ever on a notice in flight.
TEST(DetectNetworkConfigChangesThreadTest, RegistrationRacingWithNoticesNeverHangs) {
  constexpr int kNumThreads = 4, kRoundsPerThread = 150;
  std::atomic<bool> stopInjecting(false);
  auto run = std::async(std::launch::async, [&] {
    std::thread injector([&] {
      uint32 n = 0;
      while (!stopInjecting) (void)Watcher::InjectPowerEvent(((n++ & 1) != 0) ? POWER_EVENT_SUSPEND
                                                                             : POWER_EVENT_RESUME_AUTOMATIC);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kNumThreads; t++) {
      threads.emplace_back([] {
        for (int r = 0; r < kRoundsPerThread; r++) {
          NetworkConfigNoticeInbox inbox;
          ConstSocketRef socket;
          if (inbox.CreateSocketPair(socket).IsError()) continue;
          if (Watcher::RegisterInbox(&inbox).IsOK()) {
            (void)Watcher::InjectPowerEvent(POWER_EVENT_SUSPEND);
            (void)Watcher::UnregisterInbox(&inbox);
          }
        }
      });
    }
    for (std::thread& t : threads) t.join();
    stopInjecting = true;
    injector.join();
  });
  if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    fprintf(stderr, "registration and notices deadlocked\n");
    std::_Exit(1);  // the threads cannot be joined: end the program with the failure
  }
  EXPECT_FALSE(Watcher::IsWatcherRunning());
  EXPECT_GT(Watcher::GetNumWatchersStarted(), 0u);
}

}  // namespace
