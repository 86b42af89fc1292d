/*
 * Gives pooled objects back to their pools on one background thread, through a queue guarded by a
 * mutex. The inline check in the header calls TakeOverOrSpendAll for an object over the remaining
 * budget; the object is then queued, or the budget is spent and the caller releases it. The thread
 * starts with the first accepted hand-over and takes one entry at a time. Waiting for idle and
 * disabling rest on the same condition: the queue is empty and no release is in progress.
 */
#include "util/ReleaseWorker.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "system/ThreadName.h"
#include "util/Queue.h"

namespace zorbel {

namespace {

constexpr char kThreadName[] = "zorbel release";

// The manager travels with the object because one queue serves every pool.
struct Handed {
  AbstractObjectManager* manager = nullptr;
  void* object = nullptr;
};

}  // namespace

// The worker's state and thread. A process-wide object made at load after the pools (see
// ProcessWideObjects.cpp), so that it goes before them: its end waits for what it holds.
class ReleaseWorkerThread {
 public:
  ~ReleaseWorkerThread() { SetEnabled(false); }

  bool HandOver(AbstractObjectManager& manager, void* object) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mEnabled || mEnding) return false;
    // When the thread cannot be started, nothing is queued and the caller releases the object
    // itself.
    if (!mThread.joinable() && !StartLocked()) return false;
    if (mWaiting.AddTail(Handed{&manager, object}).IsError()) return false;
    mWake.notify_one();
    return true;
  }

  void WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mMutex);
    // An empty queue is not enough: the last object has left the queue while it is still being
    // released without the lock.
    mIdle.wait(lock, [this] { return mWaiting.IsEmpty() && !mReleasing; });
  }

  void SetEnabled(bool enabled) {
    std::thread ending;
    {
      std::unique_lock<std::mutex> lock(mMutex);
      mEnabled = enabled;
      if (enabled || !mThread.joinable()) return;
      mIdle.wait(lock, [this] { return mWaiting.IsEmpty() && !mReleasing; });
      mEnding = true;
      // Moved out under the lock, so that the join can run without it; the worker needs the mutex
      // to wake up and see mEnding.
      ending = std::move(mThread);
      mWake.notify_one();
    }
    ending.join();
    std::lock_guard<std::mutex> lock(mMutex);
    mEnding = false;
  }

  void Hold(bool hold) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld = hold;
    mWake.notify_one();
  }

  uint32 GetNumWaiting() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaiting.GetNumItems() + (mReleasing ? 1 : 0);
  }

 private:
  bool StartLocked() {
    try {
      mThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;  // released in line, as without a worker
    }
    return true;
  }

  void Run() {
    // Keeps TakeOverOrSpendAll from queueing on this thread, so what an object releases in turn is
    // released here as well.
    release_worker_detail::tUnits.onWorker = true;
    SetCurrentThreadName(kThreadName);
    std::unique_lock<std::mutex> lock(mMutex);
    while (true) {
      mWake.wait(lock, [this] { return mEnding || (mWaiting.HasItems() && !mHeld); });
      if (mEnding) return;  // only once idle
      Handed handed;
      (void)mWaiting.RemoveHead(handed);
      mReleasing = true;
      // Other threads can go on handing over objects while a large one is being released.
      lock.unlock();
      handed.manager->RecycleObject(handed.object);
      lock.lock();
      mReleasing = false;
      if (mWaiting.IsEmpty()) mIdle.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mWake;  // the worker waits on it
  std::condition_variable mIdle;  // WaitUntilIdle waits on it
  Queue<Handed> mWaiting;
  std::thread mThread;
  bool mEnabled = false;
  bool mEnding = false;     // the thread is asked to end
  bool mReleasing = false;  // the worker holds an object it took
  bool mHeld = false;
};

ReleaseWorkerThread& GetReleaseWorkerThread() {
  static ReleaseWorkerThread sWorker;
  return sWorker;
}

bool ReleaseWorker::HandOver(AbstractObjectManager& manager, void* object) {
  return GetReleaseWorkerThread().HandOver(manager, object);
}

bool ReleaseWorker::TakeOverOrSpendAll(AbstractObjectManager& manager, void* object) {
  release_worker_detail::Units& units = release_worker_detail::tUnits;
  if (!units.onWorker && HandOver(manager, object)) return true;
  // Until the outermost release ends, a nested object that costs anything at all now comes through
  // here too.
  units.left = 0;
  return false;
}

void ReleaseWorker::MakeState() { (void)GetReleaseWorkerThread(); }

void ReleaseWorker::WaitUntilIdle() { GetReleaseWorkerThread().WaitUntilIdle(); }

void ReleaseWorker::SetEnabled(bool enabled) { GetReleaseWorkerThread().SetEnabled(enabled); }

void ReleaseWorker::HoldForTesting(bool hold) { GetReleaseWorkerThread().Hold(hold); }

uint32 ReleaseWorker::GetNumWaiting() { return GetReleaseWorkerThread().GetNumWaiting(); }

}  // namespace zorbel
