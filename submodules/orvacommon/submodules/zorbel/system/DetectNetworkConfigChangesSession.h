// zorbel::DetectNetworkConfigChangesSession: the session that tells a server's sessions and
// factories about changed network interfaces and about sleep and wake.
//
// Added to a server like any session (it needs no peer), it registers with the process-wide
// DetectNetworkConfigChangesThread and reads that thread's notices through a loopback socket pair
// of its own. Interface changes are merged and reported once, 5 seconds after the last notice of a
// burst (a notice that cannot name its interfaces makes the report's table empty); sleep and wake
// are reported at once. Every session (this one included) and every factory of the server that is
// an INetworkConfigChangesTarget is called; with forwarding on, the server's own
// ComputerIsAboutToSleep runs before anyone hears of the sleep and its ComputerJustWokeUp after
// everyone heard of the wake, so that the server can drop and restore its TCP connections.
//
//   server.AddNewSession(AbstractReflectSessionRef(new DetectNetworkConfigChangesSession(true)));
//
// Lives on its server's thread; only its inbox is touched by the watcher thread.
#ifndef ZORBEL_SYSTEM_DETECTNETWORKCONFIGCHANGESSESSION_H
#define ZORBEL_SYSTEM_DETECTNETWORKCONFIGCHANGESSESSION_H

#include "reflector/AbstractReflectSession.h"
#include "system/INetworkConfigChangesTarget.h"
#include "system/NetworkConfigNoticeInbox.h"

namespace zorbel {

class DetectNetworkConfigChangesSession : public AbstractReflectSession, public INetworkConfigChangesTarget {
 public:
  /** Microseconds from the last interface notice of a burst to the report. */
  static constexpr uint64 kReportDelayMicros = 5000000;

  /** forwardToServer: sleep and wake also go to the server's own entry points. */
  explicit DetectNetworkConfigChangesSession(bool forwardToServer = false);
  ~DetectNetworkConfigChangesSession() override;

  /** Registers with the watcher thread (starting it for the first session of the process). */
  status_t AttachedToServer() override;
  /** Both unregister (the second call finds nothing to do). */
  void AboutToDetachFromServer() override;
  void EndSession() override;

  /** Reads the wake-up bytes and handles the notices that came with them. The receiver and the
   *  byte limit are not used: the session reads its own socket. */
  int32 DoInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) override;

  /** The receiving end of a fresh loopback pair; null when none could be made (the session then
   *  never hears anything). */
  ConstSocketRef CreateDefaultSocket() override;

  /** The earlier of the session default's time and the pending report's. */
  uint64 GetPulseTime(const PulseTimes& times) override;
  /** Makes the pending report once its time has come. */
  void Pulse(const PulseTimes& times) override;

  /** Nothing comes through a gateway. */
  void MessageReceivedFromGateway(const MessageRef& msg, void* userData) override;

  /** This session is a target too; its own handlers do nothing (a subclass may react). */
  void NetworkInterfacesChanged(const Hashtable<String, Void>& interfaceNames) override;
  void ComputerIsAboutToSleep() override;
  void ComputerJustWokeUp() override;

  bool IsForwardingToServer() const { return mForwardToServer; }

 private:
  enum TargetEvent { EVENT_INTERFACES_CHANGED, EVENT_ABOUT_TO_SLEEP, EVENT_JUST_WOKE_UP };
  void CallAllTargets(TargetEvent event, const Hashtable<String, Void>* names);
  void HandleInterfaceNotice(const Message& notice);

  NetworkConfigNoticeInbox mInbox;       // notice lock, notice queue, notify and session sockets
  uint64 mReportTime;                    // run-time clock; kNever: no report pending
  Hashtable<String, Void> mPendingNames;  // each changed interface once, since the last report
  bool mChangeAllPending;                // a notice without names came since the last report
  const bool mForwardToServer;
};

}  // namespace zorbel

#endif
