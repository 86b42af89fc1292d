// orvacommon::MatrixRowNameOrCommentCallbackRecord: the name or comment of the map or trajectory a
// matrix row uses: (MatrixRow ZoneGram Name X r), (MatrixRow ZoneGram Comment X r) with X = A or B,
// (MatrixRow Trajectory Name r), (MatrixRow Trajectory Comment r). It follows the row's map or
// trajectory number, (MatrixRow ZoneGram ID X r) or (MatrixRow Trajectory ID r), and through it the
// name-or-comment record of that object on the same gateway, (T Name k) or (T Comment k), moving
// that subscription whenever the number changes. A negative number follows nothing and shows the
// empty text; the value is unset until the number arrives. A write passes to the system unchanged.
//
// Pooled by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWNAMEORCOMMENTCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_MATRIXROWNAMEORCOMMENTCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class MatrixRowNameOrCommentCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** No number, no name followed. */
  MatrixRowNameOrCommentCallbackRecord();
  ~MatrixRowNameOrCommentCallbackRecord() override;

  /** The synthetic reset, then no number and no name followed. */
  void Reset() override;
  /** Subscribes the row's number address. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** Unset until the number arrives, then the followed name or comment. */
  void ComputeValue(ControlPointValue& out) override;
  /** A new number moves the name subscription; a value of the followed name is kept. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetIdAddress() const { return mIdAddress; }
  /** The all-zero address while no name is followed. */
  const ControlPointAddress& GetNameAddress() const { return mNameAddress; }

 private:
  void ClearFields();
  void SubscribeName();
  void DropName();

  ControlPointAddress mIdAddress;    // the row's map or trajectory number
  ControlPointValue mIdValue;
  ControlPointAddress mNameAddress;  // zero: none
  ControlPointValue mNameValue;      // the empty text while none
};

}  // namespace orvacommon

#endif
