// zonegramsim::ControlPointService: the system's side of the control point protocol on the
// port-38002 sessions.
//
// Holds the served values (from the scenario; any other address answers its default from the
// address facts, the two clock addresses the simulated clock) and, per session, its subscribed
// addresses and event patterns. A value the system keeps under two addresses (a fading value and
// its TimeBase companion, a row's position and the row's time base: MirroredControlPoints) is
// stored and published under both, and an address that is not held answers as its mirror holds it.
// Requests and what they get:
//   'qnt1' "a"             subscribe; one 'qnr1' with the values of the addresses asked for
//   'qnt2' "a", 'qnt3'     unsubscribe those addresses, or all of them
//   'qnt4' "a" "v"         store; one 'qnr1' to every other session subscribed to any of them
//                          (to the writer as well with SetReportsWritesBack)
//   'qntA' "a" (two items) by the second item's archive: a value set, then the same as 'qnt4'
//                          with the sets as items 0 and 1 of "a"; an address set (the pair the
//                          library's gateways send), then both sets are read and nothing changes,
//                          since the pair means nothing to the system
//   'qnt7' "a" "k"         one 'qnr2' with "k", then the addresses and their values
//   'qnt;'                 nothing (requests are answered at once)
//   'qntD' "a" "v" ["minv"] ["maxv"]  adds each delta, clamps, stores; 'qnr1' to every subscriber,
//                          the adjusting session included (it cannot know the result)
//   'qntH' "evn"           one 'qnr5' with "evn" to every session with a matching pattern
//   'qntL' / 'qntM' "evn", 'qntN'  add, remove or clear event patterns (simple matcher syntax)
//   '!Pc9'                 a keep-alive or ping: the output answers it ('!Pr5', the same fields)
// Anything else is refused. A request naming more than kMaxAddressesPerRequest addresses is
// refused whole, so that a small archive cannot make the system store millions of entries.
//
// A request with addresses is served in steps (ContinueRequest), each a bounded number of
// addresses or one session's share of the changes, so that its owner can spread a large request
// over several turns of the loop; its answer goes out whole once the last step is done.
//
// Lives on the simulator's loop thread; no locks.
#ifndef ZONEGRAMSIM_CONTROLPOINTSERVICE_H
#define ZONEGRAMSIM_CONTROLPOINTSERVICE_H

#include "ISessionOutput.h"
#include "SimulatedClock.h"
#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "regex/StringMatcher.h"
#include "support/Void.h"
#include "util/Hashtable.h"
#include "util/Queue.h"

namespace zonegramsim {

class ControlPointService {
 public:
  /** Most addresses one request may name. */
  static constexpr zorbel::uint32 kMaxAddressesPerRequest = 100000;

  typedef zorbel::Hashtable<orvacommon::ControlPointAddress, orvacommon::ControlPointValue> ValueTable;

  ControlPointService(ISessionOutput& output, const SimulatedClock& clock);

  /** Whether a write is also reported to the session that made it (when it subscribed to the
   *  address), as a system that tells every subscriber of every change does; off by default. */
  void SetReportsWritesBack(bool reportsWritesBack) { mReportsWritesBack = reportsWritesBack; }

  /** A served value, set before any session exists (nothing is sent). */
  zorbel::status_t AddServedValue(const orvacommon::ControlPointAddress& address,
                                  const orvacommon::ControlPointValue& value);
  zorbel::uint32 GetNumServedValues() const { return mValues.GetCount(); }

  void SessionOpened(zorbel::uint32 sessionID);
  void SessionClosed(zorbel::uint32 sessionID);

  /** One request of a session: kOK when taken, kUnimplemented for an unknown what code, kBadData
   *  (or the set's status) for a request that cannot be read. A request with addresses is only
   *  begun: its work is done by ContinueRequest. The session's unfinished request, if any, is
   *  finished first. */
  zorbel::status_t HandleRequest(zorbel::uint32 sessionID, const zorbel::MessageRef& request);

  /** Whether the session's last request still has work to do. */
  bool HasUnfinishedRequest(zorbel::uint32 sessionID) const;

  /** One step of the session's unfinished request: up to maxAddresses of its addresses, or the
   *  share of its changes of one subscribed session. kOK, or the failure that ended the request. */
  zorbel::status_t ContinueRequest(zorbel::uint32 sessionID, zorbel::uint32 maxAddresses);

  /** A change on the system's side: stored and sent to every subscriber. */
  zorbel::status_t SetValue(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);

  /** An event raised on the system's side. */
  void SendEvent(const zorbel::String& name);

  /** Sends the current clock to the subscribers of the two clock addresses. */
  void PushClockSamples();

  /** The value the system holds for the address now. */
  orvacommon::ControlPointValue GetCurrentValue(const orvacommon::ControlPointAddress& address) const;

 private:
  // A request with addresses while it is being served: its sets, where the walk over them stands,
  // and what it gathered.
  struct Job {
    enum Kind : zorbel::uint8 { kNone = 0, kSubscribe, kUnsubscribe, kAnswer, kWrite, kAdjust };
    Kind kind = kNone;
    zorbel::MessageRef request;  // holds what the sets were read from
    orvacommon::ControlPointAddressSetRef addresses;
    orvacommon::ControlPointAddressSetIteratorRef it;
    orvacommon::ControlPointValueSetRef values, minimums, maximums;  // deltas for kAdjust
    orvacommon::ControlPointValueSetIteratorRef valueIt, minIt, maxIt;
    ValueTable table;       // the answer, or the changes
    zorbel::String key;     // kAnswer: the request's "k"
    bool walked = false;    // every address taken; changes are being told
    zorbel::Queue<zorbel::uint32> toTell;  // sessions still to be told of the changes
  };

  struct Client : public zorbel::RefCountable {
    zorbel::Hashtable<orvacommon::ControlPointAddress, zorbel::Void> subscriptions;
    zorbel::Hashtable<zorbel::String, zorbel::StringMatcherRef> eventPatterns;
    Job job;
  };
  typedef zorbel::Ref<Client> ClientRef;

  /** Begins the job of a request with addresses. */
  zorbel::status_t BeginJob(Client& client, Job::Kind kind, const zorbel::MessageRef& request, const char* valuesField,
                            zorbel::uint32 valuesIndex);
  /** 'qntA': a write job when the second archive is a value set, else both address sets read. */
  zorbel::status_t TakeSetPair(Client& client, const zorbel::MessageRef& request);
  /** Takes one address (and its values) into the job. */
  zorbel::status_t TakeAddress(Client& client, const orvacommon::ControlPointAddress& address);
  /** Every address is taken: answers, or stores the changes and lists who is to hear of them. */
  void FinishWalk(zorbel::uint32 sessionID, Client& client);
  void EndJob(Job& job);
  zorbel::status_t ChangeEventPattern(Client& client, const zorbel::Message& request, bool add);
  void RaiseEvent(const zorbel::String& name);

  /** The address set of the request field, refused when it names too many addresses. */
  zorbel::status_t GetAddresses(const zorbel::Message& request, zorbel::uint32 index,
                                orvacommon::ControlPointAddressSetRef& out) const;
  /** Adds to the changes each change's mirror, unless the changes name the mirror themselves. */
  void AddMirrors(ValueTable& changes) const;
  /** Stores each changed value, and its mirror's, and sends every session but exceptSessionID
   *  (0: none) one 'qnr1' with the changes it subscribed to. */
  void StoreAndPublish(const ValueTable& requested, zorbel::uint32 exceptSessionID);
  void Store(const ValueTable& changes);
  /** Sends the session one 'qnr1' with the changes it subscribed to; false when out of memory. */
  bool TellSubscriber(zorbel::uint32 sessionID, const Client& client, const ValueTable& changes);
  /** Sends one Message of the what code with the pairs of the table ("k" first when given). */
  void SendValues(zorbel::uint32 sessionID, zorbel::uint32 what, const ValueTable& pairs,
                  const zorbel::String* optKey = nullptr);
  Client* FindClient(zorbel::uint32 sessionID) const;

  ISessionOutput& mOutput;
  const SimulatedClock& mClock;
  bool mReportsWritesBack = false;
  ValueTable mValues;
  zorbel::Hashtable<zorbel::uint32, ClientRef> mClients;  // by session ID, in opening order
};

}  // namespace zonegramsim

#endif
