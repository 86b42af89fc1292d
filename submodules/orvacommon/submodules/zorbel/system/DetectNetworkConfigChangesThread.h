// zorbel::DetectNetworkConfigChangesThread: the one process-wide thread that watches the host's
// network interfaces and its power state and posts notices to every registered inbox.
//
// Nobody makes one directly: the first inbox registered in the process (by a
// DetectNetworkConfigChangesSession attaching to its server) creates and starts it, the last one
// unregistered stops, joins and deletes it, so several servers on several threads share it. It
// reads interface changes from the system (NetworkChangeSource) and maps power events the way the
// host's power broadcasts are mapped; the events come from InjectPowerEvent, which is where a
// platform's suspend and resume source hands them in.
//
// Notices are Messages held by reference, never written anywhere:
//   'dncc' interfaces changed; optional string field "if", one interface name per item; without
//          it any or all interfaces may have changed;
//   'dncd' the computer is about to sleep;   'dnce' the computer just woke up.
//
// Locks: the process-wide registration lock guards the pointer to the watcher thread and its
// inbox table and is held while a notice is posted; then each inbox takes its own lock.
#ifndef ZORBEL_SYSTEM_DETECTNETWORKCONFIGCHANGESTHREAD_H
#define ZORBEL_SYSTEM_DETECTNETWORKCONFIGCHANGESTHREAD_H

#include <atomic>

#include "net/NetworkChangeSource.h"
#include "support/Void.h"
#include "system/Thread.h"
#include "util/Hashtable.h"

namespace zorbel {

class NetworkConfigNoticeInbox;

/** What codes and the field of the notices. */
enum : uint32 {
  NETWORK_CONFIG_CHANGED_CODE = FourCC("dncc"),
  COMPUTER_ABOUT_TO_SLEEP_CODE = FourCC("dncd"),
  COMPUTER_JUST_WOKE_UP_CODE = FourCC("dnce"),
};
inline constexpr char kNetworkConfigChangedInterfaceField[] = "if";

/** Power events as the host broadcasts them (the first parameter of its power broadcast). */
enum : uint32 {
  POWER_EVENT_QUERY_SUSPEND = 0,
  POWER_EVENT_QUERY_SUSPEND_FAILED = 2,
  POWER_EVENT_SUSPEND = 4,
  POWER_EVENT_RESUME_CRITICAL = 6,
  POWER_EVENT_RESUME_SUSPEND = 7,
  POWER_EVENT_RESUME_AUTOMATIC = 18,
};

/** The assertion text of a watcher deleted while inboxes still use it. */
inline constexpr char kWatcherDeletedWhileRegisteredText[] =
    "DetectNetworkConfigChangesThread destroyed while sessions were still registered";

class DetectNetworkConfigChangesThread : public Thread, private INetworkChangeListener {
 public:
  /** Stops the process when inboxes are still registered; the life cycle below never does. */
  ~DetectNetworkConfigChangesThread() override;

  /** Adds the inbox to the watcher's table, creating and starting the watcher for the first one.
   *  kOutOfMemory when the watcher or the table entry cannot be had; the start's error when the
   *  watcher cannot start (the inbox is then not registered). */
  static status_t RegisterInbox(NetworkConfigNoticeInbox* inbox);

  /** Removes the inbox; the last one stops, joins and deletes the watcher. The join happens after
   *  the registration lock is released, so a notice in flight (which needs that lock) cannot block
   *  it; such a notice goes to nobody. kDataNotFound when the inbox was not registered. */
  static status_t UnregisterInbox(NetworkConfigNoticeInbox* inbox);

  /** Any thread: hands one power event to the watcher, which maps it on its own thread: the two
   *  suspend events mean sleeping, the failed query and the three resume events awake, other
   *  values nothing; a notice goes out only when the state changes. kDataNotFound when no watcher
   *  runs (nobody listens); kOutOfMemory when the event could not be queued. */
  static status_t InjectPowerEvent(uint32 powerEvent);

  /** Diagnostics: whether a watcher exists now, and how many were started in the process. */
  static bool IsWatcherRunning();
  static uint32 GetNumWatchersStarted();

  /** Sets keep-going and starts the thread; on failure keep-going is cleared again. */
  status_t StartInternalThread() override;

  /** Clears keep-going, wakes the thread and (with wait) joins it. */
  void ShutdownInternalThread(bool wait = true) override;

 protected:
  /** The watcher's body: waits for system notices, power events and the stop. */
  void InternalThreadEntry() override;

 private:
  DetectNetworkConfigChangesThread();

  void NetworkInterfaceChanged(uint32 interfaceIndex) override;
  void AnyNetworkInterfaceChanged() override;

  void HandlePowerEvent(uint32 powerEvent);
  void SetSleeping(bool sleeping);
  void PostNoticeToAllInboxes(const ConstMessageRef& notice);

  Hashtable<NetworkConfigNoticeInbox*, Void> mInboxes;  // in registration order
  std::atomic<bool> mKeepGoing;  // cleared to end the body
  bool mSleeping;                // the last state told; watcher thread only
  NetworkChangeSource mSource;   // watcher thread only
};

}  // namespace zorbel

#endif
