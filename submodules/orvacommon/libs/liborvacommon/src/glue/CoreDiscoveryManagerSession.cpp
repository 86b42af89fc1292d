/*
 * Keeps a table of module replies heard over UDP and turns it into per-system updates for the
 * owner. Pings leave and expired records are dropped in Pulse; replies enter through
 * ReplyReceived, which checks the bounds, refreshes the expiry and marks a change. That mark makes
 * GetPulseTime ask for an immediate pulse, in which Report merges the records and posts what
 * differs from the previous merge. The count of records per system must follow each stored,
 * replaced or dropped reply, since the system bound is judged by it. Attachment has to succeed
 * first, because it builds the ping and the UDP sessions.
 */
#include "glue/CoreDiscoveryManagerSession.h"

#include <cstdio>
#include <new>

#include "glue/CoreDiscoveryImplementation.h"
#include "glue/CoreDiscoverySession.h"
#include "glue/DiscoveryProtocol.h"
#include "dataio/WakeupSignalDataIO.h"
#include "iogateway/SignalMessageIOGateway.h"
#include "reflector/ReflectServer.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"
#include "util/CoreNetworkUtilityFunctions.h"
#include "util/HashtableIterator.h"

namespace orvacommon {

using zorbel::AbstractReflectSessionRef;
using zorbel::ConstMessageRef;
using zorbel::Hashtable;
using zorbel::HashtableIterator;
using zorbel::IPAddressAndPort;
using zorbel::kNever;
using zorbel::MessageRef;
using zorbel::PulseTimes;
using zorbel::Queue;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint64;

namespace {

constexpr char kInterfacesChanged[] =
    "CoreDiscoveryManagerSession:  NetworkInterfacesChanged!  Recreating CoreDiscoverySessions...\n";
constexpr char kCouldNotCreateSession[] = "Could not create discovery session for [%s] [%s]\n";
constexpr char kMessageFromOwner[] = "CoreDiscoveryManagerSession:  Got the following Message from the main thread:\n";
constexpr char kSystemBoundReached[] =
    "CoreDiscoveryManagerSession:  %u systems known already, ignoring replies of further systems until some "
    "expire\n";
constexpr char kRecordBoundReached[] =
    "CoreDiscoveryManagerSession:  %u module records kept already, ignoring replies of further modules until some "
    "expire\n";

/** Expiry arithmetic: three intervals after the last reply. */
constexpr uint64 kLifetimeInIntervals = 3;

/** Each module of one system: serial number to its reply, in order of first appearance. */
using ModuleReplyTable = Hashtable<uint32, MessageRef>;

/** The reply's string "systemname"; null without one (or without a reply). */
const String* SystemNameOf(const MessageRef& reply) {
  // The pointer returned leads into the reply itself, so it is good only while that reply is held.
  // Callers that replace or remove a stored reply must finish with the name first.
  const String* name = nullptr;
  if ((reply() == nullptr) || reply()->FindString(kDiscoveryReplySystemNameField, 0, name).IsError()) return nullptr;
  return name;
}

/** Whether two information Messages (either may be null) say the same. */
bool SameInformation(const ConstMessageRef& a, const ConstMessageRef& b) {
  // Two null references, or two references to one Message, are equal without looking inside.
  // Otherwise both must be present and equal in content, so a freshly merged Message with the same
  // modules does not count as a change.
  if (a() == b()) return true;
  return a() && b() && (*a() == *b());
}

}  // namespace

CoreDiscoveryManagerSession::CoreDiscoveryManagerSession(CoreDiscoveryImplementation* implementation,
                                                         uint64 queryIntervalMicros, uint32 maxKnownSystems)
    : mImplementation(implementation),
      mQueryInterval(queryIntervalMicros),
      mMaxKnownSystems(maxKnownSystems),
      mWarnedOfSystemBound(false),
      mWarnedOfRecordBound(false),
      mNextPingTime(zorbel::GetRunTimeMicros()),
      mChanged(false) {}

CoreDiscoveryManagerSession::~CoreDiscoveryManagerSession() {}

// ---- Attachment ----------------------------------------------------------------------------------

status_t CoreDiscoveryManagerSession::AttachedToServer() {
  ZRETURN_ON_ERROR(AbstractReflectSession::AttachedToServer());

  // The ping is built before any UDP session is added, and mPing is set only once the type field
  // is in. An early return therefore leaves mPing null, which SendPings takes as nothing to send.
  MessageRef ping = zorbel::GetMessageFromPool(kDiscoveryPingCode);
  if (ping() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return zorbel::kOutOfMemory;
  }
  ZRETURN_ON_ERROR(ping()->AddInt32(kDiscoveryPingTypeField, kDiscoveryPingType));
  mPing = ping;

  AddNewCoreDiscoverySessions();
  return zorbel::kOK;
}

void CoreDiscoveryManagerSession::AboutToDetachFromServer() {
  // Comes before the base class detaches, because EndDiscoverySessions does nothing once the
  // session is no longer attached.
  EndDiscoverySessions();
  AbstractReflectSession::AboutToDetachFromServer();
}

zorbel::DataIORef CoreDiscoveryManagerSession::CreateDataIO(const zorbel::ConstSocketRef& socket) {
  // Without memory the warning is logged and a null reference is returned; the caller has to cope
  // with that. CreateGateway follows the same pattern.
  zorbel::WakeupSignalDataIO* dataIO = new (std::nothrow) zorbel::WakeupSignalDataIO(socket);
  if (dataIO == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::DataIORef(dataIO);
}

zorbel::AbstractMessageIOGatewayRef CoreDiscoveryManagerSession::CreateGateway() {
  zorbel::SignalMessageIOGateway* gateway = new (std::nothrow) zorbel::SignalMessageIOGateway();
  if (gateway == nullptr) ZWARN_OUT_OF_MEMORY;
  return zorbel::AbstractMessageIOGatewayRef(gateway);
}

void CoreDiscoveryManagerSession::AddNewCoreDiscoverySessions() {
  Queue<IPAddressAndPort> destinations;
  if (GetDiscoveryQueryDestinations(destinations, mImplementation->GetInterfaceProbe()).IsError()) return;

  // Each destination stands alone: one that cannot get its session is logged and skipped, and the
  // rest are still tried.
  for (uint32 i = 0; i < destinations.GetNumItems(); i++) {
    CoreDiscoverySession* session = new (std::nothrow) CoreDiscoverySession(destinations[i], this);
    if (session == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      continue;
    }
    // No socket: the server asks the session for its socket and data I/O.
    const status_t added = AddNewSession(AbstractReflectSessionRef(session));
    if (added.IsError())
      ZLOG(zorbel::ZORBEL_LOG_ERROR, kCouldNotCreateSession, destinations[i].ToString(true, true).GetChars(),
           added.GetText());
  }
}

void CoreDiscoveryManagerSession::EndDiscoverySessions() {
  if (!IsAttachedToServer()) return;
  // Walks all sessions of the server and picks the UDP ones by their type, so this session and
  // others of different kinds are left alone. The local reference keeps the session alive during
  // the call on it.
  for (HashtableIterator<const String*, AbstractReflectSessionRef, zorbel::DereferencingHashFunctor<String>> it(
           GetSessions());
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const AbstractReflectSessionRef session = it.GetValue();
    if (dynamic_cast<CoreDiscoverySession*>(session()) != nullptr) session()->EndSession();
  }
}

void CoreDiscoveryManagerSession::SendPings() {
  if (!IsAttachedToServer() || (mPing() == nullptr)) return;
  for (HashtableIterator<const String*, AbstractReflectSessionRef, zorbel::DereferencingHashFunctor<String>> it(
           GetSessions());
       it.HasCurrentKey(); it.IterateToNextEntry()) {
    const AbstractReflectSessionRef session = it.GetValue();
    // Every UDP session is handed the same ping Message, not a copy, so a receiver must not alter
    // it.
    if (dynamic_cast<CoreDiscoverySession*>(session()) != nullptr)
      session()->ReceiveMessageFromSession(*this, mPing, nullptr);
  }
}

// ---- Owner's Messages ------------------------------------------------------------------------------

void CoreDiscoveryManagerSession::MessageReceivedFromGateway(const MessageRef& /*signal*/, void* /*userData*/) {
  // Until none is left, which the count that comes with each Message tells (see the connection
  // manager session): a later Message brings its own wake-up byte.
  MessageRef msg;
  zorbel::int32 numLeft;
  while ((numLeft = mImplementation->TakeNextMessageFromOwner(msg)) >= 0) {
    if (msg() == nullptr) {  // the owner's order to end
      // Returns at once, so Messages queued behind the null one are not taken here.
      EndServer();
      return;
    }
    printf("%s", kMessageFromOwner);
    msg()->Print(stdout);
    if (numLeft == 0) break;
  }
}

// ---- Network changes ---------------------------------------------------------------------------------

void CoreDiscoveryManagerSession::NetworkInterfacesChanged(const Hashtable<String, zorbel::Void>& /*names*/) {
  // The old sessions must be ended before the new ones are added. EndDiscoverySessions chooses by
  // type alone, so in the reverse order it would end the new sessions as well.
  ZLOG(zorbel::ZORBEL_LOG_DEBUG, kInterfacesChanged);
  EndDiscoverySessions();  // removed by the server at the end of this loop pass
  AddNewCoreDiscoverySessions();
}

void CoreDiscoveryManagerSession::ComputerIsAboutToSleep() { mImplementation->PostSleepNotice(); }

void CoreDiscoveryManagerSession::ComputerJustWokeUp() { mImplementation->PostWakeNotice(); }

// ---- Records -------------------------------------------------------------------------------------------

uint64 CoreDiscoveryManagerSession::ExpiryFor(uint64 time) const {
  return (time == kNever) ? kNever : time + kLifetimeInIntervals * mQueryInterval;
}

uint32 CoreDiscoveryManagerSession::GetMaxRecords() const {
  // Multiplied in 64 bits and then capped, as the product can exceed 32 bits. A bound of 100
  // systems gives 1600 records; from 268435456 systems on, the product reaches 4294967296 and the
  // cap of 4294967295 applies.
  const uint64 most = uint64(mMaxKnownSystems) * kRecordsPerSystem;
  return (most > 0xFFFFFFFFull) ? 0xFFFFFFFFu : uint32(most);
}

void CoreDiscoveryManagerSession::CountSystemRecord(const String& systemName) {
  // A name not yet in the table starts at 0 and becomes 1 here, so an entry present always stands
  // for at least one record.
  uint32* count = mRecordsPerSystem.GetOrPut(systemName, 0);
  if (count) (*count)++;  // out of memory: reported by the table, the system goes uncounted
}

void CoreDiscoveryManagerSession::UncountSystemRecord(const String& systemName) {
  uint32* count = mRecordsPerSystem.FindValue(systemName);
  if (count == nullptr) return;
  // The entry goes when its last record does. MayStore compares the table's size with the bound,
  // so an entry left at 0 would keep occupying a system's place.
  if (--(*count) == 0) (void)mRecordsPerSystem.Remove(systemName);
  if (mRecordsPerSystem.GetCount() < mMaxKnownSystems) mWarnedOfSystemBound = false;
}

bool CoreDiscoveryManagerSession::MayStore(bool isNewRecord, const String* optSystemName, const String* optStoredName) {
  // Only a new key needs room in the record table. A reply under a known key passes this test even
  // when the table is full, so modules already kept go on being refreshed.
  if (isNewRecord && (mRecords.GetCount() >= GetMaxRecords())) {
    if (!mWarnedOfRecordBound) ZLOG(zorbel::ZORBEL_LOG_WARNING, kRecordBoundReached, unsigned(GetMaxRecords()));
    mWarnedOfRecordBound = true;
    return false;
  }
  // A reply needs a new system's place only if its name is neither the stored one nor counted
  // already. With a bound of 2 and systems A and B known, a reply naming A or B passes and one
  // naming C is refused, even if it would replace the only record of A. A reply without a name
  // takes up no system's place.
  const bool sameSystem = optSystemName && optStoredName && (*optSystemName == *optStoredName);
  if (optSystemName && !sameSystem && !mRecordsPerSystem.ContainsKey(*optSystemName) &&
      (mRecordsPerSystem.GetCount() >= mMaxKnownSystems)) {
    if (!mWarnedOfSystemBound) ZLOG(zorbel::ZORBEL_LOG_WARNING, kSystemBoundReached, unsigned(mMaxKnownSystems));
    mWarnedOfSystemBound = true;
    return false;
  }
  return true;
}

void CoreDiscoveryManagerSession::ReplyReceived(const IPAddressAndPort& destination, const IPAddressAndPort& source,
                                                const MessageRef& reply, uint64 now) {
  zorbel::int32 serialNumber = 0;
  // The serial number is part of the record's key, so a reply without one cannot be filed and is
  // ignored.
  if ((reply() == nullptr) || reply()->FindInt32(kDiscoveryReplySerialNumberField, serialNumber).IsError()) return;

  const DiscoveryRecordKey key(destination, source, uint32(serialNumber));
  // The lookup does not insert, so a reply refused by MayStore leaves no empty record behind.
  DiscoveryRecord* record = mRecords.FindValue(key);
  const String* systemName = SystemNameOf(reply);
  const String* storedName = record ? SystemNameOf(record->reply) : nullptr;
  // Refused whole, the expiry too: a record that a refused reply would move to a new system
  // keeps its old reply and expires unless that comes again.
  if (!MayStore(record == nullptr, systemName, storedName)) return;
  if (record == nullptr) {
    record = mRecords.GetOrPut(key);
    if (record == nullptr) return;  // out of memory: reported by the table
  }
  // Set before the comparison below, since an unchanged reply must still prolong the record's
  // life. With a 5 s interval, a reply heard at 12 s moves the expiry to 27 s.
  record->expiryTime = ExpiryFor(now);

  // The usual case of a module repeating itself ends here: no count changes and no report is asked
  // for.
  if ((record->reply() == reply()) || (record->reply() && (*record->reply() == *reply()))) return;
  // The counts move only when the name does. If a record changes from A to B, A loses one and B
  // gains one; a new record has no stored name and only adds.
  if (!(systemName && storedName && (*systemName == *storedName))) {
    if (storedName) UncountSystemRecord(*storedName);  // before the stored reply (and its name) goes
    if (systemName) CountSystemRecord(*systemName);
  }
  record->reply = reply;
  // Later changes before the next report find the flag set and need not ask again; one pulse
  // reports them all.
  if (!mChanged) {
    mChanged = true;
    InvalidatePulseTime();  // reported at once, not at the next ping
  }
}

bool CoreDiscoveryManagerSession::DropExpiredRecords(uint64 now) {
  bool dropped = false;
  // This iterator is a registered one, unlike the read-only walks elsewhere, because the current
  // entry is removed inside the loop.
  for (HashtableIterator<DiscoveryRecordKey, DiscoveryRecord> it(mRecords); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    if (now >= it.GetValue().expiryTime) {
      // The name lies in the record's reply, so it is uncounted before the record is removed.
      if (const String* systemName = SystemNameOf(it.GetValue().reply)) UncountSystemRecord(*systemName);
      (void)mRecords.Remove(it.GetKey());
      dropped = true;
    }
  }
  if (mRecords.GetCount() < GetMaxRecords()) mWarnedOfRecordBound = false;
  return dropped;
}

// ---- Pulses ----------------------------------------------------------------------------------------------

uint64 CoreDiscoveryManagerSession::GetPulseTime(const PulseTimes& times) {
  // Answering with the time of the call makes the pulse due immediately, whatever the next ping
  // time is.
  if (mChanged) return times.callTime;
  const uint64 base = AbstractReflectSession::GetPulseTime(times);
  return (mNextPingTime < base) ? mNextPingTime : base;
}

void CoreDiscoveryManagerSession::Pulse(const PulseTimes& times) {
  AbstractReflectSession::Pulse(times);
  const uint64 now = times.callTime;

  // A pulse an interval or more late means the thread was held up (or the computer slept): the
  // modules had no chance to be heard, so none may expire for the gap.
  if ((times.scheduledTime != kNever) && (now >= times.scheduledTime) && (now - times.scheduledTime >= mQueryInterval)) {
    const uint64 expiry = ExpiryFor(now);
    for (HashtableIterator<DiscoveryRecordKey, DiscoveryRecord> it(mRecords, zorbel::ITERATOR_FLAG_UNREGISTERED);
         it.HasCurrentKey(); it.IterateToNextEntry())
      it.GetValue().expiryTime = expiry;
  }

  if (now >= mNextPingTime) {
    SendPings();
    // Expiry is checked only when a ping is due, so a record can outlive its expiry time by up to
    // about one interval. With pings at 15 s and 20 s, a record that expires at 16 s goes at 20 s,
    // unless a reply refreshes it before then.
    if (DropExpiredRecords(now)) mChanged = true;
    // Counted from the present, not from the missed time, so a held-up thread sends one ping
    // afterwards and not a burst to catch up.
    mNextPingTime = now + mQueryInterval;
  }

  if (mChanged) {
    mChanged = false;
    Report();
  }
}

// ---- Merging and reporting --------------------------------------------------------------------------------

DiscoveredSystemTable CoreDiscoveryManagerSession::MergeRecords(const DiscoveryRecordTable& records) {
  DiscoveredSystemTable result;

  // The walk in key order, so that the winner among a module's records does not depend on the
  // order in which they arrived.
  Queue<const DiscoveryRecordKey*> order;
  // Room for every key is reserved first, so the additions below need no further memory. The queue
  // holds pointers into the records table, which must not change during the merge.
  if (order.EnsureSize(records.GetCount()).IsError()) return result;
  for (HashtableIterator<DiscoveryRecordKey, DiscoveryRecord> it(records, zorbel::ITERATOR_FLAG_UNREGISTERED);
       it.HasCurrentKey(); it.IterateToNextEntry())
    (void)order.AddTail(&it.GetKey());
  order.Sort([](const DiscoveryRecordKey* a, const DiscoveryRecordKey* b, void*) {
    return (*a < *b) ? -1 : ((*b < *a) ? 1 : 0);
  });

  // Two levels: system name, then serial number. Replies of one module heard through several
  // destinations or senders share a serial number and so fall into one entry.
  Hashtable<String, ModuleReplyTable> systems;
  for (uint32 i = 0; i < order.GetNumItems(); i++) {
    const DiscoveryRecord* record = records.FindValue(*order[i]);
    if ((record == nullptr) || (record->reply() == nullptr)) continue;
    const zorbel::Message& reply = *record->reply();
    zorbel::int32 serialNumber = 0;
    const String* systemName = nullptr;
    if (reply.FindInt32(kDiscoveryReplySerialNumberField, serialNumber).IsError() ||
        reply.FindString(kDiscoveryReplySystemNameField, 0, systemName).IsError())
      continue;
    ModuleReplyTable* modules = systems.GetOrPut(*systemName);
    if (modules) (void)modules->Put(uint32(serialNumber), record->reply);  // a later record keeps the first's place
  }

  for (HashtableIterator<String, ModuleReplyTable> s(systems, zorbel::ITERATOR_FLAG_UNREGISTERED); s.HasCurrentKey();
       s.IterateToNextEntry()) {
    MessageRef info = zorbel::GetMessageFromPool(0);
    if (info() == nullptr) continue;
    bool complete = true;
    for (HashtableIterator<uint32, MessageRef> m(s.GetValue(), zorbel::ITERATOR_FLAG_UNREGISTERED);
         m.HasCurrentKey() && complete; m.IterateToNextEntry())
      complete = info()->AddMessage(kDiscoveryModuleInfoField, m.GetValue()).IsOK();
    // A Message that lacks a module would be reported as a change that never happened.
    if (complete) (void)result.Put(s.GetKey(), info);
  }
  return result;
}

void CoreDiscoveryManagerSession::Report() {
  DiscoveredSystemTable merged = MergeRecords(mRecords);

  // Systems in the last report but not in the merge are posted as gone, with a null reference. If
  // A and B were reported and the merge holds a changed B and a new C, this loop posts A as gone
  // and the next posts B and C.
  for (HashtableIterator<String, ConstMessageRef> r(mReported, zorbel::ITERATOR_FLAG_UNREGISTERED); r.HasCurrentKey();
       r.IterateToNextEntry()) {
    if (!merged.ContainsKey(r.GetKey())) mImplementation->PostDiscoveryUpdate(r.GetKey(), ConstMessageRef());
  }
  for (HashtableIterator<String, ConstMessageRef> m(merged, zorbel::ITERATOR_FLAG_UNREGISTERED); m.HasCurrentKey();
       m.IterateToNextEntry()) {
    const ConstMessageRef* reported = mReported.FindValue(m.GetKey());
    if ((reported == nullptr) || !SameInformation(*reported, m.GetValue()))
      mImplementation->PostDiscoveryUpdate(m.GetKey(), m.GetValue());
  }
  // Comes last, since both loops compare with the previous report. The old table ends up in the
  // local variable and is released on return.
  mReported.SwapContents(merged, false);
}

}  // namespace orvacommon
