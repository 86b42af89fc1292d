// zonegramsim::DiscoverySession: the system's discovery port (36000), joined to the discovery group
// on each chosen interface. Every datagram is one flattened Message without framing, both ways;
// each query gets the callback's answers, each sent as its own datagram to the query's sender. A
// datagram longer than kMaxDatagramSize, or one that holds no Message, is refused whole and told
// to the refusal callback.
//
// Lives on the simulator's loop thread. Only made inside a private network namespace.
#ifndef ZONEGRAMSIM_DISCOVERYSESSION_H
#define ZONEGRAMSIM_DISCOVERYSESSION_H

#include <functional>

#include "net/IPAddress.h"
#include "reflector/AbstractReflectSession.h"
#include "util/Queue.h"

namespace zonegramsim {

class DiscoverySession : public zorbel::AbstractReflectSession {
 public:
  /** Datagrams read in one turn of the loop at most. */
  static constexpr zorbel::uint32 kMaxDatagramsPerTurn = 64;
  /** Largest datagram taken; a longer one counts for nothing, even when its first bytes hold a
   *  Message (as the plug-in's discovery reader refuses one). */
  static constexpr zorbel::uint32 kMaxDatagramSize = 4096;

  /** Appends the answers to a query from sender. */
  typedef std::function<void(const zorbel::Message& query, const zorbel::IPAddressAndPort& sender,
                             zorbel::Queue<zorbel::MessageRef>& answers)>
      QueryCallback;
  /** A refused datagram from sender, and why (for the log: "a datagram of more than 4096 bytes"). */
  typedef std::function<void(const zorbel::IPAddressAndPort& sender, const zorbel::String& why)> RefusalCallback;

  /** Add it to the server with the socket of MakeSocket. */
  DiscoverySession(QueryCallback onQuery, RefusalCallback onRefused)
      : mOnQuery(std::move(onQuery)), mOnRefused(std::move(onRefused)) {}

  /** A non-blocking UDP DataIO on the socket. */
  zorbel::DataIORef CreateDataIO(const zorbel::ConstSocketRef& socket) override;
  /** Reads, answers and sends; bytes read. */
  zorbel::int32 DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) override;
  void MessageReceivedFromGateway(const zorbel::MessageRef&, void*) override {}

  /** A UDP socket on port (any address) joined to each group (on the group's interface); null (and
   *  the reason in retError) on failure. */
  static zorbel::ConstSocketRef MakeSocket(zorbel::uint16 port, const zorbel::Queue<zorbel::IPAddress>& groups,
                                           zorbel::String& retError);

 private:
  /** One byte more than the longest datagram taken, so that a longer one shows as such instead of
   *  being cut to its first part. */
  static constexpr zorbel::uint32 kReceiveBufferSize = kMaxDatagramSize + 1;

  QueryCallback mOnQuery;
  RefusalCallback mOnRefused;
};

}  // namespace zonegramsim

#endif
