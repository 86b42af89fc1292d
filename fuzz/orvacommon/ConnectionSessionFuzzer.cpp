// Fuzzes the connection session above the framing: the Messages that a system's two TCP sessions
// decode (control points, automation data, keep-alive answers, anything else) on their way through
// the session and the connection manager into the owner's hand-over queues, and from there, at
// each dispatch of the owner thread, into the two gateway stacks with their subscribers. Whatever
// arrives must be used or refused; nothing may crash, read or write out of bounds, leak, or change
// what the owner believes about the connection: only the sessions themselves report that they are
// connected ('cccc') or lost ('cccd'), never a Message that the system sent.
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
#include "message/Message.h"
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  fuzzsupport::SetUpSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ManualMechanism mechanism;
  CoreConnectionModule module(&mechanism, CoreConnectionTarget(kSystem, 0));
  CoreConnectionImplementation& implementation = module.GetImplementation();
  ValueSubscriber values;
  AutomationSubscriber automation;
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

  server.Cleanup();
  values.ChangeGateway(nullptr, false);
  automation.ChangeAutomationGateway(nullptr);
  return 0;
}
