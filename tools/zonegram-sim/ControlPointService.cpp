/*
 * Serves the control point protocol for the open sessions on top of one shared table of values.
 * HandleRequest answers simple requests at once; a request carrying addresses becomes the
 * session's one Job, which ContinueRequest works off in steps. TakeAddress gathers pairs into the
 * job's table, and FinishWalk sends that table as the answer or stores it and queues the sessions
 * to be told. Changes made on the system's side skip the job and are stored and sent in one call.
 * SessionOpened has to come before a session's requests, because a session without a Client is
 * refused.
 */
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

// A finished request's table keeps its room for the next one up to this many entries.
constexpr uint32 kRetainedJobEntries = 1024;

// Clock values are computed from mClock whenever they are read, so Store skips these addresses; a
// stored copy would only go stale.
bool IsClockAddress(const ControlPointAddress& a) { return (a == kTimeBaseAddress) || (a == kLowLevelTimeBaseAddress); }

// The next value of an optional value set walked beside the addresses; null when there is none.
const ControlPointValue* NextOf(ControlPointValueSetIteratorRef& it) { return it() ? it()->GetNext() : nullptr; }

// An absent field succeeds and leaves set and iterator empty, which NextOf later reads as "no
// bound". A field that is present but unreadable fails the whole request instead of silently
// dropping the limits.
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

// Only the given address is stored, not its mirror: GetCurrentValue derives the mirror's value
// when somebody reads it.
status_t ControlPointService::AddServedValue(const ControlPointAddress& address, const ControlPointValue& value) {
  return mValues.Put(address, value);
}

// When memory runs out the session stays unknown here, and HandleRequest answers its requests with
// kBadObject.
void ControlPointService::SessionOpened(uint32 sessionID) {
  ClientRef client(new (std::nothrow) Client);
  if ((client() == nullptr) || mClients.Put(sessionID, client).IsError()) ZWARN_OUT_OF_MEMORY;
}

// The session's unfinished job goes with its Client. Its ID may still wait in another job's toTell
// queue, which is harmless because ContinueRequest looks each ID up again.
void ControlPointService::SessionClosed(uint32 sessionID) { (void)mClients.Remove(sessionID); }

// The pointer is borrowed from the reference in mClients, so it must not be kept across
// SessionClosed for that session.
ControlPointService::Client* ControlPointService::FindClient(uint32 sessionID) const {
  const ClientRef* found = mClients.FindValue(sessionID);
  return found ? (*found)() : nullptr;
}

// The order of the lookups decides the result: clock first, then the value held under this very
// address, then one derived from the mirror, and last the address's own default. A held value
// therefore wins over what its mirror would give.
ControlPointValue ControlPointService::GetCurrentValue(const ControlPointAddress& address) const {
  if (IsClockAddress(address)) return ControlPointValue(mClock.GetNanos());
  if (const ControlPointValue* served = mValues.FindValue(address)) return *served;
  // Not held under this address: as its mirror holds it (served there, or the mirror's default).
  ControlPointAddress mirror;
  ControlPointValue mirrored;
  if (MirroredControlPoints::GetMirrorAddress(address, mirror)) {
    const ControlPointValue* served = mValues.FindValue(mirror);
    const ControlPointValue& held = served ? *served : orvacommon::GetControlPointAddressInfo(mirror).GetDefaultValue();
    // The derivation can decline, and then the default of the requested address below applies.
    if (MirroredControlPoints::GetMirrorValue(mirror, held, mClock.GetNanos(), mirrored)) return mirrored;
  }
  return orvacommon::GetControlPointAddressInfo(address).GetDefaultValue();
}

// Finishing the old job takes several calls even with the largest step: one call completes the
// walk, and after a write each further call tells one session. The loop ends because each of these
// calls shortens toTell or ends the job. A failure of the old request is dropped there and does
// not become the status of the new one.
status_t ControlPointService::HandleRequest(uint32 sessionID, const MessageRef& requestRef) {
  Client* client = FindClient(sessionID);
  if ((client == nullptr) || (requestRef() == nullptr)) return zorbel::kBadObject;
  // Requests of one session are served in order: an unfinished one goes first, whole.
  while (client->job.kind != Job::kNone) (void)ContinueRequest(sessionID, 0xFFFFFFFF);
  const Message& request = *requestRef();
  switch (request.What()) {
    case kSubscribeCode: return BeginJob(*client, Job::kSubscribe, requestRef, nullptr, 0);
    case kUnsubscribeCode: return BeginJob(*client, Job::kUnsubscribe, requestRef, nullptr, 0);
    case kUnsubscribeAllCode: client->subscriptions.Clear(); return zorbel::kOK;
    case kWriteCode: return BeginJob(*client, Job::kWrite, requestRef, nullptr, 0);
    case kWriteSetsCode: return TakeSetPair(*client, requestRef);
    case kRequestCode: return BeginJob(*client, Job::kAnswer, requestRef, nullptr, 0);
    // There is nothing left to cancel, since the loop above has already completed any pending
    // request.
    case kCancelRequestCode: return zorbel::kOK;
    case kAdjustCode: return BeginJob(*client, Job::kAdjust, requestRef, nullptr, 0);
    case kSendEventCode: RaiseEvent(request.GetString(kEventNameField)); return zorbel::kOK;
    case kAddEventPatternCode: return ChangeEventPattern(*client, request, true);
    case kRemoveEventPatternCode: return ChangeEventPattern(*client, request, false);
    case kRemoveAllEventPatternsCode: client->eventPatterns.Clear(); return zorbel::kOK;
    case kPingCode: mOutput.AnswerPing(sessionID, request); return zorbel::kOK;
    default: return zorbel::kUnimplemented;
  }
}

// The limit itself is still accepted: 100000 addresses pass, 100001 are refused. Both the jobs and
// the address pair of TakeSetPair go through this check.
status_t ControlPointService::GetAddresses(const Message& request, uint32 index, ControlPointAddressSetRef& out) const {
  out = orvacommon::GetAddressSetFromMessage(request, index);
  if (out() == nullptr) return zorbel::kBadData;
  return out()->HasMoreThan(kMaxAddressesPerRequest) ? zorbel::kBadData : zorbel::kOK;
}

status_t ControlPointService::TakeSetPair(Client& client, const MessageRef& requestRef) {
  // Both forms put two archives under "a"; only the second one's kind tells them apart.
  MessageRef second;
  if (requestRef()->FindMessage(orvacommon::kGatewayAddressesField, 1, second).IsError() || (second() == nullptr))
    return zorbel::kBadData;
  // Here the addresses are item 0 and the values item 1 of the same field, hence the explicit
  // field name and index.
  if (orvacommon::ControlPointValueSetFactory::GetInstance().IsValueSetTypeCode(second()->What()))
    return BeginJob(client, Job::kWrite, requestRef, orvacommon::kGatewayAddressesField, 1);
  // Two address sets are only read to find out whether they are valid; no job begins, so a good
  // pair returns kOK with nothing left to continue.
  ControlPointAddressSetRef first, other;
  ZRETURN_ON_ERROR(GetAddresses(*requestRef(), 0, first));
  return GetAddresses(*requestRef(), 1, other);
}

// Prepares everything that can be refused before the first address is taken. The kind is set last,
// so a job that failed to begin still counts as idle and HasUnfinishedRequest stays false.
status_t ControlPointService::BeginJob(Client& client, Job::Kind kind, const MessageRef& requestRef,
                                       const char* valuesField, uint32 valuesIndex) {
  const Message& request = *requestRef();
  Job& job = client.job;
  EndJob(job);
  if (kind == Job::kAnswer) {
    const String* key = nullptr;
    if (request.FindString(kRequestKeyField, 0, key).IsError()) return zorbel::kBadData;
    job.key = *key;
  }
  status_t r = GetAddresses(request, 0, job.addresses);
  if (r.IsOK()) r = job.addresses()->GetIterator(job.it);
  // Only these two kinds consume values, and for them a missing or unreadable value set is an
  // error.
  if (r.IsOK() && ((kind == Job::kWrite) || (kind == Job::kAdjust))) {
    job.values = orvacommon::GetValueSetFromMessage(request, valuesIndex, valuesField);
    r = job.values() ? job.values()->GetIterator(job.valueIt) : zorbel::kBadData;
  }
  if (r.IsOK() && (kind == Job::kAdjust)) {
    r = IteratorOf(request, kMinimumsField, job.minimums, job.minIt);
    if (r.IsOK()) r = IteratorOf(request, kMaximumsField, job.maximums, job.maxIt);
  }
  // Room for every address at once: a table that grows while it fills rehashes all it holds, tens of
  // milliseconds in one step for a large request.
  const uint32 numAddresses = r.IsOK() ? job.addresses()->GetSize() : 0;
  if (r.IsOK() && (kind != Job::kUnsubscribe)) r = job.table.EnsureSize(numAddresses);
  // Sized as if all the addresses were new: with 10 subscriptions held and 5 asked for, there is
  // room for 15. Addresses already subscribed just leave some of it unused.
  if (r.IsOK() && (kind == Job::kSubscribe)) r = client.subscriptions.EnsureSize(client.subscriptions.GetCount() + numAddresses);
  if (r.IsError()) {
    EndJob(job);
    return r;
  }
  job.kind = kind;
  job.request = requestRef;
  return zorbel::kOK;
}

bool ControlPointService::HasUnfinishedRequest(uint32 sessionID) const {
  const Client* client = FindClient(sessionID);
  return client && (client->job.kind != Job::kNone);
}

// Works in two phases. Until job.walked is set, a call takes up to maxAddresses addresses; after
// that, each call tells one session. The call that completes the walk tells nobody yet.
// maxAddresses must be at least 1, or the walk makes no progress.
status_t ControlPointService::ContinueRequest(uint32 sessionID, uint32 maxAddresses) {
  Client* client = FindClient(sessionID);
  if ((client == nullptr) || (client->job.kind == Job::kNone)) return zorbel::kOK;
  Job& job = client->job;
  if (!job.walked) {
    // With 250 addresses and steps of 100, the third call takes the last 50 and then meets the
    // null that ends the walk. With exactly 200, the third call takes none and only finishes.
    for (uint32 n = 0; n < maxAddresses; n++) {
      const ControlPointAddress* a = job.it()->GetNext();
      if (a == nullptr) {
        job.walked = true;
        break;
      }
      const status_t r = TakeAddress(*client, *a);
      // A write or adjustment that fails here has changed no served value, because its pairs are
      // still only in job.table and Store runs in FinishWalk.
      if (r.IsError()) {
        EndJob(job);
        return r;
      }
      if (job.walked) break;  // the values ran out first
    }
    if (job.walked) FinishWalk(sessionID, *client);
    return zorbel::kOK;
  }
  // One subscriber's share of the changes per step: each costs a pass over all of them.
  uint32 subscriberID = 0;
  // Sessions that have closed are passed over within the same step, so they do not use up a turn;
  // the loop stops after the first one that still exists.
  while (job.toTell.RemoveHead(subscriberID).IsOK()) {
    const Client* subscriber = FindClient(subscriberID);  // may have gone meanwhile
    if (subscriber == nullptr) continue;
    if (!TellSubscriber(subscriberID, *subscriber, job.table)) ZWARN_OUT_OF_MEMORY;
    break;
  }
  if (job.toTell.IsEmpty()) EndJob(job);
  return zorbel::kOK;
}

// Handles one address according to the job's kind. Nothing is sent from here, and for writes and
// adjustments the result stays in job.table until the walk is over.
status_t ControlPointService::TakeAddress(Client& client, const ControlPointAddress& a) {
  Job& job = client.job;
  switch (job.kind) {
    case Job::kSubscribe:
      ZRETURN_ON_ERROR(client.subscriptions.Put(a, zorbel::Void()));
      return job.table.Put(a, GetCurrentValue(a));
    case Job::kUnsubscribe: (void)client.subscriptions.Remove(a); return zorbel::kOK;
    case Job::kAnswer: return job.table.Put(a, GetCurrentValue(a));
    case Job::kWrite: {
      const ControlPointValue* v = job.valueIt()->GetNext();
      // Fewer values than addresses is no error. With five addresses and three values, the fourth
      // call finds null and ends the walk, leaving three pairs to store.
      if (v == nullptr) {
        job.walked = true;
        return zorbel::kOK;
      }
      return job.table.Put(a, *v);
    }
    case Job::kAdjust: {
      const ControlPointValue* delta = job.valueIt()->GetNext();
      if (delta == nullptr) {
        job.walked = true;
        return zorbel::kOK;
      }
      // Both bounds advance once for each address, even when they turn out not to apply, so that
      // the third bound always belongs to the third address. When a bounds set runs out, the
      // remaining addresses have no limit on that side.
      const ControlPointValue* minimum = NextOf(job.minIt);
      const ControlPointValue* maximum = NextOf(job.maxIt);
      // A delta of another type than the held value (an unset one, say) becomes the value itself.
      ControlPointValue v = GetCurrentValue(a);
      // For example, a held 10 with a delta of 5 gives 15, which a maximum of 12 of the same type
      // then cuts to 12.
      if (v.GetType() == delta->GetType()) {
        v += *delta;
      } else {
        v = *delta;
      }
      // Bounds are compared only with a value of their own type; a bound of another type is
      // ignored. The maximum is applied last.
      if (minimum && (minimum->GetType() == v.GetType()) && (v < *minimum)) v = *minimum;
      if (maximum && (maximum->GetType() == v.GetType()) && (v > *maximum)) v = *maximum;
      return job.table.Put(a, v);
    }
    case Job::kNone: break;
  }
  return zorbel::kOK;
}

// Runs once, when the walk is complete. For writes and adjustments it leaves the job open if
// sessions are to be told; in the other cases it ends the job.
void ControlPointService::FinishWalk(uint32 sessionID, Client& client) {
  Job& job = client.job;
  switch (job.kind) {
    case Job::kSubscribe:
      // Subscribing to an empty set sends no report, whereas a request below goes to SendValues
      // even with an empty table, since its reply carries the key.
      if (job.table.HasItems()) SendValues(sessionID, kValueReportCode, job.table);
      break;
    case Job::kAnswer: SendValues(sessionID, kRequestReplyCode, job.table, &job.key); break;
    case Job::kWrite:
    case Job::kAdjust: {
      // Mirrors have to be added before storing, so that the same table serves both the store and
      // the later reports.
      AddMirrors(job.table);
      Store(job.table);
      // The writer is not told of its own write, unless this system reports every change to every
      // subscriber; an adjusting session is told (it cannot know the result).
      const uint32 exceptSessionID = ((job.kind == Job::kWrite) && !mReportsWritesBack) ? sessionID : 0;
      // Sessions are listed whether or not they subscribed to a changed address; TellSubscriber
      // filters when their turn comes, by the subscriptions they have then.
      for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry())
        if ((c.GetKey() != exceptSessionID) && job.toTell.AddTail(c.GetKey()).IsError()) ZWARN_OUT_OF_MEMORY;
      if (job.toTell.HasItems()) return;  // told in the next steps
      break;
    }
    case Job::kUnsubscribe:
    case Job::kNone: break;
  }
  EndJob(job);
}

// BeginJob also calls this on an idle job, so every reset here must be harmless on a member that
// is already empty.
void ControlPointService::EndJob(Job& job) {
  job.kind = Job::kNone;
  job.request.Reset();
  job.addresses.Reset();
  job.it.Reset();
  job.values.Reset();
  job.minimums.Reset();
  job.maximums.Reset();
  job.valueIt.Reset();
  job.minIt.Reset();
  job.maxIt.Reset();
  job.table.Clear(job.table.GetCount() > kRetainedJobEntries);  // a large request's table goes
  job.key.Clear();
  job.walked = false;
  job.toTell.Clear();
}

// The pattern's text is its key: removal needs the same text that was added, and removing an
// unknown pattern still returns kOK.
status_t ControlPointService::ChangeEventPattern(Client& client, const Message& request, bool add) {
  const String* pattern = nullptr;
  if (request.FindString(kEventNameField, 0, pattern).IsError()) return zorbel::kBadData;
  if (!add) {
    (void)client.eventPatterns.Remove(*pattern);
    return zorbel::kOK;
  }
  zorbel::StringMatcherRef matcher(new (std::nothrow) zorbel::StringMatcher());
  ZRETURN_OUT_OF_MEMORY_ON_NULL(matcher());
  // The pattern is set before the matcher is stored, so a rejected one never reaches
  // eventPatterns.
  ZRETURN_ON_ERROR(matcher()->SetPattern(*pattern, true));
  return client.eventPatterns.Put(*pattern, matcher);
}

// A session gets at most one report for an event however many of its patterns match, as the inner
// loop stops at the first match. The session that raised the event is not left out.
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

// Uses no job: the value and its mirror are stored and all subscribers told before this returns.
status_t ControlPointService::SetValue(const ControlPointAddress& address, const ControlPointValue& value) {
  ValueTable change;
  ZRETURN_ON_ERROR(change.Put(address, value));
  StoreAndPublish(change, 0);
  return zorbel::kOK;
}

// A session subscribed to both clock addresses gets the two samples in one message; one subscribed
// to neither gets nothing.
void ControlPointService::PushClockSamples() {
  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry()) {
    ValueTable samples;
    for (const ControlPointAddress& a : {kLowLevelTimeBaseAddress, kTimeBaseAddress})
      if (c.GetValue()()->subscriptions.ContainsKey(a) && samples.Put(a, GetCurrentValue(a)).IsError()) return;
    if (samples.HasItems()) SendValues(c.GetKey(), kValueReportCode, samples);
  }
}

// A mirror that the request names itself keeps the requested value: if both addresses of a pair
// are written, neither is replaced by a derived one.
void ControlPointService::AddMirrors(ValueTable& changes) const {
  // Gathered apart first: the table must not grow while it is being walked.
  ValueTable mirrors;
  for (auto it = changes.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry()) {
    ControlPointAddress mirror;
    ControlPointValue mirrored;
    if (MirroredControlPoints::GetMirrorAddress(it.GetKey(), mirror) && !changes.ContainsKey(mirror) &&
        MirroredControlPoints::GetMirrorValue(it.GetKey(), it.GetValue(), mClock.GetNanos(), mirrored) &&
        mirrors.Put(mirror, mirrored).IsError())
      ZWARN_OUT_OF_MEMORY;
  }
  for (auto it = mirrors.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (changes.Put(it.GetKey(), it.GetValue()).IsError()) ZWARN_OUT_OF_MEMORY;
}

// Works on a copy because the mirrors are added to the table. If copying fails, nothing is stored
// or sent.
void ControlPointService::StoreAndPublish(const ValueTable& requested, uint32 exceptSessionID) {
  ValueTable changes;
  if (changes.CopyFrom(requested).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  AddMirrors(changes);
  Store(changes);
  for (auto c = mClients.GetIterator(); c.HasCurrentKey(); c.IterateToNextEntry())
    if ((c.GetKey() != exceptSessionID) && !TellSubscriber(c.GetKey(), *c.GetValue()(), changes)) return;
}

// Stores the pairs as they are, so callers run AddMirrors first.
void ControlPointService::Store(const ValueTable& changes) {
  for (auto it = changes.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (!IsClockAddress(it.GetKey()) && mValues.Put(it.GetKey(), it.GetValue()).IsError()) ZWARN_OUT_OF_MEMORY;
}

// Having no subscribed changes counts as success: nothing is sent and the result is true.
bool ControlPointService::TellSubscriber(uint32 sessionID, const Client& client, const ValueTable& changes) {
  ValueTable subset;
  for (auto it = changes.GetIterator(); it.HasCurrentKey(); it.IterateToNextEntry())
    if (client.subscriptions.ContainsKey(it.GetKey()) && subset.Put(it.GetKey(), it.GetValue()).IsError()) return false;
  if (subset.HasItems()) SendValues(sessionID, kValueReportCode, subset);
  return true;
}

void ControlPointService::SendValues(uint32 sessionID, uint32 what, const ValueTable& pairs, const String* optKey) {
  // The set views only read the table.
  ValueTable& table = const_cast<ValueTable&>(pairs);
  // Both views walk the same table, which is what keeps each address beside its own value in the
  // message.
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
  // The key must be added before the two fields are moved, since fields stand in the order they
  // were added; moving them avoids a second copy of a large answer.
  if ((reply() == nullptr) || reply()->AddString(kRequestKeyField, *optKey).IsError() ||
      sets()->MoveField(orvacommon::kGatewayAddressesField, *reply(), orvacommon::kGatewayAddressesField).IsError() ||
      sets()->MoveField(orvacommon::kGatewayValuesField, *reply(), orvacommon::kGatewayValuesField).IsError()) {
    ZWARN_OUT_OF_MEMORY;
    return;
  }
  mOutput.SendToSession(sessionID, reply);
}

}  // namespace zonegramsim
