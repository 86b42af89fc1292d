#include "system/DetectNetworkConfigChangesThread.h"

#include "net/NetworkInterfaceInfo.h"
#include "syslog/SysLog.h"
#include "system/NetworkConfigNoticeInbox.h"
#include "util/HashtableIterator.h"

namespace zorbel {

namespace {

constexpr char kNoChangeSourceText[] =
    "DetectNetworkConfigChangesThread::InternalThreadEntry():  could not subscribe to network "
    "change notices [%s]\n";
constexpr char kReadFailedText[] =
    "DetectNetworkConfigChangesThread:  reading network change notices failed [%s]\n";

// How an injected power event travels to the watcher thread through its owner queue.
constexpr uint32 kPowerEventCode = FourCC("dncp");
constexpr char kPowerEventField[] = "event";

/** The registration lock: recursive, made at load (see below) and kept until exit. */
Mutex& GetRegistrationLock() {
  static Mutex sLock;
  return sLock;
}

/** The watcher thread; null when none. Guarded by the registration lock. */
DetectNetworkConfigChangesThread*& WatcherPointer() {
  static DetectNetworkConfigChangesThread* sWatcher = nullptr;
  return sWatcher;
}

std::atomic<uint32> gNumWatchersStarted(0);

/** The notices without fields are shared: built once, handed out by non-counting references, so
 *  that the common notices never allocate. */
const ConstMessageRef& SharedNotice(uint32 what) {
  static const Message sChanged(NETWORK_CONFIG_CHANGED_CODE);
  static const Message sSleeping(COMPUTER_ABOUT_TO_SLEEP_CODE);
  static const Message sAwake(COMPUTER_JUST_WOKE_UP_CODE);
  static const ConstMessageRef sChangedRef(&sChanged, false);
  static const ConstMessageRef sSleepingRef(&sSleeping, false);
  static const ConstMessageRef sAwakeRef(&sAwake, false);
  switch (what) {
    case COMPUTER_ABOUT_TO_SLEEP_CODE: return sSleepingRef;
    case COMPUTER_JUST_WOKE_UP_CODE: return sAwakeRef;
    default: return sChangedRef;
  }
}

struct MakeAtLoad {
  MakeAtLoad() {
    (void)GetRegistrationLock();
    (void)SharedNotice(NETWORK_CONFIG_CHANGED_CODE);
  }
};
const MakeAtLoad gMakeAtLoad;

}  // namespace

// ---- Registration ------------------------------------------------------------------------------

DetectNetworkConfigChangesThread::DetectNetworkConfigChangesThread()
    : Thread(nullptr, true), mKeepGoing(false), mSleeping(false) {}

DetectNetworkConfigChangesThread::~DetectNetworkConfigChangesThread() {
  ZORBEL_ASSERT(mInboxes.IsEmpty(), kWatcherDeletedWhileRegisteredText);
}

status_t DetectNetworkConfigChangesThread::RegisterInbox(NetworkConfigNoticeInbox* inbox) {
  if (inbox == nullptr) return kBadArgument;
  MutexGuard guard(GetRegistrationLock());
  DetectNetworkConfigChangesThread*& watcher = WatcherPointer();
  if (watcher == nullptr) {
    watcher = new (std::nothrow) DetectNetworkConfigChangesThread;
    if (watcher == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
  }

  const bool wasEmpty = watcher->mInboxes.IsEmpty();
  status_t ret = watcher->mInboxes.Put(inbox, Void());
  if (ret.IsOK() && wasEmpty) {
    ret = watcher->StartInternalThread();
    if (ret.IsError()) (void)watcher->mInboxes.Remove(inbox);
  }
  if (ret.IsError() && watcher->mInboxes.IsEmpty()) {
    // Never started (or just failed to): nothing to stop.
    delete watcher;
    watcher = nullptr;
  }
  return ret;
}

status_t DetectNetworkConfigChangesThread::UnregisterInbox(NetworkConfigNoticeInbox* inbox) {
  DetectNetworkConfigChangesThread* toStop = nullptr;
  {
    MutexGuard guard(GetRegistrationLock());
    DetectNetworkConfigChangesThread*& watcher = WatcherPointer();
    if ((watcher == nullptr) || watcher->mInboxes.Remove(inbox).IsError()) return kDataNotFound;
    if (watcher->mInboxes.IsEmpty()) {
      toStop = watcher;
      watcher = nullptr;
    }
  }

  // Outside the lock: the watcher (or a notice it is posting) may be waiting for that lock, and
  // joining it while holding the lock would wait for ever. Once out of the pointer nobody else
  // reaches this object, and its empty table lets a late notice go to nobody.
  if (toStop != nullptr) {
    toStop->ShutdownInternalThread(true);
    delete toStop;
  }
  return kOK;
}

status_t DetectNetworkConfigChangesThread::InjectPowerEvent(uint32 powerEvent) {
  MutexGuard guard(GetRegistrationLock());
  DetectNetworkConfigChangesThread* watcher = WatcherPointer();
  if (watcher == nullptr) return kDataNotFound;
  MessageRef msg = GetMessageFromPool(kPowerEventCode);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(msg());
  ZRETURN_ON_ERROR(msg()->AddInt32(kPowerEventField, int32(powerEvent)));
  return watcher->SendMessageToInternalThread(msg);
}

bool DetectNetworkConfigChangesThread::IsWatcherRunning() {
  MutexGuard guard(GetRegistrationLock());
  return WatcherPointer() != nullptr;
}

uint32 DetectNetworkConfigChangesThread::GetNumWatchersStarted() { return gNumWatchersStarted.load(); }

// ---- Starting and stopping ---------------------------------------------------------------------

status_t DetectNetworkConfigChangesThread::StartInternalThread() {
  mKeepGoing = true;
  const status_t ret = Thread::StartInternalThread();
  if (ret.IsError())
    mKeepGoing = false;
  else
    gNumWatchersStarted++;
  return ret;
}

void DetectNetworkConfigChangesThread::ShutdownInternalThread(bool wait) {
  mKeepGoing = false;
  // The base sends the stop notice, which also wakes the thread's wait.
  Thread::ShutdownInternalThread(wait);
}

// ---- The watcher thread ------------------------------------------------------------------------

void DetectNetworkConfigChangesThread::InternalThreadEntry() {
  mSleeping = false;
  status_t ret = mSource.Open();
  if (ret.IsOK()) ret = RegisterInternalThreadSocket(mSource.GetSocket(), SOCKET_SET_READ);
  if (ret.IsError()) {
    // Without interface notices the power events and the stop still work.
    ZLOG(ZORBEL_LOG_ERROR, kNoChangeSourceText, ret.GetText());
    mSource.Close();
  }

  while (mKeepGoing) {
    MessageRef msg;
    if (WaitForNextMessageFromOwner(msg, kNever) >= 0) {
      if (msg() == nullptr) break;  // the stop notice
      int32 powerEvent;
      if ((msg()->What() == kPowerEventCode) && msg()->FindInt32(kPowerEventField, powerEvent).IsOK())
        HandlePowerEvent(uint32(powerEvent));
      continue;
    }

    // No Message: the notice socket is ready, or the wait failed, which ends the thread.
    const bool* ready = mSource.IsOpen()
                            ? GetInternalSocketTable(SOCKET_SET_READ).FindValue(mSource.GetSocket())
                            : nullptr;
    if ((ready == nullptr) || !*ready) break;
    ret = mSource.ReadNotices(*this);
    if (ret.IsError()) {
      ZLOG(ZORBEL_LOG_ERROR, kReadFailedText, ret.GetText());
      (void)UnregisterInternalThreadSocket(mSource.GetSocket(), SOCKET_SET_READ);
      mSource.Close();
    }
  }

  if (mSource.IsOpen()) (void)UnregisterInternalThreadSocket(mSource.GetSocket(), SOCKET_SET_READ);
  mSource.Close();
}

void DetectNetworkConfigChangesThread::HandlePowerEvent(uint32 powerEvent) {
  switch (powerEvent) {
    case POWER_EVENT_QUERY_SUSPEND:
    case POWER_EVENT_SUSPEND:
      SetSleeping(true);
      break;
    case POWER_EVENT_QUERY_SUSPEND_FAILED:
    case POWER_EVENT_RESUME_CRITICAL:
    case POWER_EVENT_RESUME_SUSPEND:
    case POWER_EVENT_RESUME_AUTOMATIC:
      SetSleeping(false);
      break;
    default:
      break;
  }
}

void DetectNetworkConfigChangesThread::SetSleeping(bool sleeping) {
  if (sleeping == mSleeping) return;
  mSleeping = sleeping;
  PostNoticeToAllInboxes(SharedNotice(sleeping ? COMPUTER_ABOUT_TO_SLEEP_CODE : COMPUTER_JUST_WOKE_UP_CODE));
}

void DetectNetworkConfigChangesThread::NetworkInterfaceChanged(uint32 interfaceIndex) {
  // The names of the interfaces with this index, each once, in the order listed.
  Hashtable<String, Void> names;
  Queue<NetworkInterfaceInfo> infos;
  if ((interfaceIndex != kNoInterfaceIndex) && GetNetworkInterfaceInfos(infos).IsOK()) {
    for (uint32 i = 0; i < infos.GetNumItems(); i++)
      if (infos[i].GetLocalAddress().GetInterfaceIndex() == interfaceIndex)
        (void)names.Put(infos[i].GetName(), Void());
  }

  MessageRef notice;
  if (names.HasItems()) {
    notice = GetMessageFromPool(NETWORK_CONFIG_CHANGED_CODE);
    for (HashtableIterator<String, Void> it(names); notice() && it.HasCurrentKey(); it.IterateToNextEntry())
      if (notice()->AddString(kNetworkConfigChangedInterfaceField, it.GetKey()).IsError()) notice.Reset();
  }
  // No name (the interface is gone, or has no address left) or no memory: say "anything changed".
  if (notice())
    PostNoticeToAllInboxes(notice);
  else
    AnyNetworkInterfaceChanged();
}

void DetectNetworkConfigChangesThread::AnyNetworkInterfaceChanged() {
  PostNoticeToAllInboxes(SharedNotice(NETWORK_CONFIG_CHANGED_CODE));
}

void DetectNetworkConfigChangesThread::PostNoticeToAllInboxes(const ConstMessageRef& notice) {
  MutexGuard guard(GetRegistrationLock());
  // A notice that one inbox cannot queue (no memory) is dropped for that inbox only.
  for (HashtableIterator<NetworkConfigNoticeInbox*, Void> it(mInboxes); it.HasCurrentKey(); it.IterateToNextEntry())
    (void)it.GetKey()->PostNotice(notice);
}

}  // namespace zorbel
