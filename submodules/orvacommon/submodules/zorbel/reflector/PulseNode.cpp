/*
 * Defaults that leave a node without any scheduled pulse.
 */
#include "reflector/PulseNode.h"

namespace zorbel {

// kNever leaves the loop's wake-up time unchanged.
uint64 PulseNode::GetPulseTime(const PulseTimes&) { return kNever; }

void PulseNode::Pulse(const PulseTimes&) {}

}  // namespace zorbel
