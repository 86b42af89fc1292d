// orvacommon::PolarMatrixRowPositionCallbackRecord: a matrix row's position as radius and angle,
// (MatrixRow PolarPosition n), the point (radius, degrees) of the cartesian (MatrixRow Position n)
// it follows. A written polar point is turned into a cartesian point and written to the cartesian
// address (any other value is passed there unchanged); the polar write itself is withheld.
//
// Made by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_POLARMATRIXROWPOSITIONCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_POLARMATRIXROWPOSITIONCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class PolarMatrixRowPositionCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** The log line of an address without PolarPosition (the record then never gets a value). */
  static constexpr const char* kInappropriateAddressText =
      "PolarMatrixRowPositionCallbackRecord:  Inappropriate address [%s]\n";

  PolarMatrixRowPositionCallbackRecord();
  ~PolarMatrixRowPositionCallbackRecord() override;

  void Reset() override;
  /** Writes the cartesian form (status not looked at); always false. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Subscribes the cartesian address: the address with Position for PolarPosition. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  void ComputeValue(ControlPointValue& out) override;
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  const ControlPointAddress& GetCartesianAddress() const { return mCartesianAddress; }

 private:
  ControlPointAddress mCartesianAddress;  // zero until set up
  ControlPointValue mCartesianValue;
};

}  // namespace orvacommon

#endif
