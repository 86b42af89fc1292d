// Field access shared by the query filters' archive and match code: typed lookups that answer
// false instead of a status, so that "missing" and "absent, take the default" read plainly.
// Everything here only reads the Message and allocates nothing.
#ifndef ZORBEL_REGEX_QUERYFILTERFIELDS_H
#define ZORBEL_REGEX_QUERYFILTERFIELDS_H

#include <cstring>
#include <type_traits>

#include "message/Message.h"
#include "message/TypeCodes.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace zorbel {
namespace query_filter_fields {


/** The index-th item of the field of that name and type ('ANYT': any type): its bytes and their
 *  count. False for a missing field, another type or an index past the items. */
inline bool FindItem(const Message& msg, const String& name, uint32 typeCode, uint32 index,
                     const void*& data, uint32& numBytes) {
  data = nullptr;
  numBytes = 0;
  return msg.FindData(name, typeCode, index, &data, &numBytes).IsOK() && data != nullptr;
}

/** The value of a fixed-size item from its sizeof(T) stored bytes. */
template <class T>
void ReadFixed(const void* data, T& out) {
  if constexpr (std::is_same<T, bool>::value) {
    out = (*static_cast<const uint8*>(data) != 0);  // any non-zero byte is true
  } else {
    std::memcpy(&out, data, sizeof(T));
  }
}

/** Copies a fixed-size item of exactly sizeof(T) bytes; false (out untouched) otherwise. */
template <class T>
bool FindFixed(const Message& msg, const String& name, uint32 typeCode, uint32 index, T& out) {
  const void* data;
  uint32 numBytes;
  if (!FindItem(msg, name, typeCode, index, data, numBytes) || numBytes != sizeof(T)) return false;
  ReadFixed(data, out);
  return true;
}

}  // namespace query_filter_fields
}  // namespace zorbel

#endif
