/*
 * Computes the value as the last step of set-up and refuses every write.
 */
#include "controlpoints/records/ComputedOnceCallbackRecord.h"

namespace orvacommon {

bool ComputedOnceCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void ComputedOnceCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                               const ControlPointAddress& address) {
  // Goes first, so that the computation starts with gateway and address already handed over.
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  UpdateValue();
}

}  // namespace orvacommon
