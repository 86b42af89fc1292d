#include "reflector/PulseNodeManager.h"

namespace zorbel {

void PulseNodeManager::QueryPulseTime(PulseNode& node, uint64 now, uint64& runningMinimum) const {
  if (!node.mPulseTimeValid) {
    // The flag goes up before the call, so that an invalidation made inside GetPulseTime (by the
    // node or by something it calls) counts and the node is asked again before the next wait.
    node.mPulseTimeValid = true;
    node.mCachedPulseTime = node.GetPulseTime(PulseTimes(now, node.mCachedPulseTime));
  }
  if (node.mCachedPulseTime < runningMinimum) runningMinimum = node.mCachedPulseTime;
}

void PulseNodeManager::CallPulseIfDue(PulseNode& node, uint64 now) const {
  if (node.mPulseTimeValid && now >= node.mCachedPulseTime) {
    node.Pulse(PulseTimes(now, node.mCachedPulseTime));
    // Not InvalidatePulseTime: the due time stays as the previous answer of the next query,
    // unless the node invalidated itself inside Pulse (then it is already kNever).
    node.mPulseTimeValid = false;
  }
}

}  // namespace zorbel
