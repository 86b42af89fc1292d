// orvacommon::CoreConnectionImplementation: everything behind one CoreConnectionModule. It is
//   - the connection thread: a zorbel::ReflectServer with the CoreConnectionManagerSession, which
//     keeps the two TCP sessions to the system (control points on 38002, automation on 38001, each
//     plus 100 per processor index);
//   - the owner of the two gateway stacks that the plug-in is lent: the automation stack and the
//     control point stack (built on the automation stack);
//   - the INetworkTransmitter of both stacks: a control point Message goes to the thread as it is,
//     an automation Message wrapped in a 'ccce' Message under "_w";
//   - the hand-over of what the sessions receive: one incoming queue per session, filled on the
//     connection thread under the hand-over lock and drained on the owner thread into its stack,
//     one update batch per stack and dispatch;
//   - a subscriber of its own control point stack for (System Meter Geometry) and (System Meter
//     Fault), and the IMulticastUDPSocketProvider of the metering sockets.
//
// Event bits (shared with the module, which forwards its own to DispatchCallbacks): 1 incoming
// Messages wait and 8 system pulse (both requested for the module by the connection thread), 2 the
// control point stack holds writes and 4 connection state or metering set-up changed (both
// requested for this object). Within one dispatch the order is 2, 1, 8, 4.
//
// A Message for the system goes to the thread, unless the session it is for holds nothing to
// write: then the owner writes it to that session's socket itself, through the session's door
// (zorbel::DirectOutputDoor), which saves the thread's wake-up before the send. The doors keep
// the order of everything each session writes.
//
// The connection thread never touches a gateway: every gateway call runs on the owner thread, in
// construction, Start/Stop, DispatchCallbacks and destruction. The connection thread uses only the
// incoming queues (under the lock), the thread's owner-to-thread queue, the doors and the module's
// name and target (read while the thread starts).
#ifndef ORVACOMMON_GLUE_CORECONNECTIONIMPLEMENTATION_H
#define ORVACOMMON_GLUE_CORECONNECTIONIMPLEMENTATION_H

#include "automation/CompleteAutomationUpdateGateway.h"
#include "automation/IAutomationSubscriber.h"
#include "controlpoints/MeterGeometry.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "glue/CoreConnectionTarget.h"
#include "glue/INetworkTransmitter.h"
#include "iogateway/DirectOutputDoor.h"
#include "mcast/IMulticastUDPSocketProvider.h"
#include "system/Mutex.h"
#include "system/Thread.h"
#include "util/Queue.h"

namespace orvacommon {

class CoreConnectionModule;

class CoreConnectionImplementation : private zorbel::Thread,
                                     private INetworkTransmitter,
                                     private IMulticastUDPSocketProvider {
 public:
  /** Event bits; see the class comment. */
  enum : zorbel::uint32 {
    kEventIncomingMessages = 1,
    kEventDataToSend = 2,
    kEventStateChanged = 4,
    kEventSystemPulse = 8,
  };

  /** For module (which must outlive this object), bound to its callback mechanism; builds both
   *  stacks, registers its subscriber faces and subscribes the metering control points. The
   *  thread is not started. */
  explicit CoreConnectionImplementation(CoreConnectionModule* module);
  /** Stops the thread and resets the destinations (the stacks that were connected hear of it),
   *  detaches both stacks, then lets everything go. */
  ~CoreConnectionImplementation() override;

  // ======== Owner thread

  /** Starts the connection thread: the thread's status. */
  zorbel::status_t StartConnectionThread() { return StartInternalThread(); }
  /** Ends the connection thread, waits for it, then resets the automation destination and then
   *  the control point destination (each connected stack hears NetworkDisconnected, outside any
   *  batch) and asks for bit 4. */
  void ShutdownAndResetDestinations();
  bool IsConnectionThreadRunning() const { return IsInternalThreadRunning(); }

  /** Handles the bits in the order 2, 1, 8, 4. */
  void DispatchCallbacks(zorbel::uint32 eventBits) override;

  CompleteAutomationUpdateGateway& GetAutomationStack() { return mAutomation; }
  CompleteControlPointValueUpdateGateway& GetControlPointStack() { return mControlPoints; }
  INetworkTransmitter* GetTransmitter() { return this; }
  IMulticastUDPSocketProvider* GetSocketProvider() { return this; }
  CoreConnectionModule* GetModule() const { return mModule; }

  /** Where each session is connected (the reset target while it is not). */
  const CoreConnectionTarget& GetAutomationDestination() const { return mAutomationDestination; }
  const CoreConnectionTarget& GetControlPointDestination() const { return mControlPointDestination; }
  /** The metering state as last reported by the system. */
  const MeterGeometry& GetReportedMeterGeometry() const { return mMeterGeometry; }
  bool IsMeterFaultReported() const { return mMeterFault; }
  bool IsWiFiFallbackEnabled() const { return mWiFiFallback; }
  /** Whether the destination in use runs over a wireless interface. */
  bool IsConnectedViaWiFi() const;

  // ======== Connection thread

  /** Appends a Message a session received (or made) to that session's incoming queue and, when
   *  both queues were empty, asks the module for bit 1. The queue's status. */
  zorbel::status_t QueueIncomingMessage(bool fromAutomationSession, const zorbel::MessageRef& message);
  /** The next Message the owner sent to the thread, without waiting: the number still queued
   *  behind it, negative when there was none. */
  zorbel::int32 TakeNextMessageFromOwner(zorbel::MessageRef& retMsg) { return WaitForNextMessageFromOwner(retMsg, 0); }
  /** Messages waiting in both incoming queues (any thread; for diagnostics). */
  zorbel::uint32 GetNumQueuedIncomingMessages() const;
  /** Asks the module for bit 8. */
  void RequestSystemPulse();
  /** True while a record of the value gateway holds (System Pulse). Any thread. */
  bool IsSystemPulseHeld() const;
  /** The owner's door to the automation session or to the control point session. */
  zorbel::DirectOutputDoor* GetDirectOutputDoor(bool automation) {
    return automation ? &mAutomationDoor : &mControlPointDoor;
  }
  /** Whether Messages the owner sent wait in the thread's queue. Any thread. */
  bool IsMessageFromOwnerWaiting() { return HasMessagesFromOwner(); }

 protected:
  /** The connection thread's body: the event loop with the manager session until the owner's
   *  null Message. */
  void InternalThreadEntry() override;

 private:
  // The subscriber face for the two metering control points.
  class MeteringPointsSubscriber : public IControlPointValueSubscriber {
   public:
    explicit MeteringPointsSubscriber(CoreConnectionImplementation& owner) : mOwner(owner) {}
    zorbel::status_t ServerMessageReceived(const zorbel::MessageRef&) override { return zorbel::kUnimplemented; }
    void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

   private:
    CoreConnectionImplementation& mOwner;
  };

  // The automation face: registered for the automation stack's notices, none of which it needs.
  class AutomationFace : public IAutomationSubscriber {
   public:
    zorbel::status_t ServerMessageReceived(const zorbel::MessageRef&) override { return zorbel::kUnimplemented; }
  };

  typedef zorbel::Queue<zorbel::MessageRef> MessageQueue;

  // ---- INetworkTransmitter
  void UndoGroupBegun(zorbel::uint32) override {}
  zorbel::status_t SendMessageToServer(const zorbel::MessageRef& message, zorbel::uint32 transmitFlag) override;
  void UndoGroupEnded(zorbel::uint32) override {}
  bool IsReadyToSend(zorbel::uint32) override { return true; }
  void SetPendingUndoTitle(const zorbel::String&) override {}
  void RequestDataGeneration(zorbel::uint32) override { RequestCallback(kEventDataToSend, 0); }
  zorbel::String GetRequestKeyText(zorbel::uint32, const IControlPointAddressSet*, const IControlPointValueSet*,
                                   const IControlPointValueSet*, const zorbel::String&) override {
    return zorbel::String();
  }

  // ---- IMulticastUDPSocketProvider
  zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject,
                                                  IUDPPacketReceiver* receiver, const MeterGeometry& geometry,
                                                  zorbel::uint8 meterStream) override;

  /** One stack's queue: one batch with its 'cccc', 'cccd' and other Messages, in order. */
  void DispatchIncomingMessages(MessageQueue& queue, INetworkReceiver& receiver, CoreConnectionTarget& destination);
  void HandleConnected(const zorbel::Message& connected, INetworkReceiver& receiver, CoreConnectionTarget& destination);
  /** reachedText names the address and port the session reached (what a warning about the
   *  server's values says); empty for a reset. */
  void SetConnectedDestination(const CoreConnectionTarget& newDestination, CoreConnectionTarget& stored,
                               INetworkReceiver& receiver, const zorbel::String& reachedText = zorbel::String());
  /** Bit 4: the clock watcher and the meter geometry follow the destinations and metering state. */
  void UpdateConnectionState();
  void MeteringPointUpdated(const ControlPointAddress& address, const ControlPointValue& value);
  /** Bit 8: the gateway's pulse number grows by the beats since the last pulse (at least one). */
  void AdvanceSystemPulse();

  CoreConnectionModule* const mModule;
  CompleteAutomationUpdateGateway mAutomation;
  CompleteControlPointValueUpdateGateway mControlPoints;
  CoreConnectionTarget mAutomationDestination;
  CoreConnectionTarget mControlPointDestination;
  bool mMeterFault;
  const bool mWiFiFallback;  // decided once per construction
  MeterGeometry mMeterGeometry;
  zorbel::Mutex mHandOverLock;  // guards the two incoming queues
  MessageQueue mAutomationIncoming;
  MessageQueue mAutomationDispatch;  // owner thread only
  MessageQueue mControlPointIncoming;
  MessageQueue mControlPointDispatch;  // owner thread only
  AutomationFace mAutomationFace;
  MeteringPointsSubscriber mMeteringFace;
  zorbel::uint64 mLastPulseBeat = 0;  // owner thread; the beat number of the last pulse, 0: none
  zorbel::DirectOutputDoor mControlPointDoor;  // the owner's way to write to each session itself
  zorbel::DirectOutputDoor mAutomationDoor;
};

}  // namespace orvacommon

#endif
