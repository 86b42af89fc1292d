// orvacommon::SystemSetupAttributeCallbackRecord: the shared part of the records that follow one
// field of the system's setup node ("default/msetup/venues/10000"): the network settings text, the
// AVB failover bits and the AVB presentation time.
//
// Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_SYSTEMSETUPATTRIBUTECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_SYSTEMSETUPATTRIBUTECALLBACKRECORD_H

#include "controlpoints/records/AbstractDBObjectAttributeCallbackRecord.h"

namespace orvacommon {

class SystemSetupAttributeCallbackRecord : public AbstractDBObjectAttributeCallbackRecord {
 public:
  /** The path of the setup node, with the venue number in place of %1. */
  static constexpr const char* kSetupNodePathFormat = "default/msetup/venues/%1";
  /** The venue number of the system's own setup. */
  static constexpr zorbel::int32 kSetupVenue = 10000;

  /** The setup node's path. */
  zorbel::String GetAttributePath() const override;
};

}  // namespace orvacommon

#endif
