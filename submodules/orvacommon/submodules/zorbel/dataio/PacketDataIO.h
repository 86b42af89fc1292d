// zorbel::PacketDataIO: a DataIO that moves whole datagrams, each with a source or a destination.
//
// Read is ReadFrom with the last-source field as the source, Write is WriteTo the send destination.
// DataIO is a virtual base, so an object combining several DataIO kinds has one DataIO part. Used
// by one thread at a time, like every DataIO.
#ifndef ZORBEL_DATAIO_PACKETDATAIO_H
#define ZORBEL_DATAIO_PACKETDATAIO_H

#include "dataio/DataIO.h"
#include "net/IPAddress.h"

namespace zorbel {

class PacketDataIO : public virtual DataIO {
 public:
  PacketDataIO() = default;

  /** Largest datagram this DataIO reads, or should be given to write, in bytes. */
  virtual uint32 GetMaximumPacketSize() const = 0;

  /** The source of the last datagram read; the invalid endpoint before any read. */
  virtual const IPAddressAndPort& GetSourceOfLastReadPacket() const { return mLastPacketSource; }

  /** Where Write sends. */
  virtual const IPAddressAndPort& GetPacketSendDestination() const = 0;
  virtual status_t SetPacketSendDestination(const IPAddressAndPort& destination) = 0;

  /** Reads one datagram and its source: bytes read, 0 when none is waiting, -1 on error. */
  virtual int32 ReadFrom(void* buffer, uint32 size, IPAddressAndPort& retSource) = 0;

  /** Sends one datagram to an endpoint: bytes sent, 0 when it cannot go now, -1 on error. */
  virtual int32 WriteTo(const void* bytes, uint32 size, const IPAddressAndPort& destination) = 0;

  int32 Read(void* buffer, uint32 size) override { return ReadFrom(buffer, size, mLastPacketSource); }
  int32 Write(const void* bytes, uint32 size) override { return WriteTo(bytes, size, GetPacketSendDestination()); }

 protected:
  IPAddressAndPort mLastPacketSource;
};

}  // namespace zorbel

#endif
