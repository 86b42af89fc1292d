#include "aax/ParameterIdHash.h"

namespace AAXClasses {

int32_t getParameterIdHash(const char* identifier) {
  // Unsigned arithmetic: the same bits as a wrapping signed fold, without its undefined overflow.
  uint32_t hash = 0;
  if (identifier == nullptr) return 0;
  for (const char* c = identifier; *c != '\0'; ++c)
    hash = hash * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
  return static_cast<int32_t>(hash);
}

}  // namespace AAXClasses
