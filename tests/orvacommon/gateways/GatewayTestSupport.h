// Helpers of the gateway tests: a recording gateway (the hub's upstream, its UDP gateway, or a
// proxy's downstream: it records each call with its address list), a recording subscriber, a
// fake record factory with derived records that subscribe inputs, a hub that exposes its metering
// set-up, and a fake run-time clock.
#ifndef TESTS_ORVACOMMON_GATEWAYS_GATEWAYTESTSUPPORT_H
#define TESTS_ORVACOMMON_GATEWAYS_GATEWAYTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "controlpoints/gateways/ProxyControlPointValueUpdateGateway.h"
#include "controlpoints/records/CallbackRecord.h"
#include "controlpoints/records/CallbackRecordFactory.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "support/FakeRunTimeClock.h"
#include "system/TimeUtilityFunctions.h"

namespace gwtest {

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;
using orvacommon::IControlPointAddressSet;
using orvacommon::IControlPointValueSubscriber;
using zorbel::status_t;
using zorbel::uint32;

/** A level the system keeps and sends as it is (a channel's fader level can fade, and the plug-in
 *  computes it in a record of its own). */
inline ControlPointAddress Level(zorbel::uint16 i) { return ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Trim, i); }
/** Input meters are metered over multicast. */
inline ControlPointAddress Meter(zorbel::uint16 i) { return ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Meter, i); }

inline std::vector<ControlPointAddress> Walk(const IControlPointAddressSet& set) {
  std::vector<ControlPointAddress> out;
  orvacommon::ControlPointAddressSetIteratorRef it;
  if (set.GetIterator(it).IsError()) return out;
  while (const ControlPointAddress* a = it()->GetNext()) out.push_back(*a);
  return out;
}

/** At most max values: value sets that pair with an address walk may go on repeating. */
inline std::vector<ControlPointValue> WalkValues(const orvacommon::IControlPointValueSet& set, size_t max) {
  std::vector<ControlPointValue> out;
  orvacommon::ControlPointValueSetIteratorRef it;
  if (set.GetIterator(it).IsError()) return out;
  while (out.size() < max) {
    const ControlPointValue* v = it()->GetNext();
    if (v == nullptr) break;
    out.push_back(*v);
  }
  return out;
}

inline orvacommon::ListAddressSet List(const std::vector<ControlPointAddress>& addresses) {
  orvacommon::ListAddressSet set;
  for (const auto& a : addresses) EXPECT_EQ(set.GetAddressList().AddTail(a), zorbel::kOK);
  return set;
}

/** The values in a list that ends with them (no repetition past the last). */
inline orvacommon::ListValueSet Values(const std::vector<ControlPointValue>& values) {
  orvacommon::ListValueSet set;
  for (const auto& v : values) EXPECT_EQ(set.GetValueList().AddTail(v), zorbel::kOK);
  set.SetReportedSize(zorbel::int32(values.size()));
  return set;
}

inline std::vector<ControlPointAddress> Levels(zorbel::uint16 first, zorbel::uint16 count) {
  std::vector<ControlPointAddress> out;
  for (zorbel::uint16 i = 0; i < count; i++) out.push_back(Level(zorbel::uint16(first + i)));
  return out;
}

// ---------------------------------------------------------------------------------------------
/** What a RecordingSubscriber logs for a value of the address. */
inline std::string ValueLine(const ControlPointAddress& a) { return "value " + std::string(a.ToString().GetChars()); }

// ---------------------------------------------------------------------------------------------
enum class Op { kAdd, kRemove, kRemoveAll, kBeginGroup, kEndGroup, kRegister, kUnregister, kSetValues,
                kDeliver, kRemoveAllEvents, kBeginBatch, kEndBatch, kAdjust, kSendPair, kRequest,
                kDeliverRequested, kDeliverEvents, kUpstreamConnected, kUpstreamDisconnected, kCancel,
                kAddEvents, kRemoveEvents, kSendEvent };

struct Call {
  Op op;
  uint32 typeCode;                          // of the address set, 0 without one
  std::vector<ControlPointAddress> addresses;
  const void* subscriber;
  std::vector<ControlPointValue> values;    // of writes and adjustments
  uint32 flags = 0;                         // of writes
  std::vector<ControlPointAddress> second;  // the second set of an address-set pair
  std::string key;                          // of requests, cancels, and the pattern or name of events
};

/** A gateway that records its calls and answers success. Used by a counting reference or as a
 *  member lent through a non-counting one. */
class RecordingGateway : public orvacommon::ProxyControlPointValueUpdateGateway {
 public:
  RecordingGateway() : ProxyControlPointValueUpdateGateway(orvacommon::ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}

  status_t AddMixerSubscription(const IControlPointAddressSet& a, IControlPointValueSubscriber* s) override {
    Record(Op::kAdd, &a, s);
    return zorbel::kOK;
  }
  status_t RemoveMixerSubscription(const IControlPointAddressSet& a, IControlPointValueSubscriber* s) override {
    Record(Op::kRemove, &a, s);
    return zorbel::kOK;
  }
  status_t RemoveAllMixerSubscriptions(IControlPointValueSubscriber* s) override {
    Record(Op::kRemoveAll, nullptr, s);
    return zorbel::kOK;
  }
  status_t RemoveAllEventSubscriptions(IControlPointValueSubscriber* s) override {
    Record(Op::kRemoveAllEvents, nullptr, s);
    return zorbel::kOK;
  }
  status_t AddEventSubscription(const zorbel::String& pattern, IControlPointValueSubscriber* s) override {
    Record(Op::kAddEvents, nullptr, s, [&](Call& c) { c.key = pattern.GetChars(); });
    return eventAnswer;
  }
  status_t RemoveEventSubscription(const zorbel::String& pattern, IControlPointValueSubscriber* s) override {
    Record(Op::kRemoveEvents, nullptr, s, [&](Call& c) { c.key = pattern.GetChars(); });
    return eventAnswer;
  }
  status_t SendEvent(const zorbel::String& name) override {
    Record(Op::kSendEvent, nullptr, nullptr, [&](Call& c) { c.key = name.GetChars(); });
    return eventAnswer;
  }
  status_t CancelControlPointValuesRequest(const zorbel::String& key, IControlPointValueSubscriber* s) override {
    Record(Op::kCancel, nullptr, s, [&](Call& c) { c.key = key.GetChars(); });
    return zorbel::kOK;
  }
  zorbel::int64 GetSystemTimeBaseNanos() const override { return timeBaseNanos; }
  status_t SetControlPointValues(const IControlPointAddressSet& a, const orvacommon::IControlPointValueSet& v,
                                 IControlPointValueSubscriber* s, uint32& flags) override {
    Record(Op::kSetValues, &a, s, [&](Call& c) {
      c.values = WalkValues(v, c.addresses.size());
      c.flags = flags;
    });
    return answer;
  }
  status_t AdjustControlPointValues(const IControlPointAddressSet& a, const orvacommon::IControlPointValueSet& deltas,
                                    const orvacommon::IControlPointValueSet*, const orvacommon::IControlPointValueSet*,
                                    IControlPointValueSubscriber* s) override {
    Record(Op::kAdjust, &a, s, [&](Call& c) { c.values = WalkValues(deltas, c.addresses.size()); });
    return answer;
  }
  status_t SendAddressSetPair(const orvacommon::ConstControlPointAddressSetRef& first,
                              const orvacommon::ConstControlPointAddressSetRef& second) override {
    Record(Op::kSendPair, first(), nullptr, [&](Call& c) {
      if (second()) c.second = Walk(*second());
    });
    return answer;
  }
  status_t RequestControlPointValues(const zorbel::String& key, const orvacommon::ConstControlPointAddressSetRef& a,
                                     uint32& flags, IControlPointValueSubscriber* s) override {
    Record(Op::kRequest, a(), s, [&](Call& c) {
      c.key = key.GetChars();
      c.flags = flags;
    });
    return answer;
  }
  void DeliverControlPointValues(const orvacommon::ConstControlPointAddressSetRef& a,
                                 const orvacommon::ConstControlPointValueSetRef&) override {
    Record(Op::kDeliver, a(), nullptr);
  }
  void DeliverRequestedControlPointValues(const zorbel::String& key, const orvacommon::ConstControlPointAddressSetRef& a,
                                          const orvacommon::ConstControlPointValueSetRef&) override {
    Record(Op::kDeliverRequested, a(), nullptr, [&](Call& c) { c.key = key.GetChars(); });
  }
  void DeliverEvents(const zorbel::ConstMessageRef&) override { Record(Op::kDeliverEvents, nullptr, nullptr); }
  void NotifyUpstreamConnected() override { Record(Op::kUpstreamConnected, nullptr, nullptr); }
  void NotifyUpstreamDisconnected() override { Record(Op::kUpstreamDisconnected, nullptr, nullptr); }
  void BeginUndoGroup(const char*) override { Record(Op::kBeginGroup, nullptr, nullptr); }
  void EndUndoGroup(const char*) override { Record(Op::kEndGroup, nullptr, nullptr); }
  void BeginUpdateBatch() override {
    IUpdateGateway::BeginUpdateBatch();
    Record(Op::kBeginBatch, nullptr, nullptr);
  }
  void EndUpdateBatch() override {
    Record(Op::kEndBatch, nullptr, nullptr);
    IUpdateGateway::EndUpdateBatch();
  }
  void RegisterSubscriber(IControlPointValueSubscriber* s, bool) override { Record(Op::kRegister, nullptr, s); }
  void UnregisterSubscriber(IControlPointValueSubscriber* s) override { Record(Op::kUnregister, nullptr, s); }
  bool IsConnected() const override { return connected; }

  /** The calls of one kind, in order. */
  std::vector<Call> Of(Op op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  /** The address-carrying subscription calls (adds and removes), in order. */
  std::vector<Call> SubscriptionCalls() const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == Op::kAdd || c.op == Op::kRemove) out.push_back(c);
    return out;
  }

  std::vector<Call> calls;
  bool connected = true;
  /** What writes, adjustments, address-set pairs and requests answer. */
  status_t answer = zorbel::kOK;
  /** What event subscriptions, their removals and sent events answer. */
  status_t eventAnswer = zorbel::kOK;
  /** What GetSystemTimeBaseNanos answers. */
  zorbel::int64 timeBaseNanos = 0;
  /** Called with each recorded call, after recording it. */
  std::function<void(const Call&)> onCall;

 private:
  void Record(Op op, const IControlPointAddressSet* set, const void* subscriber,
              const std::function<void(Call&)>& more = nullptr) {
    Call call{};
    call.op = op;
    call.typeCode = set ? set->TypeCode() : 0;
    if (set) call.addresses = Walk(*set);
    call.subscriber = subscriber;
    calls.push_back(call);
    if (more) more(calls.back());
    if (onCall) onCall(calls.back());
  }
};

// ---------------------------------------------------------------------------------------------
/** A subscriber that records what it is told; hooks let a test react from inside a notice. */
class RecordingSubscriber : public IControlPointValueSubscriber {
 public:
  struct Update {
    ControlPointAddress address;
    ControlPointValue value;
  };

  void ControlPointValueUpdated(const ControlPointAddress& a, const ControlPointValue& v) override {
    updates.push_back(Update{a, v});
    log.push_back(ValueLine(a));
    if (onUpdate) onUpdate(a, v);
  }
  void MixerUpdateBatchEnding() override {
    ++batchEndings;
    log.push_back("batch end");
    if (onBatchEnding) onBatchEnding();
  }
  void MixerGatewayConnectionStateChanged() override {
    ++connectionChanges;
    log.push_back(GetGateway()->IsConnected() ? "connected" : "disconnected");
  }
  void RequestedControlPointValuesReceived(const zorbel::String& key,
                                           const orvacommon::ConstControlPointAddressSetRef& a,
                                           const orvacommon::ConstControlPointValueSetRef& v) override {
    log.push_back("reply " + std::string(key.GetChars()) + (a() == nullptr && v() == nullptr ? " null" : ""));
    if (onReply) onReply(key);
  }
  void EventReceived(const zorbel::String& name) override {
    log.push_back("event " + std::string(name.GetChars()));
    if (onEvent) onEvent(name);
  }

  using IControlPointValueSubscriber::GetRegisteredGateway;

  /** Forgets what it was told so far. */
  void Forget() {
    updates.clear();
    log.clear();
    batchEndings = 0;
    connectionChanges = 0;
  }

  std::vector<Update> updates;
  std::vector<std::string> log;
  int batchEndings = 0;
  int connectionChanges = 0;
  std::function<void(const ControlPointAddress&, const ControlPointValue&)> onUpdate;
  std::function<void()> onBatchEnding;
  std::function<void(const zorbel::String&)> onReply;
  std::function<void(const zorbel::String&)> onEvent;
};

/** Counts its values and records nothing else, so that it allocates nothing itself. */
class CountingSubscriber : public IControlPointValueSubscriber {
 public:
  void ControlPointValueUpdated(const ControlPointAddress&, const ControlPointValue&) override { ++updates; }
  int updates = 0;
};

/** An upstream that is connected, takes everything and records nothing (for allocation counts). */
class QuietUpstream : public orvacommon::ProxyControlPointValueUpdateGateway {
 public:
  QuietUpstream()
      : ProxyControlPointValueUpdateGateway(orvacommon::ControlPointValueUpdateGatewayRef(), zorbel::kOK) {}
  bool IsConnected() const override { return true; }
};

// ---------------------------------------------------------------------------------------------
class FakeDerivedRecord;
/** A derived record's answer to a write (true: the write goes on to the server). */
using WriteHook = std::function<bool(FakeDerivedRecord&, const ControlPointValue&)>;

/** A derived record: a subscriber of its own hub that subscribes its input addresses while it is
 *  set up and leaves the hub when it is reset. Its write hook and time variance are the test's. */
class FakeDerivedRecord : public orvacommon::CallbackRecord, public IControlPointValueSubscriber {
 public:
  explicit FakeDerivedRecord(std::vector<ControlPointAddress> inputs, WriteHook writeHook = nullptr,
                             bool timeVarying = false)
      : mInputs(std::move(inputs)), mWriteHook(std::move(writeHook)), mTimeVarying(timeVarying) {
    ++sAlive;
  }
  ~FakeDerivedRecord() override { --sAlive; }

  void Setup(orvacommon::BasicControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) {
    SetAddress(address);
    ChangeGateway(gateway, true);
    const orvacommon::ListAddressSet inputs = List(mInputs);
    (void)GetGateway()->AddMixerSubscription(inputs, this);
  }
  void Reset() override {
    ++resets;
    ChangeGateway(nullptr, false);
    CallbackRecord::Reset();
  }
  bool NeedsUpstreamSubscription() const override { return false; }
  bool HandleWrite(const ControlPointValue& value) override {
    ++writesAsked;
    return mWriteHook ? mWriteHook(*this, value) : true;
  }
  bool IsTimeVarying(zorbel::int64) const override { return mTimeVarying; }

  const std::vector<ControlPointAddress>& GetInputs() const { return mInputs; }
  using IControlPointValueSubscriber::GetGateway;

  int resets = 0;
  int writesAsked = 0;
  /** Records of this kind that exist now. */
  static inline int sAlive = 0;

 private:
  std::vector<ControlPointAddress> mInputs;
  WriteHook mWriteHook;
  bool mTimeVarying;
};

/** What the fake factory makes: derived records for the listed addresses, plain pooled records
 *  for the rest; it counts what it makes. */
struct FactoryProbe {
  struct Derived {
    ControlPointAddress address;
    std::vector<ControlPointAddress> inputs;
    WriteHook writeHook = nullptr;
    bool timeVarying = false;
  };
  std::vector<Derived> derived;
  int made = 0;
  std::vector<ControlPointAddress> madeFor;
  orvacommon::IAutomationUpdateGateway* lastAutomation = nullptr;  // handed to the last record made

  static FactoryProbe& Get() {
    static FactoryProbe sProbe;
    return sProbe;
  }
  static orvacommon::CallbackRecordRef Make(const ControlPointAddress& address,
                                            orvacommon::BasicControlPointValueUpdateGateway* gateway,
                                            orvacommon::IAutomationUpdateGateway* automation, bool allowSynthetic) {
    FactoryProbe& probe = Get();
    probe.made++;
    probe.madeFor.push_back(address);
    probe.lastAutomation = automation;
    for (const Derived& d : probe.derived) {
      if (d.address == address && allowSynthetic) {
        FakeDerivedRecord* record = new FakeDerivedRecord(d.inputs, d.writeHook, d.timeVarying);
        orvacommon::CallbackRecordRef ref(record);  // counted before the set-up runs
        record->Setup(gateway, address);
        return ref;
      }
    }
    return orvacommon::GetCallbackRecordFromPool(address, gateway, automation, allowSynthetic);
  }
};

// ---------------------------------------------------------------------------------------------
/** The hub with its metering set-up reachable. */
class TestHub : public orvacommon::BasicControlPointValueUpdateGateway {
 public:
  explicit TestHub(orvacommon::IControlPointValueUpdateGateway* upstream,
                   orvacommon::IAccessPolicyProvider* provider = nullptr,
                   orvacommon::IAutomationUpdateGateway* automation = nullptr)
      : BasicControlPointValueUpdateGateway(provider, orvacommon::ControlPointValueUpdateGatewayRef(upstream, false),
                                            automation) {
    SetCallbackRecordFactory(&FactoryProbe::Make);
  }
  using BasicControlPointValueUpdateGateway::SetMeterOverTCP;
  using BasicControlPointValueUpdateGateway::SetUDPGateway;
};

/** A hub over a recording upstream, connected, with a fresh factory probe. */
class HubTest : public ::testing::Test {
 protected:
  HubTest() : hub(&upstream) { FactoryProbe::Get() = FactoryProbe(); }
  void SetUp() override {
    hub.NotifyUpstreamConnected();
    upstream.calls.clear();
  }
  void Register(RecordingSubscriber& s, bool batchEndings = false) { s.ChangeGateway(&hub, batchEndings); }
  status_t Add(RecordingSubscriber& s, const std::vector<ControlPointAddress>& a) {
    return hub.AddMixerSubscription(List(a), &s);
  }
  status_t Remove(RecordingSubscriber& s, const std::vector<ControlPointAddress>& a) {
    return hub.RemoveMixerSubscription(List(a), &s);
  }
  void Hold(const ControlPointAddress& a, float value) {
    ASSERT_NE(hub.GetCallbackRecord(a), nullptr);
    hub.GetCallbackRecord(a)->StoreValue(ControlPointValue(value));
  }

  RecordingGateway upstream;  // outlives the hub
  RecordingGateway udp;
  TestHub hub;
};

using testsupport::FakeClock;

}  // namespace gwtest

#endif
