// orvacommon::PointDetailCallbackRecord: one coordinate of a matrix row's position as a float:
// (MatrixRow Position X n), (MatrixRow Position Y n), (MatrixRow PolarPosition Radius n),
// (MatrixRow PolarPosition Angle n), taken from the point of the address without its third token.
// A written float replaces that coordinate of the point, which is written to the point's address;
// the float write goes on to the system too.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_POINTDETAILCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_POINTDETAILCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class PointDetailCallbackRecord : public SyntheticCallbackRecord {
 public:
  PointDetailCallbackRecord();
  ~PointDetailCallbackRecord() override;

  void Reset() override;
  /** A float: the point with that coordinate is written to the point's address (kept here when
   *  that succeeds) and the answer is true. Anything else: false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Subscribes the point's address; Y and Angle take the second coordinate, the rest the first. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** The coordinate, or unset without a point. */
  void ComputeValue(ControlPointValue& out) override;
  /** A point is kept and recomputed; anything else only forgets the point (the value stays until
   *  something else recomputes it). */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetPointAddress() const { return mPointAddress; }

 private:
  ControlPointAddress mPointAddress;
  zorbel::int32 mComponent;  // 0 first coordinate, 1 second; -1 before the set-up
  float mPointX, mPointY;
  bool mHasPoint;
};

}  // namespace orvacommon

#endif
