/*
 * Set-up finds the upper limit and aims four inputs at the delay, its trim and their bypass
 * switches; once all four have delivered, a new value on one of them leads to ComputeValue. The
 * delay's bypass is tested before the trim's, so it wins when both are on.
 */
#include "controlpoints/records/derived/EffectiveDelayCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "core/ControlPointAddressInfoTable.h"
#include "norm/CoreNormalizers.h"

namespace orvacommon {

using zorbel::int64;

EffectiveDelayCallbackRecord::EffectiveDelayCallbackRecord() : mMaxDelay(0) {}
EffectiveDelayCallbackRecord::~EffectiveDelayCallbackRecord() = default;

void EffectiveDelayCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                 const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  const ControlPointAddress delay = address.WithTokenRemoved(CPK_Effective);  // (T Delay n)
  const zorbel::uint32 keywords = delay.GetNumKeywords();
  const ControlPointAddress trim = delay.WithTokenInserted(keywords, CPK_Trim);  // (T Delay Trim n)

  // Found before the inputs are subscribed, because a held value can arrive inside SetInputAddress
  // and ask for a recompute that needs the limit.
  mMaxDelay = 0;
  const ControlPointAddressInfo& facts = GetControlPointAddressInfo(delay);
  if (facts.NumTokens != 0) {
    const ConstControlPointValueNormalizerRef normalizer = GetNormalizerForValueCategory(zorbel::uint32(facts.ValueCat));
    if (normalizer()) {
      const zorbel::uint32 flags = 0;
      mMaxDelay = normalizer()->Denormalize(ControlPointValue(1.0f), flags).GetInt64(0);
    }
  }

  IControlPointValueUpdateGateway* g = GetGateway();
  g->BeginUndoGroup(nullptr);
  SetInputAddress(EDELAY_CP_DELAY, delay);
  SetInputAddress(EDELAY_CP_DELAY_BYPASS, delay.WithTokenInserted(keywords, CPK_Bypass));
  SetInputAddress(EDELAY_CP_TRIM, trim);
  // The trim address is one keyword longer, so its own count places Bypass after Trim, ahead of
  // the index.
  SetInputAddress(EDELAY_CP_TRIM_BYPASS, trim.WithTokenInserted(trim.GetNumKeywords(), CPK_Bypass));
  g->EndUndoGroup(nullptr);
}

void EffectiveDelayCallbackRecord::ComputeValue(ControlPointValue& out) {
  if (GetInputValue(EDELAY_CP_DELAY_BYPASS).GetBool(false)) {
    out.SetInt64(0);
    return;
  }
  const int64 delay = GetInputValue(EDELAY_CP_DELAY).GetInt64(0);
  if (GetInputValue(EDELAY_CP_TRIM_BYPASS).GetBool(false)) {
    out.SetInt64(delay);  // passed through unclamped
    return;
  }
  // With a limit of 1000, 900 + 300 gives 1000 and 100 - 300 gives 0. Both operands share a sign
  // when the sum overflows, so the delay's sign tells which end was passed.
  int64 sum = 0;
  // Values from the wire may be anything: a sum beyond int64 counts as beyond either end.
  if (__builtin_add_overflow(delay, GetInputValue(EDELAY_CP_TRIM).GetInt64(0), &sum)) sum = (delay < 0) ? -1 : mMaxDelay;
  if (sum < 0) sum = 0;
  // A limit of 0, as without a normalizer, makes this result 0 whatever the sum.
  out.SetInt64((sum < mMaxDelay) ? sum : mMaxDelay);
}

}  // namespace orvacommon
