/*
 * Turns a script's stem-format text into an AAX code and a code back into text, both from one
 * table. Text that matches no name is tried as a number, and a code with no name comes out in
 * hexadecimal, which the parser accepts again, so a code survives the trip both ways.
 */
#include "StemFormatNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "aax/sdk/AAX_StemFormat.h"

namespace aaxhost {

namespace {

struct NamedFormat {
  const char* name;
  int32_t code;
};

// Both directions scan from the top, so if two rows shared a code, the first would supply its
// name.
const NamedFormat kNames[] = {
    {"mono", AAX_eStemFormat_Mono},         {"stereo", AAX_eStemFormat_Stereo},
    {"lcr", AAX_eStemFormat_LCR},           {"lcrs", AAX_eStemFormat_LCRS},
    {"quad", AAX_eStemFormat_Quad},         {"5.0", AAX_eStemFormat_5_0},
    {"5.1", AAX_eStemFormat_5_1},           {"6.0", AAX_eStemFormat_6_0},
    {"6.1", AAX_eStemFormat_6_1},           {"7.0sdds", AAX_eStemFormat_7_0_SDDS},
    {"7.1sdds", AAX_eStemFormat_7_1_SDDS},  {"7.0", AAX_eStemFormat_7_0_DTS},
    {"7.1", AAX_eStemFormat_7_1_DTS},       {"7.0.2", AAX_eStemFormat_7_0_2},
    {"7.1.2", AAX_eStemFormat_7_1_2},       {"ambi1", AAX_eStemFormat_Ambi_1_ACN},
    {"ambi2", AAX_eStemFormat_Ambi_2_ACN},  {"ambi3", AAX_eStemFormat_Ambi_3_ACN},
    {"empty", AAX_eStemFormat_Empty},       {"none", AAX_eStemFormat_NoFormat},
};

}  // namespace

// Names match exactly, case included, and come before numbers, so "5.1" is found in the table
// while "5.3" fails at its dot. On false the output is left untouched.
bool ParseStemFormat(const std::string& text, int32_t* outStemFormat) {
  for (const NamedFormat& format : kNames)
    if (text == format.name) {
      *outStemFormat = format.code;
      return true;
    }
  // Without this, strtoll would stop at once on the terminator and empty text would pass as 0.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // The range spans signed and unsigned 32-bit spellings: "0xFFFFFFFE" reads as 4294967294 and is
  // stored as -2, the same as "-2".
  if ((errno != 0) || (*end != '\0') || (value < INT32_MIN) || (value > static_cast<long long>(UINT32_MAX))) return false;
  *outStemFormat = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

std::string StemFormatName(int32_t stemFormat) {
  for (const NamedFormat& format : kNames)
    if (format.code == stemFormat) return format.name;
  // The longest text is "0x" and eight digits, 11 bytes with the terminator.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", static_cast<uint32_t>(stemFormat));
  return text;
}

}  // namespace aaxhost
