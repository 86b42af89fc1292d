// zonegramsim::SimulatedClock: the simulated system's clock, in nanoseconds, running at the rate of
// the host's monotonic clock from a chosen start value.
//
// It answers (System TimeBase) and (System LowLevel TimeBase). A plain value; any thread may read it.
#ifndef ZONEGRAMSIM_SIMULATEDCLOCK_H
#define ZONEGRAMSIM_SIMULATEDCLOCK_H

#include "support/ZorbelSupport.h"

namespace zonegramsim {

class SimulatedClock {
 public:
  /** The clock reads startNanos now. */
  explicit SimulatedClock(zorbel::int64 startNanos = 0);

  /** The start value plus the run time since construction. */
  zorbel::int64 GetNanos() const;

 private:
  zorbel::int64 mStartNanos;
  zorbel::uint64 mStartMicros;  // run-time clock at construction
};

}  // namespace zonegramsim

#endif
