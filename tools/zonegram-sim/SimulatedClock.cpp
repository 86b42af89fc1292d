/*
 * Derives the time afresh on each read, as elapsed run-time microseconds times 1000 plus the
 * start; reading changes no state.
 */
#include "SimulatedClock.h"

#include "system/TimeUtilityFunctions.h"

namespace zonegramsim {

SimulatedClock::SimulatedClock(zorbel::int64 startNanos)
    : mStartNanos(startNanos), mStartMicros(zorbel::GetRunTimeMicros()) {}

zorbel::int64 SimulatedClock::GetNanos() const {
  const zorbel::uint64 elapsedMicros = zorbel::GetRunTimeMicros() - mStartMicros;
  return mStartNanos + static_cast<zorbel::int64>(elapsedMicros * 1000);
}

}  // namespace zonegramsim
