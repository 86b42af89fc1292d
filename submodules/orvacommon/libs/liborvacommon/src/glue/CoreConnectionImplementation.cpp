#include "glue/CoreConnectionImplementation.h"

#include <new>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/UDPMulticastGatewayRegistry.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionManagerSession.h"
#include "glue/CoreConnectionMeteringSocketObject.h"
#include "glue/CoreConnectionModule.h"
#include "glue/SystemPulseTimer.h"
#include "net/NetworkInterfaceInfo.h"
#include "reflector/ReflectServer.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"
#include "system/ThreadName.h"

namespace orvacommon {

using zorbel::ConstSocketRef;
using zorbel::IPAddressAndPort;
using zorbel::MessageRef;
using zorbel::MutexGuard;
using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr char kThreadName[] = "zgl connection";
constexpr char kCouldNotSubscribeMeterGeometry[] =
    "CoreConnectionImplementation:  Couldn't subscribe to meter geometry! [%s]\n";
constexpr char kNoDestinationField[] = "CONNECTION_COMMAND_CONNECTED:  No CCS_NAME_DEST field found!\n";
constexpr char kCouldNotAddManagerSession[] = "CoreConnectionServer:  Couldn't add CoreConnectionManagerSession! [%s]\n";

/** The stacks' construction values: the automation stack's command set (the cue-project set) and
 *  confirmation ping, and each stack's transmit flag; the most addresses per value request. */
constexpr bool kAutomationServerCommandSet = false;
constexpr bool kAutomationConfirmationPing = true;
constexpr uint32 kControlPointTransmitFlag = 0;
constexpr uint32 kAutomationTransmitFlag = 1;
constexpr uint32 kMaxAddressesPerRequest = 200;

const ControlPointAddress& MeterGeometryAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Meter, CPK_Geometry);
  return sAddress;
}
const ControlPointAddress& MeterFaultAddress() {
  static const ControlPointAddress sAddress(CPK_System, CPK_Meter, CPK_Fault);
  return sAddress;
}

/** The same address, interface index and whole port word. */
bool SameDestination(const CoreConnectionTarget& a, const CoreConnectionTarget& b) { return a == b; }

}  // namespace

CoreConnectionImplementation::CoreConnectionImplementation(CoreConnectionModule* module)
    : zorbel::Thread(module->GetCallbackMechanism(), true),
      mModule(module),
      mAutomation(nullptr, kAutomationServerCommandSet, kAutomationConfirmationPing, this, kAutomationTransmitFlag),
      mControlPoints(nullptr, &mAutomation, this, kControlPointTransmitFlag, kMaxAddressesPerRequest),
      mMeterFault(false),
      mWiFiFallback(!IsWiFiFallbackToTCPDisabled()),
      mMeteringFace(*this) {
  mControlPoints.SetUDPGatewayRegistry(&UDPMulticastGatewayRegistry::Get());
  // A resting pulse timer beats again as soon as a record holds the pulse.
  mControlPoints.SetSystemPulseHeldCallback([](void*) { SystemPulseTimer::GetInstance().PulseWanted(); }, nullptr);
  mAutomationFace.ChangeAutomationGateway(&mAutomation);
  mMeteringFace.ChangeGateway(&mControlPoints, false);

  const ListAddressSet meteringPoints(MeterGeometryAddress(), MeterFaultAddress());
  const status_t subscribed = mControlPoints.AddMixerSubscription(meteringPoints, &mMeteringFace);
  if (subscribed.IsError()) ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotSubscribeMeterGeometry, subscribed.GetText());
}

CoreConnectionImplementation::~CoreConnectionImplementation() {
  ShutdownAndResetDestinations();
  // The bit-4 dispatch that would take the stacks off the multicast path never comes now: leave
  // it here, while the socket provider (this object) still exists.
  mControlPoints.SetMeterGeometry(MeterGeometry(), false, this);
  mAutomation.Detach();
  mControlPoints.Detach();
  // Then the queues and the geometry, the control point stack, the automation stack, and last
  // the thread base, which leaves the callback mechanism with any bits still pending.
}

// ======== Owner thread

void CoreConnectionImplementation::ShutdownAndResetDestinations() {
  ShutdownInternalThread(true);
  SetConnectedDestination(CoreConnectionTarget(), mAutomationDestination, mAutomation);
  SetConnectedDestination(CoreConnectionTarget(), mControlPointDestination, mControlPoints);
}

void CoreConnectionImplementation::DispatchCallbacks(uint32 eventBits) {
  if ((eventBits & kEventDataToSend) && mControlPoints.HasDataToSend()) mControlPoints.GenerateData();

  if (eventBits & kEventIncomingMessages) {
    {
      MutexGuard guard(mHandOverLock);
      mControlPointIncoming.SwapContents(mControlPointDispatch);
      mAutomationIncoming.SwapContents(mAutomationDispatch);
    }
    DispatchIncomingMessages(mControlPointDispatch, mControlPoints, mControlPointDestination);
    DispatchIncomingMessages(mAutomationDispatch, mAutomation, mAutomationDestination);
  }

  if (eventBits & kEventSystemPulse) AdvanceSystemPulse();
  if (eventBits & kEventStateChanged) UpdateConnectionState();
}

void CoreConnectionImplementation::DispatchIncomingMessages(MessageQueue& queue, INetworkReceiver& receiver,
                                                            CoreConnectionTarget& destination) {
  if (queue.IsEmpty()) return;
  receiver.BeginMessageBatch();
  MessageRef msg;
  while (queue.RemoveHead(msg).IsOK()) {
    if (msg() == nullptr) continue;
    switch (msg()->What()) {
      case kConnectedCode:
        HandleConnected(*msg(), receiver, destination);
        break;
      case kDisconnectedCode:
        if (!destination.IsReset()) {
          if (destination.IsValid()) receiver.ServerDisconnected();
          destination = CoreConnectionTarget();
          RequestCallback(kEventStateChanged, 0);
        }
        break;
      default:
        (void)receiver.MessageReceived(msg);
        break;
    }
  }
  receiver.EndMessageBatch();
}

void CoreConnectionImplementation::HandleConnected(const zorbel::Message& connected, INetworkReceiver& receiver,
                                                   CoreConnectionTarget& destination) {
  const void* data = nullptr;
  uint32 numBytes = 0;
  IPAddressAndPort reached;
  if (connected.FindData(kConnectedDestinationField, IPAddressAndPort::kTypeCode, &data, &numBytes).IsError() ||
      reached.Unflatten(static_cast<const zorbel::uint8*>(data), numBytes).IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, kNoDestinationField);
    return;
  }
  SetConnectedDestination(CoreConnectionTarget::FromConnectedPort(reached.GetIPAddress(), reached.GetPort()),
                          destination, receiver, reached.ToString());
}

void CoreConnectionImplementation::SetConnectedDestination(const CoreConnectionTarget& newDestination,
                                                           CoreConnectionTarget& stored, INetworkReceiver& receiver,
                                                           const zorbel::String& reachedText) {
  if (SameDestination(newDestination, stored)) return;
  if (stored.IsValid()) receiver.ServerDisconnected();
  stored = newDestination;
  if (stored.IsValid()) {
    // The session's own port, not the destination's port word (which holds the processor index).
    receiver.SetServerDescription(reachedText.HasChars() ? reachedText : stored.ToString());
    receiver.ServerConnected();
  }
  RequestCallback(kEventStateChanged, 0);
}

bool CoreConnectionImplementation::IsConnectedViaWiFi() const {
  const CoreConnectionTarget* destination = nullptr;
  if (mControlPointDestination.IsValid())
    destination = &mControlPointDestination;
  else if (mAutomationDestination.IsValid())
    destination = &mAutomationDestination;
  if ((destination == nullptr) || (destination->GetAddress().GetInterfaceIndex() == zorbel::kNoInterfaceIndex))
    return false;

  zorbel::Queue<zorbel::NetworkInterfaceInfo> interfaces;
  // Every kind of address (flag bits 0 to 6).
  zorbel::GNIIFlags everyKind;
  for (uint32 bit = zorbel::GNII_INCLUDE_IPV4; bit <= zorbel::GNII_LOOPBACK_IF_NOTHING_ELSE; bit++) everyKind.SetBit(bit);
  if (zorbel::GetNetworkInterfaceInfos(interfaces, everyKind).IsError()) return false;
  const uint32 index = destination->GetAddress().GetInterfaceIndex();
  for (uint32 i = 0; i < interfaces.GetNumItems(); i++) {
    if (interfaces[i].GetLocalAddress().GetInterfaceIndex() == index)
      return interfaces[i].GetType() == zorbel::NETWORK_INTERFACE_TYPE_WIFI;
  }
  return false;
}

void CoreConnectionImplementation::UpdateConnectionState() {
  const bool wireless = IsConnectedViaWiFi();
  const bool meterOverTCP = mMeterFault || (mWiFiFallback && wireless);
  if (!IsWiFiClockPrerollDisabled()) mControlPoints.SetClockWatcherEnabled(wireless);

  const bool bothConnected = mAutomationDestination.IsValid() && mControlPointDestination.IsValid();
  const MeterGeometry geometry = bothConnected ? mMeterGeometry : MeterGeometry();
  mControlPoints.SetMeterGeometry(geometry, meterOverTCP, this);
}

void CoreConnectionImplementation::MeteringPointsSubscriber::ControlPointValueUpdated(const ControlPointAddress& address,
                                                                                       const ControlPointValue& value) {
  mOwner.MeteringPointUpdated(address, value);
}

void CoreConnectionImplementation::MeteringPointUpdated(const ControlPointAddress& address,
                                                        const ControlPointValue& value) {
  if ((address.GetToken(0) != CPK_System) || (address.GetToken(1) != CPK_Meter)) return;

  if (address == MeterGeometryAddress()) {
    MeterGeometry reported;
    const MessageRef& archive = value.GetMessage();
    // A restore that fails part-way leaves what it read so far: such a geometry would route
    // metering to streams the system never described, so it counts as none.
    if (archive() && reported.SetFromArchive(*archive()).IsError()) reported = MeterGeometry();
    if (reported == mMeterGeometry) return;
    mMeterGeometry = reported;
    RequestCallback(kEventStateChanged, 0);
  } else if (address == MeterFaultAddress()) {
    mMeterFault = (value.GetType() == CPV_TYPE_BOOL) && value.GetBool();
    RequestCallback(kEventStateChanged, 0);
  }
}

// ======== INetworkTransmitter

status_t CoreConnectionImplementation::SendMessageToServer(const MessageRef& message, uint32 transmitFlag) {
  const auto handOver = [this](const MessageRef& m) { return SendMessageToInternalThread(m); };
  // A write the socket took only in part leaves its rest with the door: the thread fetches it.
  const auto wake = [this] { SignalInternalThread(); };
  if (transmitFlag == kControlPointTransmitFlag) {
    // The thread takes a 'ccce' for a wrapper, whichever stack it came from: its "_w" goes to the
    // automation session (after what went there before), and one without goes nowhere.
    if (message() && (message()->What() == kWrappedCommandCode)) return mAutomationDoor.HandOver(message, handOver);
    return mControlPointDoor.Write(message, handOver, wake);
  }

  return mAutomationDoor.Write(
      message,
      [this](const MessageRef& m) {
        MessageRef wrapper = zorbel::GetMessageFromPool(kWrappedCommandCode);
        if ((wrapper() == nullptr) || wrapper()->AddMessage(kWrappedCommandField, m).IsError())
          return zorbel::kOutOfMemory;
        return SendMessageToInternalThread(wrapper);
      },
      wake);
}

// ======== IMulticastUDPSocketProvider

status_t CoreConnectionImplementation::CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject,
                                                                      IUDPPacketReceiver* receiver,
                                                                      const MeterGeometry& geometry,
                                                                      zorbel::uint8 meterStream) {
  const ConstSocketRef socket = geometry.CreateUDPMulticastReceiveSocket(meterStream);
  if (socket() == nullptr) return zorbel::kIOError;
  CoreConnectionMeteringSocketObject* object = new (std::nothrow)
      CoreConnectionMeteringSocketObject(GetCallbackMechanism(), socket, geometry.GetSystemKey(), meterStream, receiver);
  if (object == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  retObject = ConstMulticastUDPSocketObjectRef(object);
  return zorbel::kOK;
}

// ======== Connection thread

status_t CoreConnectionImplementation::QueueIncomingMessage(bool fromAutomationSession, const MessageRef& message) {
  status_t appended;
  bool wereEmpty;
  {
    MutexGuard guard(mHandOverLock);
    wereEmpty = mAutomationIncoming.IsEmpty() && mControlPointIncoming.IsEmpty();
    appended = (fromAutomationSession ? mAutomationIncoming : mControlPointIncoming).AddTail(message);
  }
  if (appended.IsOK() && wereEmpty) mModule->RequestEventBits(kEventIncomingMessages);
  return appended;
}

uint32 CoreConnectionImplementation::GetNumQueuedIncomingMessages() const {
  MutexGuard guard(mHandOverLock);
  return mAutomationIncoming.GetNumItems() + mControlPointIncoming.GetNumItems();
}

bool CoreConnectionImplementation::IsSystemPulseHeld() const { return mControlPoints.IsSystemPulseHeld(); }

void CoreConnectionImplementation::AdvanceSystemPulse() {
  // Each pulse counts one; beats that the timer skipped while nobody held the pulse are counted
  // when it next comes, so the number reads as if every beat had been delivered.
  const zorbel::uint64 beat = SystemPulseTimer::GetBeatNumber();
  zorbel::uint64 beats = 1;
  if (mLastPulseBeat != 0 && beat > mLastPulseBeat + 1) beats = beat - mLastPulseBeat;
  mLastPulseBeat = beat;
  mControlPoints.AdvanceSystemPulse(zorbel::uint32(beats < UINT32_MAX ? beats : UINT32_MAX));
}

void CoreConnectionImplementation::RequestSystemPulse() { mModule->RequestEventBits(kEventSystemPulse); }

void CoreConnectionImplementation::InternalThreadEntry() {
  zorbel::SetCurrentThreadName(kThreadName);  // for debuggers, profilers and process listings
  // Destroyed in reverse order when the entry returns: the manager, then the server, which holds
  // only a non-counting reference to the manager.
  zorbel::ReflectServer server;
  CoreConnectionManagerSession manager(mModule->GetSystemName(), mModule->GetTarget(), this);
  const status_t added =
      server.AddNewSession(zorbel::AbstractReflectSessionRef(&manager, false), GetInternalThreadWakeupSocket());
  if (added.IsError()) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotAddManagerSession, added.GetText());
    server.Cleanup();
    return;
  }
  (void)server.ServerProcessLoop();
  server.Cleanup();
}

}  // namespace orvacommon
