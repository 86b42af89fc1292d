#include "ControlPointService.h"

#include <new>

#include "MirroredControlPoints.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "core/ControlPointAddressInfo.h"
#include "core/ControlPointAddressInfoTable.h"
#include "util/GatewayMessageFunctions.h"
#include "util/HashtableIterator.h"

namespace zonegramsim {

using orvacommon::ControlPointAddress;
using orvacommon::ControlPointAddressSetIteratorRef;
using orvacommon::ControlPointAddressSetRef;
using orvacommon::ControlPointValue;
using orvacommon::ControlPointValueSetIteratorRef;
using orvacommon::ControlPointValueSetRef;
using zorbel::FourCC;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::int32;
using zorbel::uint32;

namespace {

constexpr uint32 kSubscribeCode = FourCC("qnt1");
constexpr uint32 kUnsubscribeCode = FourCC("qnt2");
constexpr uint32 kUnsubscribeAllCode = FourCC("qnt3");
constexpr uint32 kWriteCode = FourCC("qnt4");
constexpr uint32 kRequestCode = FourCC("qnt7");
constexpr uint32 kCancelRequestCode = FourCC("qnt;");
constexpr uint32 kWriteSetsCode = FourCC("qntA");
constexpr uint32 kAdjustCode = FourCC("qntD");
constexpr uint32 kSendEventCode = FourCC("qntH");
constexpr uint32 kAddEventPatternCode = FourCC("qntL");
constexpr uint32 kRemoveEventPatternCode = FourCC("qntM");
constexpr uint32 kRemoveAllEventPatternsCode = FourCC("qntN");
constexpr uint32 kPingCode = FourCC("!Pc9");

constexpr uint32 kValueReportCode = FourCC("qnr1");
constexpr uint32 kRequestReplyCode = FourCC("qnr2");
constexpr uint32 kEventReportCode = FourCC("qnr5");

constexpr char kRequestKeyField[] = "k";
constexpr char kEventNameField[] = "evn";
constexpr char kMinimumsField[] = "minv";
constexpr char kMaximumsField[] = "maxv";

const ControlPointAddress kTimeBaseAddress(orvacommon::CPK_System, orvacommon::CPK_TimeBase);
const ControlPointAddress kLowLevelTimeBaseAddress(orvacommon::CPK_System, orvacommon::CPK_LowLevel,
                                                    orvacommon::CPK_TimeBase);

bool IsClockAddress(const ControlPointAddress& a) { return (a == kTimeBaseAddress) || (a == kLowLevelTimeBaseAddress); }

// The next value of an optional value set walked beside the addresses; null when there is none.
const ControlPointValue* NextOf(ControlPointValueSetIteratorRef& it) { return it() ? it()->GetNext() : nullptr; }

status_t IteratorOf(const Message& msg, const char* field, ControlPointValueSetRef& set,
                    ControlPointValueSetIteratorRef& it) {
  if (msg.LookupField(field) == nullptr) return zorbel::kOK;  // optional and absent
  set = orvacommon::GetValueSetFromMessage(msg, 0, field);
  if (set() == nullptr) return zorbel::kBadData;
  return set()->GetIterator(it);
}

}  // namespace

ControlPointService::ControlPointService(ISessionOutput& output, const SimulatedClock& clock)
    : mOutput(output), mClock(clock) {}

status_t ControlPointService::AddServedValue(const ControlPointAddress& address, const ControlPointValue& value) {
  return mValues.Put(address, value);
}

void ControlPointService::SessionOpened(uint32 sessionID) {
  ClientRef client(new (std::nothrow) Client);
  if ((client() == nullptr) || mClients.Put(sessionID, client).IsError()) ZWARN_OUT_OF_MEMORY;
}

void ControlPointService::SessionClosed(uint32 sessionID) { (void)mClients.Remove(sessionID); }

ControlPointService::Client* ControlPointService::FindClient(uint32 sessionID) const {
  const ClientRef* found = mClients.FindValue(sessionID);
  return found ? (*found)() : nullptr;
}

ControlPointValue ControlPointService::GetCurrentValue(const ControlPointAddress& address) const {
  if (IsClockAddress(address)) return ControlPointValue(mClock.GetNanos());
  if (const ControlPointValue* served = mValues.FindValue(address)) return *served;
  // Not held under this address: as its mirror holds it (served there, or the mirror's default).
  ControlPointAddress mirror;
  ControlPointValue mirrored;
  if (MirroredControlPoints::GetMirrorAddress(address, mirror)) {
    const ControlPointValue* served = mValues.FindValue(mirror);
    const ControlPointValue& held = served ? *served : orvacommon::GetControlPointAddressInfo(mirror).GetDefaultValue();
    if (MirroredControlPoints::GetMirrorValue(mirror, held, mClock.GetNanos(), mirrored)) return mirrored;
  }
  return orvacommon::GetControlPointAddressInfo(address).GetDefaultValue();
}

status_t ControlPointService::HandleRequest(uint32 sessionID, const Message& request) {
  Client* client = FindClient(sessionID);
  if (client == nullptr) return zorbel::kBadObject;
  switch (request.What()) {
    case kSubscribeCode: return Subscribe(sessionID, *client, request);
    case kUnsubscribeCode: return Unsubscribe(*client, request);
    case kUnsubscribeAllCode: client->subscriptions.Clear(); return zorbel::kOK;
    case kWriteCode: return Write(sessionID, request, nullptr, 0);
    case kWriteSetsCode: return TakeSetPair(sessionID, request);
    case kRequestCode: return Answer(sessionID, request);
    case kCancelRequestCode: return zorbel::kOK;
    case kAdjustCode: return Adjust(request);
    case kSendEventCode: RaiseEvent(request.GetString(kEventNameField)); return zorbel::kOK;
    case kAddEventPatternCode: return ChangeEventPattern(*client, request, true);
    case kRemoveEventPatternCode: return ChangeEventPattern(*client, request, false);
    case kRemoveAllEventPatternsCode: client->eventPatterns.Clear(); return zorbel::kOK;
    case kPingCode: mOutput.AnswerPing(sessionID, request); return zorbel::kOK;
    default: return zorbel::kUnimplemented;
  }
}

status_t ControlPointService::GetAddresses(const Message& request, uint32 index, ControlPointAddressSetRef& out) const {
  out = orvacommon::GetAddressSetFromMessage(request, index);
  if (out() == nullptr) return zorbel::kBadData;
  return out()->HasMoreThan(kMaxAddressesPerRequest) ? zorbel::kBadData : zorbel::kOK;
}

status_t ControlPointService::Subscribe(uint32 sessionID, Client& client, const Message& request) {
  ControlPointAddressSetRef addresses;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, addresses));
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses()->GetIterator(it));
  ValueTable answer;
  for (const ControlPointAddress* a = it()->GetNext(); a != nullptr; a = it()->GetNext()) {
    ZRETURN_ON_ERROR(client.subscriptions.Put(*a, zorbel::Void()));
    ZRETURN_ON_ERROR(answer.Put(*a, GetCurrentValue(*a)));
  }
  if (answer.HasItems()) SendValues(sessionID, kValueReportCode, answer);
  return zorbel::kOK;
}

status_t ControlPointService::Unsubscribe(Client& client, const Message& request) {
  ControlPointAddressSetRef addresses;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, addresses));
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses()->GetIterator(it));
  for (const ControlPointAddress* a = it()->GetNext(); a != nullptr; a = it()->GetNext())
    (void)client.subscriptions.Remove(*a);
  return zorbel::kOK;
}

status_t ControlPointService::Write(uint32 sessionID, const Message& request, const char* valuesField,
                                    uint32 valuesIndex) {
  ControlPointAddressSetRef addresses;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, addresses));
  ControlPointValueSetRef values = orvacommon::GetValueSetFromMessage(request, valuesIndex, valuesField);
  if (values() == nullptr) return zorbel::kBadData;
  ValueTable changes;
  ZRETURN_ON_ERROR(orvacommon::PutAddressesAndValues(*addresses(), *values(), changes, 0xFFFFFFFF));
  StoreAndPublish(changes, sessionID);
  return zorbel::kOK;
}

status_t ControlPointService::TakeSetPair(uint32 sessionID, const Message& request) {
  // Both forms put two archives under "a"; only the second one's kind tells them apart.
  MessageRef second;
  if (request.FindMessage(orvacommon::kGatewayAddressesField, 1, second).IsError() || (second() == nullptr))
    return zorbel::kBadData;
  if (orvacommon::ControlPointValueSetFactory::GetInstance().IsValueSetTypeCode(second()->What()))
    return Write(sessionID, request, orvacommon::kGatewayAddressesField, 1);
  ControlPointAddressSetRef first, other;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, first));
  return GetAddresses(request, 1, other);
}

status_t ControlPointService::Answer(uint32 sessionID, const Message& request) {
  const String* key = nullptr;
  if (request.FindString(kRequestKeyField, 0, key).IsError()) return zorbel::kBadData;
  ControlPointAddressSetRef addresses;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, addresses));
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses()->GetIterator(it));
  ValueTable answer;
  for (const ControlPointAddress* a = it()->GetNext(); a != nullptr; a = it()->GetNext())
    ZRETURN_ON_ERROR(answer.Put(*a, GetCurrentValue(*a)));
  SendValues(sessionID, kRequestReplyCode, answer, key);
  return zorbel::kOK;
}

status_t ControlPointService::Adjust(const Message& request) {
  ControlPointAddressSetRef addresses;
  ZRETURN_ON_ERROR(GetAddresses(request, 0, addresses));
  ControlPointValueSetRef deltas, minimums, maximums;
  ControlPointValueSetIteratorRef deltaIt, minIt, maxIt;
  deltas = orvacommon::GetValueSetFromMessage(request);
  if (deltas() == nullptr) return zorbel::kBadData;
  ZRETURN_ON_ERROR(deltas()->GetIterator(deltaIt));
  ZRETURN_ON_ERROR(IteratorOf(request, kMinimumsField, minimums, minIt));
  ZRETURN_ON_ERROR(IteratorOf(request, kMaximumsField, maximums, maxIt));
  ControlPointAddressSetIteratorRef it;
  ZRETURN_ON_ERROR(addresses()->GetIterator(it));

  ValueTable changes;
  for (const ControlPointAddress* a = it()->GetNext(); a != nullptr; a = it()->GetNext()) {
    const ControlPointValue* delta = deltaIt()->GetNext();
    if (delta == nullptr) break;
    const ControlPointValue* minimum = NextOf(minIt);
    const ControlPointValue* maximum = NextOf(maxIt);
    // A delta of another type than the held value (an unset one, say) becomes the value itself.
    ControlPointValue v = GetCurrentValue(*a);
    if (v.GetType() == delta->GetType()) {
      v += *delta;
    } else {
      v = *delta;
    }
    if (minimum && (minimum->GetType() == v.GetType()) && (v < *minimum)) v = *minimum;
    if (maximum && (maximum->GetType() == v.GetType()) && (v > *maximum)) v = *maximum;
    ZRETURN_ON_ERROR(changes.Put(*a, v));
  }
  StoreAndPublish(changes, 0);
  return zorbel::kOK;
}

status_t ControlPointService::ChangeEventPattern(Client& client, const Message& request, bool add) {
  const String* pattern = nullptr;
  if (request.FindString(kEventNameField, 0, pattern).IsError()) return zorbel::kBadData;
  if (!add) {
    (void)client.eventPatterns.Remove(*pattern);
    return zorbel::kOK;
  }
  zorbel::StringMatcherRef matcher(new (std::nothrow) zorbel::StringMatcher());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(matcher());
  ZRETURN_ON_ERROR(matcher()->SetPattern(*pattern, true));
  return client.eventPatterns.Put(*pattern, matcher);
}

void ControlPointService::RaiseEvent(const String& name) {
  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry()) {
    bool matches = false;
    for (auto p = c.GetValue()()->eventPatterns.GetIterator(); p.HasCurrentKey() && !matches; p.IterateToNextEntry())
      matches = p.GetValue()()->Match(name.GetChars());
    if (!matches) continue;
    MessageRef report = zorbel::GetMessageFromPool(kEventReportCode);
    if ((report() == nullptr) || report()->AddString(kEventNameField, name).IsError()) {
      ZWARN_OUT_OF_MEMORY;
      return;
    }
    mOutput.SendToSession(c.GetKey(), report);
  }
}

void ControlPointService::SendEvent(const String& name) { RaiseEvent(name); }

status_t ControlPointService::SetValue(const ControlPointAddress& address, const ControlPointValue& value) {
  ValueTable change;
  ZRETURN_ON_ERROR(change.Put(address, value));
  StoreAndPublish(change, 0);
  return zorbel::kOK;
}

void ControlPointService::PushClockSamples() {
  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry()) {
    ValueTable samples;
    for (const ControlPointAddress& a : {kLowLevelTimeBaseAddress, kTimeBaseAddress})
      if (c.GetValue()()->subscriptions.ContainsKey(a) && samples.Put(a, GetCurrentValue(a)).IsError()) return;
    if (samples.HasItems()) SendValues(c.GetKey(), kValueReportCode, samples);
  }
}

void ControlPointService::StoreAndPublish(const ValueTable& requested, uint32 exceptSessionID) {
  // Each change is stored and published under its mirror as well, unless the same change names
  // the mirror itself.
  ValueTable changes;
  if (changes.CopyFrom(requested).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  for (auto it = requested.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
    ControlPointAddress mirror;
    ControlPointValue mirrored;
    if (MirroredControlPoints::GetMirrorAddress(it.GetKey(), mirror) && !requested.ContainsKey(mirror) &&
        MirroredControlPoints::GetMirrorValue(it.GetKey(), it.GetValue(), mClock.GetNanos(), mirrored) &&
        changes.Put(mirror, mirrored).IsError())
      ZWARN_OUT_OF_MEMORY;
  }
  for (auto it = changes.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (!IsClockAddress(it.GetKey()) && mValues.Put(it.GetKey(), it.GetValue()).IsError()) ZWARN_OUT_OF_MEMORY;

  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry()) {
    if (c.GetKey() == exceptSessionID) continue;
    const Client& client = *c.GetValue()();
    ValueTable subset;
    for (auto it = changes.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
      if (client.subscriptions.ContainsKey(it.GetKey()) && subset.Put(it.GetKey(), it.GetValue()).IsError()) return;
    if (subset.HasItems()) SendValues(c.GetKey(), kValueReportCode, subset);
  }
}

void ControlPointService::SendValues(uint32 sessionID, uint32 what, const ValueTable& pairs, const String* optKey) {
  // The set views only read the table.
  ValueTable& table = const_cast<ValueTable&>(pairs);
  const orvacommon::TableAddressSet<ControlPointValue> addresses(&table);
  const orvacommon::TableValueSet<ControlPointAddress> values(&table);
  MessageRef sets = orvacommon::CreateGatewayMessage(what, &addresses, &values, 0);
  if (sets() == nullptr) return;  // reported where it failed
  if (optKey == nullptr) {
    mOutput.SendToSession(sessionID, sets);
    return;
  }
  // A reply to a request names its key first.
  MessageRef reply = zorbel::GetMessageFromPool(what);
  if ((reply() == nullptr) || reply()->AddString(kRequestKeyField, *optKey).IsError() ||
      sets()->MoveField(orvacommon::kGatewayAddressesField, *reply(), orvacommon::kGatewayAddressesField).IsError() ||
      sets()->MoveField(orvacommon::kGatewayValuesField, *reply(), orvacommon::kGatewayValuesField).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  mOutput.SendToSession(sessionID, reply);
}

}  // namespace zonegramsim
