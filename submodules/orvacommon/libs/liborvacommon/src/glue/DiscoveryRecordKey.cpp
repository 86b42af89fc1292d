#include "glue/DiscoveryRecordKey.h"

namespace orvacommon {

zorbel::uint32 DiscoveryRecordKey::HashCode() const {
  return zorbel::HashCodeOf(mDestination) + 3 * zorbel::HashCodeOf(mSource) + mSerialNumber;
}

bool DiscoveryRecordKey::operator<(const DiscoveryRecordKey& o) const {
  // IPAddressAndPort orders by address (high half, low half, interface index), then port.
  if (mDestination != o.mDestination) return mDestination < o.mDestination;
  if (mSource != o.mSource) return mSource < o.mSource;
  return mSerialNumber < o.mSerialNumber;
}

}  // namespace orvacommon
