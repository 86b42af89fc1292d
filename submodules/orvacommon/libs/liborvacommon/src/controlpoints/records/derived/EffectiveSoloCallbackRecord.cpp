/*
 * Two switches are subscribed at set-up, the type's master solo and the item's own, and once both
 * have delivered they are combined into one bool, which effective level records take as an input.
 */
#include "controlpoints/records/derived/EffectiveSoloCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"

namespace orvacommon {

EffectiveSoloCallbackRecord::EffectiveSoloCallbackRecord() = default;
EffectiveSoloCallbackRecord::~EffectiveSoloCallbackRecord() = default;

void EffectiveSoloCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  IControlPointValueUpdateGateway* g = GetGateway();
  g->BeginUndoGroup(nullptr);
  // The first token names the type: (Output Effective Solo 3) follows (Master Output Solo) and
  // (Output Solo 3).
  SetInputAddress(ESOLO_CP_MASTER_SOLO, ControlPointAddress(CPK_Master, address.GetToken(0), CPK_Solo));
  SetInputAddress(ESOLO_CP_SOLO, address.WithTokenRemoved(CPK_Effective));
  g->EndUndoGroup(nullptr);
}

void EffectiveSoloCallbackRecord::ComputeValue(ControlPointValue& out) {
  const bool soloActive = GetInputValue(ESOLO_CP_MASTER_SOLO).GetBool(false);
  // While the master solo is off, the item's own switch has no effect.
  out.SetBool(!soloActive || GetInputValue(ESOLO_CP_SOLO).GetBool(false));
}

}  // namespace orvacommon
