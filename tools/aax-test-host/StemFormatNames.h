// aaxhost::StemFormatNames: the names a script uses for stem formats ("mono", "stereo", "5.1",
// "7.0" for 7.0 DTS, "7.0sdds", "ambi2", "empty" ...) and back. Pure functions.
#ifndef AAXHOST_STEMFORMATNAMES_H
#define AAXHOST_STEMFORMATNAMES_H

#include <cstdint>
#include <string>

namespace aaxhost {

/** True and the code for a name, or for a number (decimal or 0x hexadecimal). */
bool ParseStemFormat(const std::string& text, int32_t* outStemFormat);
/** The name of a code, or its hexadecimal form when it has none. */
std::string StemFormatName(int32_t stemFormat);

}  // namespace aaxhost

#endif
