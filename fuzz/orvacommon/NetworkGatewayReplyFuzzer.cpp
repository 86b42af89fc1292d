// Fuzzes what a Zonegram system's control point session delivers to the control point value stack
// (the network gateway, the hub and its callback records): value reports 'qnr1', request replies
// 'qnr2' and event reports 'qnr5', and anything else, in deliveries of any length, against
// subscribers of every kind of record (fading, derived, zone map, clock, polling, wrapper and plain
// ones), pending requests, event patterns and a subscriber that changes its subscriptions and asks
// again from inside its callbacks. Whatever arrives must be used or refused with a status; it must
// never crash, reach a subscriber at an address it did not subscribe, read or write out of bounds,
// or leak.
//
// The stack and the steady subscriber are made once for the run, so that an input costs what its
// Messages cost: each input connects the stack (unless it says not to), asks the steady
// subscriber's request again, brings a restless subscriber of its own, and ends disconnected, which
// brings the stack back to where the next input starts.
//
// Input: byte 0: bit 0 leaves the stack disconnected, bit 1 registers the restless subscriber for
// batch endings. Then Messages, each as a little-endian uint16 length and its flattened bytes; a
// length of 0 ends a delivery. In a Message's string field "k", "@1" and "@2" stand for the
// identities of the two subscribers in request keys and "@T" for the hub's own time-base key, so
// that the seeds can answer the pending requests.
#include <cstdint>
#include <set>
#include <string>

#include "../FuzzSupport.h"
#include "DiscardingTransmitter.h"
#include "automation/CompleteAutomationUpdateGateway.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "message/Message.h"
#include "util/CoreUtilityFunctions.h"

using namespace orvacommon;
using fuzzsupport::Check;
using fuzzsupport::DiscardingTransmitter;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

typedef ControlPointAddress A;

/** One address of each kind of record the hub makes, and some the system serves as they are. */
const A kAddresses[] = {
    A(CPK_Input, CPK_Level, 0),
    A(CPK_Input, CPK_Level, 3),
    A(CPK_Input, CPK_Pan, 3),
    A(CPK_Input, CPK_Mute, 1),
    A(CPK_Input, CPK_Name, 3),
    A(CPK_Output, CPK_Level, 2),
    A(CPK_MatrixRow, CPK_Output, CPK_Level, 3, 4),
    A(CPK_MatrixRow, CPK_Position, 3),
    A(CPK_MatrixRow, CPK_Position, CPK_X, 3),
    A(CPK_MatrixRow, CPK_PolarPosition, 3),
    A(CPK_MatrixRow, CPK_Trajectory, CPK_Position, 3),
    A(CPK_MatrixRow, CPK_Trajectory, CPK_Moving, 3),
    A(CPK_MatrixRow, CPK_Trajectory, CPK_Active, CPK_Level, 3),
    A(CPK_MatrixRow, CPK_Trajectory, CPK_Offset, CPK_X, 1),
    A(CPK_MatrixRow, CPK_Active, CPK_Triset, CPK_Name, CPK_A, 3),
    A(CPK_MatrixRow, CPK_ZoneGram, CPK_Name, CPK_B, 3),
    A(CPK_ZoneGram, CPK_Name, 4),
    A(CPK_ZoneGram, CPK_Status, 2),
    A(CPK_Input, CPK_Effective, CPK_Level, 3),
    A(CPK_Input, CPK_Effective, CPK_Solo, 3),
    A(CPK_Input, CPK_Effective, CPK_Delay, 3),
    A(CPK_ASCII, CPK_Input, CPK_Level, 3),
    A(CPK_Normalized, CPK_Input, CPK_Level, 3),
    A(CPK_Info, CPK_Input, CPK_Level, 3),
    A(CPK_System, CPK_TimeBase),
    A(CPK_System, CPK_TimeBase, CPK_Deviance),
    A(CPK_System, CPK_TimeCode, CPK_Count),
    A(CPK_System, CPK_Meter, CPK_Fault),
    A(CPK_System, CPK_Meter, CPK_Geometry),
    A(CPK_System, CPK_Pulse),
    A(CPK_CueListPlayer, CPK_Active, CPK_Duration, 0),
    A(CPK_Input, CPK_Active, CPK_Channel, CPK_Set, 2),
    A(CPK_FreeReels, CPK_Dropout, CPK_Status, 5),
    A(CPK_Input, CPK_Fault, CPK_Fault, 9),  // in no table of facts
};
constexpr uint32 kNumAddresses = sizeof(kAddresses) / sizeof(kAddresses[0]);

ListAddressSet AddressList(uint32 first, uint32 count) {
  ListAddressSet list;
  for (uint32 i = first; (i < first + count) && (i < kNumAddresses); i++) (void)list.GetAddressList().AddTail(kAddresses[i]);
  return list;
}

/** Subscribes every address once and asks one request; hears only what it subscribed. */
class SteadySubscriber : public IControlPointValueSubscriber {
 public:
  void Start() {
    ChangeGateway(mHub, false);
    // Noted first: a value the hub holds already arrives inside the call.
    for (uint32 i = 0; i < kNumAddresses; i++) {
      mSubscribed.insert(kAddresses[i].ToString().GetChars());
      (void)GetGateway()->AddMixerSubscription(SingleAddressSet(kAddresses[i]), this);
    }
    (void)GetGateway()->AddEventSubscription("cue*", this);
  }
  void Ask() {
    uint32 flags = 0;
    const ConstControlPointAddressSetRef some(new ListAddressSet(AddressList(0, 8)));
    (void)GetGateway()->RequestControlPointValues("k1", some, flags, this);
  }
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override {
    Check(mSubscribed.count(address.ToString().GetChars()) > 0, "a value reaches only a subscribed address");
    mSeen += value.ToString(false).Length();
  }
  void RequestedControlPointValuesReceived(const String& key, const ConstControlPointAddressSetRef& addresses,
                                           const ConstControlPointValueSetRef& values) override {
    mSeen += key.Length() + (addresses() ? addresses()->GetSize() : 0) + (values() ? 1 : 0);
  }
  void EventReceived(const String& name) override { mSeen += name.Length(); }

  IControlPointValueUpdateGateway* mHub = nullptr;

 private:
  std::set<std::string> mSubscribed;
  uint32 mSeen = 0;
};

/** Changes its subscriptions and asks again from inside its callbacks. */
class RestlessSubscriber : public IControlPointValueSubscriber {
 public:
  void Start(IControlPointValueUpdateGateway* hub, bool batchEndings) {
    ChangeGateway(hub, batchEndings);
    (void)GetGateway()->AddMixerSubscription(AddressList(0, kNumAddresses), this);
    (void)GetGateway()->AddEventSubscription("*", this);
    Ask();
  }
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue&) override {
    const SingleAddressSet one(kAddresses[(mCalls++ + address.GetToken(0)) % kNumAddresses]);
    if ((mCalls % 3) == 0)
      (void)GetGateway()->RemoveMixerSubscription(one, this);
    else
      (void)GetGateway()->AddMixerSubscription(one, this);
  }
  void RequestedControlPointValuesReceived(const String&, const ConstControlPointAddressSetRef&,
                                           const ConstControlPointValueSetRef&) override {
    if (mCalls++ < 4) Ask();  // the same key again, from inside its reply
  }
  void MixerUpdateBatchEnding() override {
    if ((mCalls++ % 5) == 0) (void)GetGateway()->RemoveAllMixerSubscriptions(this);
  }
  void EventReceived(const String&) override { mCalls++; }

 private:
  void Ask() {
    uint32 flags = 0;
    const ConstControlPointAddressSetRef some(new ListAddressSet(AddressList(4, 12)));
    (void)GetGateway()->RequestControlPointValues("k2", some, flags, this);
  }
  uint32 mCalls = 0;
};

/** The identity letters under which a subscriber's requests travel ("<16 letters>:<key>"). */
std::string LetterKey(const IControlPointValueSubscriber* subscriber) {
  const std::string upstream = BasicControlPointValueUpdateGateway::GetUpstreamRequestKey(subscriber, "").GetChars();
  return upstream.substr(0, upstream.find(':'));
}

std::string Substituted(std::string text, const std::string (&names)[3], const std::string (&values)[3]) {
  for (int n = 0; n < 3; n++)
    for (size_t at = text.find(names[n]); at != std::string::npos; at = text.find(names[n], at + values[n].size()))
      text.replace(at, names[n].size(), values[n]);
  return text;
}

/** What every input meets: the two stacks and the steady subscriber, made once for the process. */
struct Stacks {
  Stacks() : automation(nullptr, false, true, &transmitter, 1), values(nullptr, &automation, &transmitter, 0, 200) {
    steady.mHub = &values;
    steady.Start();
  }
  ~Stacks() {
    steady.ChangeGateway(nullptr, false);
    values.Detach();
    automation.Detach();
  }
  DiscardingTransmitter transmitter;
  CompleteAutomationUpdateGateway automation;
  CompleteControlPointValueUpdateGateway values;
  SteadySubscriber steady;
};

Stacks* gStacks = nullptr;  // made in LLVMFuzzerInitialize, kept to the end of the run

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  gStacks = &fuzzsupport::MakeForTheRun<Stacks>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool disconnected = (data[0] & 1) != 0, batchEndings = (data[0] & 2) != 0;

  CompleteAutomationUpdateGateway& automation = gStacks->automation;
  CompleteControlPointValueUpdateGateway& stack = gStacks->values;
  SteadySubscriber& steady = gStacks->steady;
  if (!disconnected) {
    automation.ServerConnected();
    stack.ServerConnected();
  }
  RestlessSubscriber restless;
  steady.Ask();
  restless.Start(&stack, batchEndings);

  const std::string names[3] = {"@1", "@2", "@T"};
  const std::string values[3] = {LetterKey(&steady), LetterKey(&restless),
                                 BasicControlPointValueUpdateGateway::GetTimeBaseRequestKey().GetChars()};
  size_t offset = 1;
  bool inDelivery = false;
  while (offset + 2 <= size) {
    const uint16 length = uint16(data[offset] | (data[offset + 1] << 8));
    offset += 2;
    if (!inDelivery) {
      if (stack.HasDataToSend()) stack.GenerateData();
      stack.BeginMessageBatch();
      inDelivery = true;
    }
    if ((length == 0) || (length > size - offset)) {
      stack.EndMessageBatch();
      inDelivery = false;
      if (length > size - offset) break;
      continue;
    }
    MessageRef m = zorbel::GetMessageFromPool(data + offset, length);
    offset += length;
    if (m() == nullptr) continue;
    const String* key = nullptr;
    if (m()->FindString("k", 0, key).IsOK())
      (void)m()->ReplaceString(false, "k", 0, Substituted(key->GetChars(), names, values).c_str());
    (void)stack.MessageReceived(m);
  }
  if (inDelivery) stack.EndMessageBatch();
  stack.ServerDisconnected();
  automation.ServerDisconnected();
  restless.ChangeGateway(nullptr, false);
  fuzzsupport::KeptToTheEnd<Stacks>();
  return 0;
}
