// orvacommon::CoreConnectionManagerSession: the hub of the connection thread's event loop. It is
// added with the thread's wake-up socket (read through a zorbel::SignalMessageIOGateway) and
//   - creates the two TCP sessions when it attaches, the control point session first;
//   - drains the owner-to-thread queue at every wake-up: a 'ccce' goes as the Message in its "_w"
//     to the automation session, anything else to the control point session, and a null Message
//     ends the event loop;
//   - hands what the TCP sessions receive (and their 'cccc' and 'cccd') to the owner's incoming
//     queue of that session;
//   - gives each TCP session the owner's door to it (CoreConnectionImplementation's
//     DirectOutputDoor), so that the owner writes itself while the session has nothing to write,
//     and at every wake-up first queues what the owner's writes left and last opens the doors
//     again;
//   - asks the module for the system pulse (bit 8) at once when it attaches and then every 50 ms,
//     unless "disable_system_time_pulse" exists (then never). The beats after the first come from
//     the process's one SystemPulseTimer, so that the connection thread sleeps between them; the
//     timer calls SystemPulseBeat on its own thread, which only asks for the callback.
//
// Made on the connection thread's stack by CoreConnectionImplementation::InternalThreadEntry and
// attached by a non-counting reference. Lives on the connection thread only.
#ifndef ORVACOMMON_GLUE_CORECONNECTIONMANAGERSESSION_H
#define ORVACOMMON_GLUE_CORECONNECTIONMANAGERSESSION_H

#include "glue/CoreConnectionSession.h"
#include "glue/CoreConnectionTarget.h"
#include "glue/SystemPulseTimer.h"
#include "reflector/AbstractReflectSession.h"

namespace orvacommon {

class CoreConnectionImplementation;

class CoreConnectionManagerSession : public zorbel::AbstractReflectSession, private ISystemPulseTarget {
 public:
  /** Pulses from attaching on (never with the marker). */
  CoreConnectionManagerSession(const zorbel::String& systemName, const CoreConnectionTarget& target,
                               CoreConnectionImplementation* implementation);
  ~CoreConnectionManagerSession() override;

  /** Asks for the first pulse and joins the pulse timer; creates and adds the control point
   *  session, then the automation session; the first error is returned. */
  zorbel::status_t AttachedToServer() override;
  /** Leaves the pulse timer; ends the automation session, then the control point session. */
  void AboutToDetachFromServer() override;
  /** From a TCP session: into that session's incoming queue of the owner. */
  void ReceiveMessageFromSession(zorbel::AbstractReflectSession& from, const zorbel::MessageRef& message,
                                 void* userData) override;
  /** Reads the thread's wake-up signal, its socket. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  /** A wake-up: drains the owner's queue. */
  void MessageReceivedFromGateway(const zorbel::MessageRef& message, void* userData) override;

  /** Whether Messages the owner handed over wait to be drained (false without an implementation). */
  bool IsMessageFromOwnerWaiting() const;

  /** A session's lookup of the system by name ended without an answer: the first one of the
   *  manager is logged at warning level with the name (escaped as log lines escape text), so that
   *  a system that never answers its name is seen, once, however often the sessions try again. */
  void LookupUnanswered();

  const CoreConnectionSessionRef& GetControlPointSession() const { return mControlPointSession; }
  const CoreConnectionSessionRef& GetAutomationSession() const { return mAutomationSession; }

 protected:
  /** A new TCP session of the base port. The one place where a session is made: a subclass may
   *  make sessions that resolve their target otherwise. */
  virtual CoreConnectionSessionRef CreateConnectionSession(zorbel::uint16 basePort);
  /** Adds the session: by address as a connect session to the target's address at the session's
   *  port (its own reconnect delay, no connect time limit); by name with no socket. */
  virtual zorbel::status_t AddConnectionSession(const CoreConnectionSessionRef& session);

 private:
  zorbel::status_t StartSession(zorbel::uint16 basePort, CoreConnectionSessionRef& into);
  /** A beat of the pulse timer, on its thread: the pulse is asked for only while it is held. */
  bool SystemPulseBeat() override;

  const zorbel::String mSystemName;
  const CoreConnectionTarget mTarget;
  CoreConnectionImplementation* const mImplementation;
  CoreConnectionSessionRef mAutomationSession;
  CoreConnectionSessionRef mControlPointSession;
  const bool mPulsing;      // false with the marker: no pulse at all
  bool mPulseTimerJoined;  // the timer beats this session
  bool mLookupUnansweredReported;
};

}  // namespace orvacommon

#endif
