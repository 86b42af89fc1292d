// orvacommon::IMulticastUDPSocketProvider: the maker of the metering socket objects, implemented
// by the connection, which outlives every packet receiver it is given to.
//
// The receiver asks it once per meter stream it joins; the provider asks the geometry for the
// stream's joined receive socket (MeterGeometry::CreateUDPMulticastReceiveSocket) and starts a
// socket object whose thread hands the stream's packets to the receiver. Called on the message
// thread.
#ifndef ORVACOMMON_MCAST_IMULTICASTUDPSOCKETPROVIDER_H
#define ORVACOMMON_MCAST_IMULTICASTUDPSOCKETPROVIDER_H

#include "mcast/IMulticastUDPSocketObject.h"

namespace orvacommon {

class IUDPPacketReceiver;
class MeterGeometry;

class IMulticastUDPSocketProvider {
 public:
  virtual ~IMulticastUDPSocketProvider() {}

  /** Sets retObject to a running socket object of meterStream for receiver; leaves it null (and
   *  answers an error) when the stream's socket cannot be made. */
  virtual zorbel::status_t CreateMulticastUDPSocketObject(ConstMulticastUDPSocketObjectRef& retObject,
                                                          IUDPPacketReceiver* receiver,
                                                          const MeterGeometry& geometry,
                                                          zorbel::uint8 meterStream) = 0;
};

}  // namespace orvacommon

#endif
