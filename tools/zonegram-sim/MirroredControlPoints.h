// zonegramsim::MirroredControlPoints: the control points whose value the system keeps under a
// second address as well, and how a value reads under that address.
//
// A client's value stack does not read these values where they are named. It reads a fading value
// (a row's trajectory crossfade and spread, the system level: the address kinds whose records fade)
// from its companion, the same address with TimeBase put in front, where a plain value means "no
// fade under way"; and it reads a row's position (MatrixRow Position n) from the row's time base
// (MatrixRow Trajectory TimeBase n), which holds the position of a row at rest. So that a scenario,
// an action or a client that names either address is seen under both, the service stores and
// publishes each change under its mirror too, and answers an address it does not hold from the
// value its mirror holds.
//
// Plain functions of constant address facts; any thread.
#ifndef ZONEGRAMSIM_MIRROREDCONTROLPOINTS_H
#define ZONEGRAMSIM_MIRROREDCONTROLPOINTS_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"

namespace zonegramsim {

class MirroredControlPoints {
 public:
  /** The other address of a mirrored pair (companion and fading address, row time base and row
   *  position); false for an address that has none. */
  static bool GetMirrorAddress(const orvacommon::ControlPointAddress& address,
                               orvacommon::ControlPointAddress& retMirror);

  /** How value, held under address, reads under its mirror; false when it has no such reading
   *  (a fade's breakpoint list, a position that is no point, a time base of a moving row).
   *  clockNanos stamps a time base made from a position. */
  static bool GetMirrorValue(const orvacommon::ControlPointAddress& address, const orvacommon::ControlPointValue& value,
                             zorbel::int64 clockNanos, orvacommon::ControlPointValue& retMirrorValue);
};

}  // namespace zonegramsim

#endif
