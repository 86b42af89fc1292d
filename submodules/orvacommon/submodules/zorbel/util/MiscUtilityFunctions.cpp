#include "util/MiscUtilityFunctions.h"

namespace zorbel {

int64 ParseInt64(const char* text) {
  if (text == nullptr) return 0;

  bool negative = false;
  while (*text == '-') {
    negative = !negative;
    text++;
  }

  // Unsigned arithmetic: an overlong run wraps modulo 2^64 instead of overflowing a signed value.
  uint64 value = 0;
  while ((*text >= '0') && (*text <= '9')) {
    value = value * 10 + uint64(*text - '0');
    text++;
  }
  if (negative) value = uint64(0) - value;
  return static_cast<int64>(value);
}

}  // namespace zorbel
