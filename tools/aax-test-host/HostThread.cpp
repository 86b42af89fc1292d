/*
 * Posters queue a task with its ticket under one lock, and a single worker thread takes them from
 * the front.
 */
#include "HostThread.h"

namespace aaxhost {

// mThread is declared last, so the lock, queue and flag that Run uses exist before the thread
// starts.
HostThread::HostThread(const std::string& name) : mName(name), mThread([this] { Run(); }) {}

HostThread::~HostThread() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStopping = true;
  }
  mWake.notify_all();
  mThread.join();
}

HostThread::Ticket HostThread::Post(std::function<void()> task) {
  Ticket ticket = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(mLock);
    mTasks.emplace_back(std::move(task), ticket);
  }
  mWake.notify_all();
  return ticket;
}

void HostThread::Run() {
  for (;;) {
    std::pair<std::function<void()>, Ticket> next;
    {
      std::unique_lock<std::mutex> lock(mLock);
      mWake.wait(lock, [this] { return mStopping || !mTasks.empty(); });
      // An empty queue here means stopping: with two tasks queued at destruction, both run first.
      if (mTasks.empty()) return;
      next = std::move(mTasks.front());
      mTasks.pop_front();
    }
    // Runs with mLock released, so a task may itself call Post.
    next.first();
    next.second->store(true);
  }
}

}  // namespace aaxhost
