// orvacommon::IUDPPacketReceiver: what a metering socket object calls, on the message thread, when
// it dispatches what its thread collected for one meter stream. A batch of queued packets arrives
// as BeginPacketBatch, PacketReceived once per packet in queue order, EndPacketBatch;
// ExpireMeterData follows when the newest data of one of the socket's stream keys went stale;
// SetStreamIsPanicked (stream, true) when no datagram of the stream arrived for three seconds and
// (stream, false) when they come back.
//
// The receiver owns the counted reference to each socket object it obtained; dropping it stops
// the object's thread, so the receiver is not called any more afterwards.
#ifndef ORVACOMMON_MCAST_IUDPPACKETRECEIVER_H
#define ORVACOMMON_MCAST_IUDPPACKETRECEIVER_H

#include "mcast/ReceivedMeterData.h"

namespace orvacommon {

class IUDPPacketReceiver {
 public:
  virtual ~IUDPPacketReceiver() {}
  virtual void BeginPacketBatch() = 0;
  virtual void PacketReceived(const ReceivedMeterData& packet) = 0;
  virtual void EndPacketBatch() = 0;
  virtual void ExpireMeterData() = 0;
  virtual void SetStreamIsPanicked(zorbel::uint8 meterStreamID, bool isPanicked) = 0;
};

}  // namespace orvacommon

#endif
