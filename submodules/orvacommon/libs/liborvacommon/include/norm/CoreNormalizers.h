// Free functions of the normalizer library: the range clamp of the value-parsing normalizers,
// the sample-count conversion used for delay limits, and the text of a service-discovery port key.
//
// Pure functions of their arguments: any thread may call them.
#ifndef ORVACOMMON_NORM_CORENORMALIZERS_H
#define ORVACOMMON_NORM_CORENORMALIZERS_H

#include "controlpoints/ControlPointValue.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

/** The value kept inside minimum .. maximum, or with flags bit 0 (a relative value) inside
 *  (minimum - maximum) .. (maximum - minimum): the lower end when the value is below it, else the
 *  upper end when above, else the value (ControlPointValue ordering: by type, then payload). */
ControlPointValue ClampValueToRange(const ControlPointValue& value, const ControlPointValue& minimum,
                                    const ControlPointValue& maximum, const zorbel::uint32& flags);

/** Nanoseconds of a sample count at 96 kHz, rounded half up; a negative count gives the negated
 *  result of its magnitude. INT64_MAX (no limit) stays INT64_MAX; a result beyond 64 bits
 *  saturates at INT64_MAX (INT64_MIN for negative counts, INT64_MIN itself included). */
zorbel::int64 SamplesToNanoseconds(zorbel::int64 samples);

/** "b3/b2/b0" of the key's bytes (b3 the most significant), or "255/255/b0" when b0 is not 0;
 *  byte b1 is never shown. */
zorbel::String PortKeyToString(zorbel::uint32 portKey);

}  // namespace orvacommon

#endif
