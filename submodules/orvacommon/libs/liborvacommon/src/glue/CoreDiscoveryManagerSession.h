// orvacommon::CoreDiscoveryManagerSession: the network side of discovery, inside the discovery
// thread's event loop.
//
// Once per query interval it hands the ping ('!Pc9', "dtype" = 1) to one CoreDiscoverySession per
// discovery destination, which sends it as one bare datagram. The replies ('!Pr5' with "sernum")
// that those sessions receive are kept here as records of (destination, sender, "sernum"), each
// expiring three intervals after its last reply; a pulse that comes an interval or more late (the
// thread was held up, the computer slept) pushes every expiry out first, so that the gap alone never
// drops a module. Whenever a record is added, changed or dropped, the records are merged into one
// information Message per "systemname" (what code 0, the modules' replies under "modinfo") and
// only the systems whose Message differs from the one last posted reach the module: found,
// changed, or gone (a null Message). The merge runs at most once per pass of the event loop, so
// however many replies of one system a pass reads, the module hears of it once.
//
// The records are bounded, so that forged replies cannot grow them without end: at most the
// module's number of known systems, and kRecordsPerSystem records for each of them. A reply that
// would need one more system or record is ignored (one warning, until enough expire for it to
// fit again); the replies of systems and records already kept still count.
//
// It rebuilds its UDP sessions when the network interfaces change (the records stay: those of the
// destinations that remain are refreshed, the others expire), passes sleep and wake on to the
// module, and ends the event loop at the owner's null Message. It is added with the thread's
// wake-up socket, read through a zorbel::SignalMessageIOGateway.
//
// Lives on the discovery thread only; its tables need no lock.
#ifndef ORVACOMMON_GLUE_COREDISCOVERYMANAGERSESSION_H
#define ORVACOMMON_GLUE_COREDISCOVERYMANAGERSESSION_H

#include "glue/CoreDiscoveryModule.h"
#include "glue/DiscoveryRecordKey.h"
#include "reflector/AbstractReflectSession.h"
#include "system/INetworkConfigChangesTarget.h"

namespace orvacommon {

class CoreDiscoveryImplementation;

/** Every module reply alive, by (destination, sender, serial number). */
using DiscoveryRecordTable = zorbel::Hashtable<DiscoveryRecordKey, DiscoveryRecord>;

class CoreDiscoveryManagerSession : public zorbel::AbstractReflectSession, public zorbel::INetworkConfigChangesTarget {
 public:
  /** Records kept at most per system that may be known: modules of a system, each heard on a few
   *  interfaces and from a few sender addresses. */
  static constexpr zorbel::uint32 kRecordsPerSystem = 16;

  /** Posts to implementation; pings every queryIntervalMicros (fixed for the session's life) and
   *  keeps at most maxKnownSystems systems. The first ping goes out at the first pulse. */
  CoreDiscoveryManagerSession(CoreDiscoveryImplementation* implementation, zorbel::uint64 queryIntervalMicros,
                              zorbel::uint32 maxKnownSystems = CoreDiscoveryModule::kDefaultMaxKnownSystems);
  ~CoreDiscoveryManagerSession() override;

  // ---- Server component and session ------------------------------------------------------------

  /** Builds the ping and the UDP sessions of the current destinations; "Out of Memory" without a
   *  ping. */
  zorbel::status_t AttachedToServer() override;

  /** Ends every UDP session. */
  void AboutToDetachFromServer() override;

  /** A signal gateway over the thread's wake-up socket. */
  /** Reads the thread's wake-up signal, its socket. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;

  /** The current time while a change waits to be reported, else the next ping time (or the
   *  session base's earlier wish). */
  zorbel::uint64 GetPulseTime(const zorbel::PulseTimes& times) override;

  /** Pings when due, drops expired records, reports changes. */
  void Pulse(const zorbel::PulseTimes& times) override;

  /** The owner queued Messages: a null one ends the event loop, others are printed and ignored. */
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

  // ---- Network changes ---------------------------------------------------------------------------

  /** Ends the UDP sessions and makes new ones for the destinations of now. */
  void NetworkInterfacesChanged(const zorbel::Hashtable<zorbel::String, zorbel::Void>& interfaceNames) override;
  void ComputerIsAboutToSleep() override;
  void ComputerJustWokeUp() override;

  // ---- Replies (called by the UDP sessions) ------------------------------------------------------

  /** Records a valid reply (see CoreDiscoverySession::ParseReply) heard by the session of
   *  destination from source, at run-time clock time now: the record's expiry becomes now + 3
   *  intervals; a reply that differs from the stored one replaces it and asks for a report at once.
   *  A reply that would make a record or a system beyond the bounds is ignored. */
  void ReplyReceived(const zorbel::IPAddressAndPort& destination, const zorbel::IPAddressAndPort& source,
                     const zorbel::MessageRef& reply, zorbel::uint64 now);

  /** Creates and adds one UDP session per discovery destination; none when the destinations
   *  cannot be had. Requires attachment. */
  void AddNewCoreDiscoverySessions();

  // ---- State (for diagnostics and tests) -----------------------------------------------------------

  const DiscoveryRecordTable& GetRecords() const { return mRecords; }
  /** The information Message last posted per system. */
  const DiscoveredSystemTable& GetReportedSystems() const { return mReported; }
  zorbel::uint64 GetNextPingTime() const { return mNextPingTime; }
  bool IsChangePending() const { return mChanged; }
  zorbel::uint64 GetQueryInterval() const { return mQueryInterval; }
  zorbel::uint32 GetMaxKnownSystems() const { return mMaxKnownSystems; }
  /** Most records kept: kRecordsPerSystem for each system that may be known. */
  zorbel::uint32 GetMaxRecords() const;
  /** The systems that the records name, each with its number of records. */
  const zorbel::Hashtable<zorbel::String, zorbel::uint32>& GetRecordsPerSystem() const { return mRecordsPerSystem; }

  /** The records merged into one information Message per system name, systems in the order in
   *  which their first module comes in key order. A record without a string "systemname" counts
   *  for no system; a module (name and serial number) heard in several records is listed once,
   *  with the reply of the last of them in key order. A system whose Message cannot be had is left
   *  out. */
  static DiscoveredSystemTable MergeRecords(const DiscoveryRecordTable& records);

 private:
  /** time + 3 intervals; never stays never. */
  zorbel::uint64 ExpiryFor(zorbel::uint64 time) const;
  /** Drops every record whose expiry time is not after now; true when any was dropped. */
  bool DropExpiredRecords(zorbel::uint64 now);
  /** Hands the ping to every UDP session of the server. */
  void SendPings();
  /** Ends every UDP session of the server. */
  void EndDiscoverySessions();
  /** Merges, posts what differs from the last report, and keeps the merge as the new report. */
  void Report();
  /** One more (or one fewer) record names the system. */
  void CountSystemRecord(const zorbel::String& systemName);
  void UncountSystemRecord(const zorbel::String& systemName);
  /** Whether a reply naming optSystemName (none: no system) may be stored under a record that
   *  names optStoredName now (none: no system, or a new record); warns once when not. */
  bool MayStore(bool isNewRecord, const zorbel::String* optSystemName, const zorbel::String* optStoredName);

  DiscoveryRecordTable mRecords;
  zorbel::Hashtable<zorbel::String, zorbel::uint32> mRecordsPerSystem;  // the records' systems, counted
  DiscoveredSystemTable mReported;              // the information Message last posted per system
  CoreDiscoveryImplementation* mImplementation;  // not owned; outlives the session
  const zorbel::uint64 mQueryInterval;
  const zorbel::uint32 mMaxKnownSystems;
  bool mWarnedOfSystemBound;                     // until the systems fall below the bound again
  bool mWarnedOfRecordBound;                     // until the records fall below the bound again
  zorbel::MessageRef mPing;                      // built at attachment, shared by every send
  zorbel::uint64 mNextPingTime;
  bool mChanged;                                 // a record changed since the last report
};

}  // namespace orvacommon

#endif
