// The framework binding of the fake plug-in. FAKE_AAX_THROW=startup or =shutdown makes the
// matching hook throw, so that tests see the entry points answer an escaping exception.
#include "FakeMessageThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "aax/sdk/AAX_PlugInBinding.h"

namespace fakeplugin {

namespace {

// Guards the queue, the started flag and the thread ID below.
std::mutex gLock;
std::condition_variable gWake;
std::deque<std::function<void()>> gTasks;
bool gStarted = false;
std::thread::id gMessageThread;

void ThrowIfAsked(const char* hook) {
  const char* which = std::getenv("FAKE_AAX_THROW");
  if ((which != nullptr) && (std::strcmp(which, hook) == 0)) throw std::runtime_error(hook);
}

}  // namespace

void PostToMessageThread(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(gLock);
    gTasks.push_back(std::move(task));
  }
  // Notified after the lock is released, so the woken thread need not wait for it.
  gWake.notify_all();
}

}  // namespace fakeplugin

namespace AAX_Framework {

using namespace fakeplugin;

void Startup() {
  // Throws before any state changes; Shutdown does the same.
  ThrowIfAsked("startup");
  std::lock_guard<std::mutex> lock(gLock);
  gStarted = true;
  gMessageThread = std::this_thread::get_id();
}

void Shutdown() {
  ThrowIfAsked("shutdown");
  std::lock_guard<std::mutex> lock(gLock);
  gStarted = false;
  // Tasks still waiting are dropped without being run.
  gTasks.clear();
}

bool IsMessageThread() {
  std::lock_guard<std::mutex> lock(gLock);
  // The flag matters because the thread ID stays set after Shutdown.
  return gStarted && (gMessageThread == std::this_thread::get_id());
}

void RunMessageLoop(int32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(gLock);
  for (;;) {
    while (!gTasks.empty()) {
      std::function<void()> task = std::move(gTasks.front());
      gTasks.pop_front();
      // Unlocked while the task runs, since a task may post another or ask IsMessageThread, and
      // both take this non-recursive mutex.
      lock.unlock();
      task();
      lock.lock();
    }
    // Checked once the queue is empty, so even 0 milliseconds runs all waiting tasks, and tasks
    // that keep posting extend the loop beyond its deadline.
    if (std::chrono::steady_clock::now() >= deadline) return;
    gWake.wait_until(lock, deadline, [] { return !gTasks.empty(); });
  }
}

}  // namespace AAX_Framework
