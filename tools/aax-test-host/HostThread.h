// aaxhost::HostThread: one of the host's own threads (std::thread), on which the host makes
// parameter and chunk calls as a console does. Tasks run one after the other in the order posted;
// Post answers a ticket that says when its task has run. The thread ends when the object goes,
// after the tasks already posted.
#ifndef AAXHOST_HOSTTHREAD_H
#define AAXHOST_HOSTTHREAD_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace aaxhost {

class HostThread {
 public:
  /** Done once the task has run; shared by the poster and the thread. */
  typedef std::shared_ptr<std::atomic<bool>> Ticket;

  explicit HostThread(const std::string& name);
  ~HostThread();
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  const std::string& Name() const { return mName; }
  std::thread::id Id() const { return mThread.get_id(); }
  Ticket Post(std::function<void()> task);

 private:
  void Run();

  const std::string mName;
  std::mutex mLock;
  std::condition_variable mWake;
  std::deque<std::pair<std::function<void()>, Ticket>> mTasks;
  bool mStopping = false;
  std::thread mThread;
};

}  // namespace aaxhost

#endif
