// zorbel::PulseNodeManager: the two steps an event loop applies to each of its pulse nodes, the
// query before its wait and the pulse after it. A stateless base of the event loop.
//
//   uint64 wakeUp = kNever;
//   for each node: QueryPulseTime(node, GetRunTimeMicros(), wakeUp);
//   ... wait for socket events until wakeUp ...
//   for each node: CallPulseIfDue(node, GetRunTimeMicros());
//
// A node is pulsed at most once per iteration, and only when its answer was still current when the
// pulse step reached it; after every pulse it is asked again. Used on the loop's thread only.
#ifndef ZORBEL_REFLECTOR_PULSENODEMANAGER_H
#define ZORBEL_REFLECTOR_PULSENODEMANAGER_H

#include "reflector/PulseNode.h"

namespace zorbel {

class PulseNodeManager {
 public:
  PulseNodeManager() = default;
  virtual ~PulseNodeManager() = default;

  /** Refreshes the node's answer when it is stale, then lowers runningMinimum to it (now: the
   *  loop's current run-time clock). */
  void QueryPulseTime(PulseNode& node, uint64 now, uint64& runningMinimum) const;

  /** Pulses the node when its answer is current and not later than now; afterwards the answer is
   *  stale (but kept, as the previous answer of the next query). */
  void CallPulseIfDue(PulseNode& node, uint64 now) const;
};

}  // namespace zorbel

#endif
