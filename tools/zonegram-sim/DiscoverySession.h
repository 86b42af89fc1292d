// zonegramsim::DiscoverySession: the system's discovery port (36000), joined to the discovery group
// on each chosen interface. Every datagram is one flattened Message without framing, both ways;
// each query gets the callback's answers, each sent as its own datagram to the query's sender.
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
  /** Largest datagram taken; a longer one is not read whole and counts for nothing. */
  static constexpr zorbel::uint32 kReceiveBufferSize = 4096;

  /** Appends the answers to a query from sender. */
  typedef std::function<void(const zorbel::Message& query, const zorbel::IPAddressAndPort& sender,
                             zorbel::Queue<zorbel::MessageRef>& answers)>
      QueryCallback;

  /** Add it to the server with the socket of MakeSocket. */
  explicit DiscoverySession(QueryCallback onQuery) : mOnQuery(std::move(onQuery)) {}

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
  QueryCallback mOnQuery;
};

}  // namespace zonegramsim

#endif
