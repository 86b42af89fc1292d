// The type codes of Message fields: four-character codes, the first character in the most
// significant byte ('BOOL' is 0x424F4F4C). Any other code names raw data or a flattenable object
// stored under that code.
#ifndef ZORBEL_MESSAGE_TYPECODES_H
#define ZORBEL_MESSAGE_TYPECODES_H

#include "support/ZorbelSupport.h"
#include "util/Flattenable.h"

namespace zorbel {

/** Look-up code that matches every type code; no field is meant to carry it. */
constexpr uint32 kAnyTypeCode = FourCC("ANYT");
constexpr uint32 kBoolTypeCode = FourCC("BOOL");
constexpr uint32 kDoubleTypeCode = FourCC("DBLE");
constexpr uint32 kFloatTypeCode = FourCC("FLOT");
constexpr uint32 kInt8TypeCode = FourCC("BYTE");
constexpr uint32 kInt16TypeCode = FourCC("SHRT");
constexpr uint32 kInt32TypeCode = FourCC("LONG");
constexpr uint32 kInt64TypeCode = FourCC("LLNG");
/** Untyped pointers: meaningful inside the process only, never flattened. */
constexpr uint32 kPointerTypeCode = FourCC("PNTR");
constexpr uint32 kPointTypeCode = FourCC("BPNT");
constexpr uint32 kRectTypeCode = FourCC("RECT");
constexpr uint32 kStringTypeCode = FourCC("CSTR");
constexpr uint32 kMessageTypeCode = FourCC("MSGG");
/** References to any reference-counted object: inside the process only, never flattened. */
constexpr uint32 kTagTypeCode = FourCC("MTAG");
// kRawDataTypeCode ('RAWT') comes with Flattenable.

}  // namespace zorbel

#endif
