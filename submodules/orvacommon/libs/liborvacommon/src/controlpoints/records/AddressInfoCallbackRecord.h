// orvacommon::AddressInfoCallbackRecord: the record of (Info a): the archive of the fixed facts of
// address a (value category, flags, default value and the rest), so that a client can learn them
// from the gateway like any control point. It has no inputs: the value is computed once, when the
// record is set up. Writes are withheld from the system and ignored.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_ADDRESSINFOCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_ADDRESSINFOCALLBACKRECORD_H

#include "controlpoints/records/ComputedOnceCallbackRecord.h"

namespace orvacommon {

class AddressInfoCallbackRecord : public ComputedOnceCallbackRecord {
 public:
  /** A Message holding the facts of the address without its Info token; a Message value without a
   *  Message when none can be had or the archive fails. */
  void ComputeValue(ControlPointValue& out) override;
};

}  // namespace orvacommon

#endif
