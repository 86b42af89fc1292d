// zorbel::UDPSocketDataIO: a PacketDataIO over a UDP socket (discovery and ping sessions).
//
// Write sends each datagram to every endpoint of its destination list, in order; a destination of
// the invalid address with port 0 (the one entry a new DataIO holds) means the socket's connected
// peer. Used by one thread at a time; takes no lock.
#ifndef ZORBEL_DATAIO_UDPSOCKETDATAIO_H
#define ZORBEL_DATAIO_UDPSOCKETDATAIO_H

#include "dataio/PacketDataIO.h"
#include "util/Queue.h"

namespace zorbel {

class UDPSocketDataIO : public PacketDataIO {
 public:
  /** Largest datagram read or written: fits an Ethernet frame with IPv6 and UDP headers to spare. */
  static constexpr uint32 kMaxPacketSize = 1388;

  /** Shares the socket and sets its blocking mode, taken only when the socket accepts it. */
  UDPSocketDataIO(const ConstSocketRef& socket, bool blocking);
  ~UDPSocketDataIO() override;

  uint32 GetMaximumPacketSize() const override { return mMaxPacketSize; }

  /** The first destination; the invalid endpoint when the list is empty. */
  const IPAddressAndPort& GetPacketSendDestination() const override;
  /** The destination list becomes exactly this one endpoint. */
  status_t SetPacketSendDestination(const IPAddressAndPort& destination) override;

  /** Every endpoint Write sends to. */
  const Queue<IPAddressAndPort>& GetPacketSendDestinations() const { return mDestinations; }
  /** Replaces the destination list (an empty list makes Write send nothing). */
  status_t SetPacketSendDestinations(const Queue<IPAddressAndPort>& destinations);

  int32 ReadFrom(void* buffer, uint32 size, IPAddressAndPort& retSource) override;
  int32 WriteTo(const void* bytes, uint32 size, const IPAddressAndPort& destination) override;

  /** One datagram to each destination: the largest count sent when any send worked, -1 when all
   *  failed, 0 with no destination. */
  int32 Write(const void* bytes, uint32 size) override;

  void FlushOutput() override {}
  void Shutdown() override;

  const ConstSocketRef& GetReadSelectSocket() const override { return mSocket; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mSocket; }

  bool IsBlocking() const { return mBlocking; }

 private:
  ConstSocketRef mSocket;  // null after Shutdown
  bool mBlocking;          // the socket's mode as this DataIO knows it
  Queue<IPAddressAndPort> mDestinations;
  uint32 mMaxPacketSize;
};

typedef Ref<UDPSocketDataIO> UDPSocketDataIORef;

}  // namespace zorbel

#endif
