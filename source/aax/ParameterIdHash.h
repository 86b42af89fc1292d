// The hash under which the adapter files a host parameter identifier: every byte up to the
// terminating zero, taken as a signed 8-bit value, folded in as hash * 31 + byte in 32-bit
// arithmetic. The table of the adapter takes the hash as unsigned modulo its slot count. The
// identifiers of one plug-in must have different hashes: two equal hashes share one entry.
// A pure function; any thread.
#ifndef AAX_PARAMETERIDHASH_H
#define AAX_PARAMETERIDHASH_H

#include <cstdint>

namespace AAXClasses {

/** The hash of a zero-terminated identifier; 0 for an empty one (and for null). */
int32_t getParameterIdHash(const char* identifier);

}  // namespace AAXClasses

#endif
