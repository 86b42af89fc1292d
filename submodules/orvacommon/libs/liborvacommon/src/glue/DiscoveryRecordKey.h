// orvacommon::DiscoveryRecordKey and orvacommon::DiscoveryRecord: one module reply as the discovery
// manager keeps it, filed under (the destination whose session heard it, the sender, the module's
// serial number).
//
// Keys order by destination, then sender (each by address as a 128-bit number, interface index,
// port), then serial number, all unsigned: the merge walks the records in that order, so that the
// reply which wins for a module heard several times does not depend on arrival order. Plain values;
// used on the discovery thread only.
#ifndef ORVACOMMON_GLUE_DISCOVERYRECORDKEY_H
#define ORVACOMMON_GLUE_DISCOVERYRECORDKEY_H

#include "message/Message.h"
#include "net/IPAddress.h"

namespace orvacommon {

class DiscoveryRecordKey {
 public:
  DiscoveryRecordKey() : mSerialNumber(0) {}
  DiscoveryRecordKey(const zorbel::IPAddressAndPort& destination, const zorbel::IPAddressAndPort& source,
                     zorbel::uint32 serialNumber)
      : mDestination(destination), mSource(source), mSerialNumber(serialNumber) {}

  const zorbel::IPAddressAndPort& GetDestination() const { return mDestination; }
  const zorbel::IPAddressAndPort& GetSource() const { return mSource; }
  zorbel::uint32 GetSerialNumber() const { return mSerialNumber; }

  /** Destination's hash + 3 x source's hash + serial number, wrapping. */
  zorbel::uint32 HashCode() const;

  bool operator==(const DiscoveryRecordKey& o) const {
    return (mDestination == o.mDestination) && (mSource == o.mSource) && (mSerialNumber == o.mSerialNumber);
  }
  bool operator!=(const DiscoveryRecordKey& o) const { return !(*this == o); }
  bool operator<(const DiscoveryRecordKey& o) const;

 private:
  zorbel::IPAddressAndPort mDestination;  // the discovery destination whose session got the reply
  zorbel::IPAddressAndPort mSource;       // the reply's sender
  zorbel::uint32 mSerialNumber;           // the reply's "sernum"
};

struct DiscoveryRecord {
  DiscoveryRecord() : expiryTime(0) {}

  /** The last reply for the key, "source" included; null until the first one is stored. */
  zorbel::MessageRef reply;
  /** Run-time clock microseconds at which the record is dropped unless refreshed. */
  zorbel::uint64 expiryTime;
};

}  // namespace orvacommon

#endif
