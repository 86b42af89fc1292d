// The zorbel library's clocks and sleeping, all in 64-bit microseconds.
//
// GetRunTimeMicros is monotonic: use it for intervals and wake-up times. GetCurrentTimeMicros is
// the wall clock since 1970: use it for dates. kNever (all ones) means "never" for both. Any thread
// may call these functions.
#ifndef ZORBEL_SYSTEM_TIMEUTILITYFUNCTIONS_H
#define ZORBEL_SYSTEM_TIMEUTILITYFUNCTIONS_H

#include "support/ZorbelSupport.h"

namespace zorbel {

/** timeType argument of GetCurrentTimeMicros: local time. Any other value gives UTC. */
constexpr uint32 kTimeTypeLocal = 1;
constexpr uint32 kTimeTypeUTC = 0;

/** Microseconds of the monotonic run-time clock, with millisecond resolution. It is built on a 32-bit
 *  millisecond counter whose wraps it counts, so it stays monotonic provided it is read at least once
 *  per wrap period (49.7 days). Never fails. */
uint64 GetRunTimeMicros();

/** Microseconds of a cheap monotonic clock of coarse resolution (a few milliseconds): for bounding
 *  slices of work that read the time very often, where the run-time clock's lock would cost more
 *  than the work it bounds. Not the run-time clock: never compare the two. Never fails. */
uint64 GetSliceClockMicros();

/** Microseconds of the monotonic clock at its full resolution: for measuring how long a piece of
 *  work took where the run-time clock's milliseconds are too coarse. A read costs tens of
 *  nanoseconds: not for loops that read the time per item. Not the run-time clock: never compare
 *  the two. Never fails. */
uint64 GetFineClockMicros();

/** Microseconds since 1970-01-01 00:00:00, local time for kTimeTypeLocal, otherwise UTC. */
uint64 GetCurrentTimeMicros(uint32 timeType = kTimeTypeUTC);

/** Sleeps for micros rounded up to whole milliseconds (0 does not sleep); kNever sleeps forever. */
status_t SleepMicros(uint64 micros);

/** The 32-bit millisecond counter the run-time clock is built on. */
using MillisecondCounterFunc = uint32 (*)();

/** Tests only: replaces the millisecond counter (null restores the system's monotonic clock). The
 *  wrap state is kept, so a replacement that reads lower than the last reading counts as one wrap. */
void SetMillisecondCounterForTesting(MillisecondCounterFunc counter);

}  // namespace zorbel

#endif
