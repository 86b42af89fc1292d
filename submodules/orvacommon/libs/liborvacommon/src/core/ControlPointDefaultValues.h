// The default value of each value category, and the default trajectory time base.
//
// Every address kind has a value category (0 to 118); most kinds show their category's default
// until the system reports a value. Each default is a process-wide constant built on first use
// (safely under concurrent first use) and kept until unload; any thread may ask.
#ifndef ORVACOMMON_CORE_CONTROLPOINTDEFAULTVALUES_H
#define ORVACOMMON_CORE_CONTROLPOINTDEFAULTVALUES_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

class ControlPointValue;
class TrajectoryPlaybackTimeBase;

/** Highest value category. */
constexpr zorbel::uint32 kMaxValueCategory = 118;

/** The default value of a category. A category above kMaxValueCategory answers the unset value.
 *  Categories 7, 20, 21, 22 and 35 have one default per address kind: asking for them logs an
 *  error and answers the unset value (the address facts carry those kinds' own defaults). */
const ControlPointValue& GetDefaultValueForCategory(zorbel::uint32 category);

/** The process-wide default time base (reset to the time-base defaults), neither pooled nor
 *  counted: values refer to it with uncounted references. */
const TrajectoryPlaybackTimeBase& GetDefaultTrajectoryPlaybackTimeBase();

}  // namespace orvacommon

#endif
