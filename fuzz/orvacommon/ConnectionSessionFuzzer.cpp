// Fuzzes the connection session above the framing: the Messages that a system's two TCP sessions
// decode (control points, automation data, keep-alive answers, anything else) on their way through
// the session and the connection manager into the owner's hand-over queues, and from there, at
// each dispatch of the owner thread, into the two gateway stacks with their subscribers. Whatever
// arrives must be used or refused; nothing may crash, read or write out of bounds, leak, or change
// what the owner believes about the connection: only the sessions themselves report that they are
// connected ('cccc') or lost ('cccd'), never a Message that the system sent.
//
// The module, its stacks and their subscribers are made once for the run, so that an input costs
// what its Messages cost: each input connects both sessions, feeds them, and ends with both
// connections lost, as a reconnect does. The host's interfaces are a fixed list of one.
//
// Input: Messages, each as one byte naming the session (bit 0: the automation session, else the
// control point session), a little-endian uint16 length and the flattened bytes; a length of 0
// ends a delivery, which the owner thread then dispatches.
#include <cstdint>

#include "../FuzzSupport.h"
#include "automation/IAutomationSubscriber.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "glue/ConnectionProtocol.h"
#include "glue/CoreConnectionImplementation.h"
#include "glue/CoreConnectionManagerSession.h"
#include "glue/CoreConnectionModule.h"
#include "glue/SystemPulseTimer.h"
#include "message/Message.h"
#include "net/NetworkInterfaceInfo.h"
#include "net/NetworkInterfaceSource.h"
#include "reflector/ReflectServer.h"
#include "support/ByteOrder.h"
#include "system/ICallbackMechanism.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const zorbel::IPAddress kSystem(0x1, 0xFE80000000000000ull, 7);  // fe80::1 on interface 7

/** The owner thread is the fuzzer's: it dispatches when the input says so. */
class ManualMechanism : public zorbel::ICallbackMechanism {
 protected:
  void SignalDispatchThread() override {}
};

/** Its sessions stay outside the server: the fuzzer hands them their decoded Messages itself. */
class HandFedManager : public CoreConnectionManagerSession {
 public:
  using CoreConnectionManagerSession::CoreConnectionManagerSession;

 protected:
  status_t AddConnectionSession(const CoreConnectionSessionRef&) override { return zorbel::kOK; }
};

/** The host's one interface: the system's (index 7), wired. The connection looks the interface of
 *  its system up at every change of its state; a fuzz run must not read the host's own lists
 *  (system calls per input, and results that differ from host to host). */
class SystemInterface : public zorbel::INetworkInterfaceSource {
 public:
  zorbel::status_t ListAdapters(zorbel::Queue<zorbel::NetworkAdapterRecord>& out) override {
    zorbel::NetworkAdapterRecord r;
    r.name = "eth0";
    r.ipv6InterfaceIndex = kSystem.GetInterfaceIndex();
    r.operationalUp = true;
    r.type = zorbel::NETWORK_INTERFACE_TYPE_ETHERNET;
    zorbel::NetworkAdapterAddress a;
    a.address = zorbel::IPAddress(0x2, 0xFE80000000000000ull, kSystem.GetInterfaceIndex());
    (void)r.addresses.AddTail(a);
    return out.AddTail(r);
  }
};

/** Holds the process's pulse timer for the whole run, resting: each input's connection joins and
 *  leaves it without starting and ending its thread. */
class ResidentPulseTarget : public ISystemPulseTarget {
 public:
  bool SystemPulseBeat() override { return false; }
};

/** What a session reports once its connection stands. */
MessageRef Connected(zorbel::uint16 port) {
  MessageRef m = zorbel::GetMessageFromPool(kConnectedCode);
  zorbel::uint8 flat[zorbel::IPAddressAndPort::kFlattenedSize];
  zorbel::IPAddressAndPort(kSystem, port).Flatten(flat);
  Check((m() != nullptr) &&
            m()->AddData(kConnectedDestinationField, zorbel::IPAddressAndPort::kTypeCode, flat, sizeof(flat)).IsOK(),
        "the connected notice is made");
  return m;
}

class ValueSubscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue& value) override {
    mSeen += value.GetType();
  }

 private:
  uint32 mSeen = 0;
};

class AutomationSubscriber : public IAutomationSubscriber {
 public:
  void AutomationEntryUpdated(const zorbel::String& path, const MessageRef&) override { mSeen += path.Length(); }

 private:
  uint32 mSeen = 0;
};

/** What every input meets: the connection module with its two gateway stacks and their
 *  subscribers, made once for the process. Each input connects both sessions, feeds them, and ends
 *  with both connections lost, as a reconnect does: that brings the stacks back to where the next
 *  input starts. */
struct Connection {
  Connection() : module(&mechanism, CoreConnectionTarget(kSystem, 0)) {
    values.ChangeGateway(module.GetMixerGateway(), true);
    automation.ChangeAutomationGateway(module.GetAutomationGateway());
    ListAddressSet subscribed;
    for (uint16 i = 0; i < 4; i++) {
      (void)subscribed.GetAddressList().AddTail(ControlPointAddress(CPK_Input, CPK_Level, i));
      (void)subscribed.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_Position, i));
    }
    (void)module.GetMixerGateway()->AddMixerSubscription(subscribed, &values);
    (void)module.GetAutomationGateway()->AddAutomationSubscription("default/maps/*", zorbel::ConstQueryFilterRef(),
                                                                   &automation, false);
  }
  ~Connection() {
    values.ChangeGateway(nullptr, false);
    automation.ChangeAutomationGateway(nullptr);
  }

  ManualMechanism mechanism;
  CoreConnectionModule module;
  ValueSubscriber values;
  AutomationSubscriber automation;
};

Connection* gConnection = nullptr;  // made in LLVMFuzzerInitialize, kept to the end of the run

/** Drops what the stacks sent towards the system: no connection thread takes it here. */
void DropOutgoing(CoreConnectionImplementation& implementation) {
  MessageRef msg;
  while (implementation.TakeNextMessageFromOwner(msg) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  fuzzsupport::SetUpSystem();
  static SystemInterface sInterface;
  zorbel::SetNetworkInterfaceSource(&sInterface);
  static ResidentPulseTarget sPulseTarget;
  Check(SystemPulseTimer::GetInstance().AddTarget(&sPulseTarget).IsOK(), "the pulse timer runs");
  gConnection = &fuzzsupport::MakeForTheRun<Connection>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ManualMechanism& mechanism = gConnection->mechanism;
  CoreConnectionImplementation& implementation = gConnection->module.GetImplementation();
  Check(!implementation.GetControlPointDestination().IsValid() && !implementation.GetAutomationDestination().IsValid(),
        "every input starts disconnected");

  zorbel::ReflectServer server;
  HandFedManager manager("", CoreConnectionTarget(kSystem, 0), &implementation);
  Check(server.AddNewSession(zorbel::AbstractReflectSessionRef(&manager, false)).IsOK(), "the manager is added");
  CoreConnectionSession* const sessions[2] = {manager.GetControlPointSession()(), manager.GetAutomationSession()()};
  Check((sessions[0] != nullptr) && (sessions[1] != nullptr), "the manager makes both sessions");

  // Both sessions report their connections as they do when they reach the system.
  for (CoreConnectionSession* s : sessions)
    manager.ReceiveMessageFromSession(*s, Connected(s->GetConnectPort()), nullptr);
  mechanism.DispatchCallbacks();
  const CoreConnectionTarget controlPoints = implementation.GetControlPointDestination();
  const CoreConnectionTarget automationData = implementation.GetAutomationDestination();
  Check(controlPoints.IsValid() && automationData.IsValid(), "both sessions are connected");

  const uint32 n = uint32(size);
  uint32 offset = 0;
  while (n - offset >= 3) {
    CoreConnectionSession* const session = sessions[data[offset] & 1];
    const uint16 length = zorbel::ReadLittleEndian16(data + offset + 1);
    offset += 3;
    if (length == 0) {
      mechanism.DispatchCallbacks();
      Check((implementation.GetControlPointDestination() == controlPoints) &&
                (implementation.GetAutomationDestination() == automationData),
            "only the sessions change what the owner knows of the connection");
      continue;
    }
    const uint32 take = (length < n - offset) ? length : n - offset;
    MessageRef m = zorbel::GetMessageFromPool(data + offset, take);
    offset += take;
    if (m()) session->MessageReceivedFromGateway(m, nullptr);
  }
  mechanism.DispatchCallbacks();
  Check((implementation.GetControlPointDestination() == controlPoints) &&
            (implementation.GetAutomationDestination() == automationData),
        "only the sessions change what the owner knows of the connection");

  // Both connections are lost, as the sessions report it.
  const MessageRef lost = zorbel::GetMessageFromPool(kDisconnectedCode);
  for (CoreConnectionSession* s : sessions) manager.ReceiveMessageFromSession(*s, lost, nullptr);
  mechanism.DispatchCallbacks();
  DropOutgoing(implementation);
  server.Cleanup();
  fuzzsupport::KeptToTheEnd<Connection>();
  return 0;
}
