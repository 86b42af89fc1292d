// orvacommon::ReceivedMeterData: one received meter packet as a metering socket thread hands it to
// the packet receiver: the sender, the decoded header, the whole datagram (header included) and
// the run-time clock after which the data counts as stale.
//
// Copied by value into the receiver's tables; a copy shares the payload buffer (one atomic count,
// no allocation). Made on a metering socket thread, then used on the message thread only.
#ifndef ORVACOMMON_MCAST_RECEIVEDMETERDATA_H
#define ORVACOMMON_MCAST_RECEIVEDMETERDATA_H

#include "mcast/UDPPacketHeaderInfo.h"
#include "net/IPAddress.h"
#include "util/ByteBuffer.h"

namespace orvacommon {

struct ReceivedMeterData {
  /** The socket objects count data as stale this long after it arrived. */
  static constexpr zorbel::uint64 kLifetimeMicros = 1000000;

  /** Sender address (with its interface index) and port. */
  zorbel::IPAddressAndPort fromIP;
  UDPPacketHeaderInfo header;
  /** The whole datagram, header included; null only in a record that holds no packet. */
  zorbel::ConstByteBufferRef payload;
  /** Run-time microseconds after which the data is stale (receive time + kLifetimeMicros). */
  zorbel::uint64 expTime = 0;

  /** "ReceivedMeterData:  fromIP=[..] numBytes=.. header=.. expTime=..". */
  zorbel::String ToString() const;
};

}  // namespace orvacommon

#endif
