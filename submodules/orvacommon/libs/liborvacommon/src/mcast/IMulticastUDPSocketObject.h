// orvacommon::IMulticastUDPSocketObject: a joined multicast receive socket of one meter stream with
// the thread that reads it. It has no operations of its own: its owner (the packet receiver) only
// holds it, and dropping the last reference stops its thread and closes its socket.
#ifndef ORVACOMMON_MCAST_IMULTICASTUDPSOCKETOBJECT_H
#define ORVACOMMON_MCAST_IMULTICASTUDPSOCKETOBJECT_H

#include "util/RefCount.h"

namespace orvacommon {

class IMulticastUDPSocketObject : public zorbel::RefCountable {
 public:
  ~IMulticastUDPSocketObject() override {}
};

typedef zorbel::ConstRef<IMulticastUDPSocketObject> ConstMulticastUDPSocketObjectRef;

}  // namespace orvacommon

#endif
