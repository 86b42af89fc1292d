// zonegramsim::ControlPointService: the system's side of the control point protocol on the
// port-38002 sessions.
//
// Holds the served values (from the scenario; any other address answers its default from the
// address facts, the two clock addresses the simulated clock) and, per session, its subscribed
// addresses and event patterns. A value the system keeps under two addresses (a fading value and
// its TimeBase companion, a row's position and the row's time base: MirroredControlPoints) is
// stored and published under both, and an address that is not held answers as its mirror holds it. Requests and what they get:
//   'qnt1' "a"             subscribe; one 'qnr1' with the values of the addresses asked for
//   'qnt2' "a", 'qnt3'     unsubscribe those addresses, or all of them
//   'qnt4' "a" "v"         store; one 'qnr1' to every other session subscribed to any of them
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
// Lives on the simulator's loop thread; no locks.
#ifndef ZONEGRAMSIM_CONTROLPOINTSERVICE_H
#define ZONEGRAMSIM_CONTROLPOINTSERVICE_H

#include "ISessionOutput.h"
#include "SimulatedClock.h"
#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "regex/StringMatcher.h"
#include "support/Void.h"
#include "util/Hashtable.h"

namespace zonegramsim {

class ControlPointService {
 public:
  /** Most addresses one request may name. */
  static constexpr zorbel::uint32 kMaxAddressesPerRequest = 100000;

  typedef zorbel::Hashtable<orvacommon::ControlPointAddress, orvacommon::ControlPointValue> ValueTable;

  ControlPointService(ISessionOutput& output, const SimulatedClock& clock);

  /** A served value, set before any session exists (nothing is sent). */
  zorbel::status_t AddServedValue(const orvacommon::ControlPointAddress& address,
                                  const orvacommon::ControlPointValue& value);
  zorbel::uint32 GetNumServedValues() const { return mValues.GetCount(); }

  void SessionOpened(zorbel::uint32 sessionID);
  void SessionClosed(zorbel::uint32 sessionID);

  /** One request of a session: kOK when taken, kUnimplemented for an unknown what code, kBadData
   *  (or the set's status) for a request that cannot be read. Refusals are reported to the output. */
  zorbel::status_t HandleRequest(zorbel::uint32 sessionID, const zorbel::Message& request);

  /** A change on the system's side: stored and sent to every subscriber. */
  zorbel::status_t SetValue(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value);

  /** An event raised on the system's side. */
  void SendEvent(const zorbel::String& name);

  /** Sends the current clock to the subscribers of the two clock addresses. */
  void PushClockSamples();

  /** The value the system holds for the address now. */
  orvacommon::ControlPointValue GetCurrentValue(const orvacommon::ControlPointAddress& address) const;

 private:
  struct Client : public zorbel::RefCountable {
    zorbel::Hashtable<orvacommon::ControlPointAddress, zorbel::Void> subscriptions;
    zorbel::Hashtable<zorbel::String, zorbel::StringMatcherRef> eventPatterns;
  };
  typedef zorbel::Ref<Client> ClientRef;

  zorbel::status_t Subscribe(zorbel::uint32 sessionID, Client& client, const zorbel::Message& request);
  zorbel::status_t Unsubscribe(Client& client, const zorbel::Message& request);
  zorbel::status_t Write(zorbel::uint32 sessionID, const zorbel::Message& request, const char* valuesField,
                         zorbel::uint32 valuesIndex);
  zorbel::status_t TakeSetPair(zorbel::uint32 sessionID, const zorbel::Message& request);
  zorbel::status_t Answer(zorbel::uint32 sessionID, const zorbel::Message& request);
  zorbel::status_t Adjust(const zorbel::Message& request);
  zorbel::status_t ChangeEventPattern(Client& client, const zorbel::Message& request, bool add);
  void RaiseEvent(const zorbel::String& name);

  /** The address set of the request field, refused when it names too many addresses. */
  zorbel::status_t GetAddresses(const zorbel::Message& request, zorbel::uint32 index,
                                orvacommon::ControlPointAddressSetRef& out) const;
  /** Stores each changed value, and its mirror's, and sends every session but exceptSessionID
   *  (0: none) one 'qnr1' with the changes it subscribed to. */
  void StoreAndPublish(const ValueTable& requested, zorbel::uint32 exceptSessionID);
  /** Sends one Message of the what code with the pairs of the table ("k" first when given). */
  void SendValues(zorbel::uint32 sessionID, zorbel::uint32 what, const ValueTable& pairs,
                  const zorbel::String* optKey = nullptr);
  Client* FindClient(zorbel::uint32 sessionID) const;

  ISessionOutput& mOutput;
  const SimulatedClock& mClock;
  ValueTable mValues;
  zorbel::Hashtable<zorbel::uint32, ClientRef> mClients;  // by session ID, in opening order
};

}  // namespace zonegramsim

#endif
