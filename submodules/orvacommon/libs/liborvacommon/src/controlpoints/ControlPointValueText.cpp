// The two text forms of a control point value: ToString for logs and composite texts, and
// PrintToStream for console dumps.
#include <cstdarg>
#include <cstdio>

#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "support/HashFunctions.h"
#include "util/MiscUtilityFunctions.h"

namespace orvacommon {

using zorbel::String;
using zorbel::uint32;

namespace {

// The conversions expect a long long and two ints in this order. ToString and PrintToStream both
// reach it through TimeInfoText, so a change here alters both text forms.
const char* const kTimeInfoFormat = "ts=%lli clp=%i subcue=%i";
const char* const kNullText = "NULL";
const char* const kNullDumpText = "<null>";
constexpr uint32 kMessageTextNoRecursionLimit = 0xFFFFFFFF;
constexpr uint32 kHexDumpColumns = 16;  // bytes per row of a byte buffer's dump

String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut to 127 characters, because vsnprintf stops at the buffer size and reserves the
// terminator. Only short numeric texts may go through here; text of open length is appended as a
// String. The longest point text still fits: two negative floats of largest magnitude take 47
// characters each, 104 with "value(p)=" and the comma.
String Format(const char* format, ...) {
  char buf[128];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof(buf), format, args);
  va_end(args);
  return String(buf);
}

// The casts matter because variadic arguments are not converted to the format's types, and int64
// may be a plain long on some platforms.
String TimeInfoText(const ControlPointValue& v) {
  return Format(kTimeInfoFormat, static_cast<long long>(v.GetTimeStamp()), static_cast<int>(v.GetCueListPlayerIndex()),
                static_cast<int>(v.GetSubcueIndex()));
}

// The Message's own text form; until Message has one, its what code and size.
template <class M>
auto MessageText(const M& m, int) -> decltype(String(m.ToString(kMessageTextNoRecursionLimit, 0))) {
  return m.ToString(kMessageTextNoRecursionLimit, 0);
}
// Callers pass the int literal 0, so the overload above is the exact match and wins whenever its
// ToString expression compiles for M. Otherwise it drops out of overload resolution, and 0
// converts to long to select this one.
template <class M>
String MessageText(const M& m, long) {
  // The text ends its own line because PrintPayloadToStream adds no newline after it.
  return Format("Message: what=%u flatSize=%u\n", m.What(), m.FlattenedSize());
}

}  // namespace

// The type selects which union member may be read, so each case touches only its own payload.
String ControlPointValue::ToString(bool full) const {
  String ret;
  switch (GetType()) {
    case CPV_TYPE_UNSET: ret = "unset"; break;
    case CPV_TYPE_BOOL: ret = Format("value(b)=%i", mPayload.b ? 1 : 0); break;
    case CPV_TYPE_FLOAT: ret = Format("value(f)=%f", static_cast<double>(mPayload.f)); break;
    case CPV_TYPE_INT32: ret = Format("value(i)=%i", static_cast<int>(mPayload.i)); break;
    case CPV_TYPE_STRING: ret = String("value(s)=") + mPayload.s; break;
    case CPV_TYPE_POINT:
      ret = Format("value(p)=%f,%f", static_cast<double>(mPayload.p.x), static_cast<double>(mPayload.p.y));
      break;
    case CPV_TYPE_MESSAGE:
      // A null reference takes the pointer form even when full is set. The address matches how
      // operator== compares Messages, by identity.
      if (full && mPayload.m())
        ret = String("value(m)=") + MessageText(*mPayload.m(), 0);
      else
        ret = Format("value(m)=%p", static_cast<const void*>(mPayload.m()));
      break;
    case CPV_TYPE_GEOMETRY:
      // The flag is inverted: Print takes true for the short form.
      ret = String("value(C)=") + (mPayload.g.geometry() ? mPayload.g.geometry()->Print(!full) : String(kNullText));
      break;
    case CPV_TYPE_ADDRESS: ret = String("value(a)=") + mPayload.a.ToString(false); break;
    case CPV_TYPE_INT64: ret = Format("value(L)=%lli", static_cast<long long>(mPayload.l)); break;
    case CPV_TYPE_VALUE_SET:
      ret = String("value(v)=") + (mPayload.v() ? mPayload.v()->ToString() : String(kNullText));
      break;
    case CPV_TYPE_BYTE_BUFFER: {
      const zorbel::ByteBuffer* bb = mPayload.bb();
      // Content is condensed to a hash and size, so equal bytes in different buffers give the same
      // text. A null buffer shows 0 for both.
      ret = Format("value(B)=(hash=%u,size=%u)", bb ? zorbel::MurmurHash2(bb->GetBuffer(), bb->GetNumBytes(), 0) : 0,
                   bb ? bb->GetNumBytes() : 0);
      break;
    }
    case CPV_TYPE_TIME_BASE:
      ret = String("value(T)=") + (mPayload.t() ? mPayload.t()->ToString() : String(kNullText));
      break;
    default: ret = Format("type=%u???", GetType()); break;
  }
  // The placeholder is filled before appending, so a "%1" inside a string payload stays as it is.
  if (HasTimeInfo()) ret += String(" (%1)").SubstituteArg(TimeInfoText(*this));
  return ret;
}

// The prefix leaves the line open for the payload text to continue it.
void ControlPointValue::PrintToStream() const {
  if (HasTimeInfo())
    printf("CPV (@%s) ", TimeInfoText(*this).GetChars());
  else
    printf("CPV ");
  PrintPayloadToStream();
}

void ControlPointValue::PrintPayloadToStream() const {
  switch (GetType()) {
    case CPV_TYPE_UNSET: printf("unset\n"); break;
    case CPV_TYPE_BOOL: printf("value(b)=%i\n", mPayload.b ? 1 : 0); break;
    case CPV_TYPE_FLOAT: printf("value(f)=%f\n", static_cast<double>(mPayload.f)); break;
    case CPV_TYPE_INT32: printf("value(i)=%i\n", static_cast<int>(mPayload.i)); break;
    case CPV_TYPE_STRING: printf("value(s)=%s\n", mPayload.s.GetChars()); break;
    case CPV_TYPE_POINT:
      printf("value(p)=%f,%f\n", static_cast<double>(mPayload.p.x), static_cast<double>(mPayload.p.y));
      break;
    case CPV_TYPE_MESSAGE:
      // A null reference is finished on this line; otherwise the contents start on the next one.
      printf("value(m)=%s\n", mPayload.m() ? "" : kNullDumpText);
      if (mPayload.m()) printf("%s", MessageText(*mPayload.m(), 0).GetChars());
      break;
    case CPV_TYPE_GEOMETRY:
      printf("value(C)=%s\n", mPayload.g.geometry() ? "" : kNullDumpText);
      if (mPayload.g.geometry()) printf("%s\n", mPayload.g.geometry()->Print(false).GetChars());
      break;
    case CPV_TYPE_ADDRESS: printf("value(a)=%s\n", mPayload.a.ToString(false).GetChars()); break;
    case CPV_TYPE_INT64: printf("value(L)=%lli\n", static_cast<long long>(mPayload.l)); break;
    case CPV_TYPE_VALUE_SET:
      printf("value(v)=");
      if (mPayload.v()) mPayload.v()->PrintToStream();
      else printf("%s\n", kNullDumpText);
      break;
    case CPV_TYPE_BYTE_BUFFER:
      printf("value(B)=");
      // Unlike ToString, this writes out the bytes themselves.
      if (mPayload.bb()) zorbel::DumpHexBytes(mPayload.bb()->GetBuffer(), mPayload.bb()->GetNumBytes(), nullptr, kHexDumpColumns);
      else printf("%s\n", kNullDumpText);
      break;
    case CPV_TYPE_TIME_BASE:
      printf("value(T)=");
      if (mPayload.t()) mPayload.t()->PrintToStream();
      else printf("%s\n", kNullDumpText);
      break;
    default: printf("type=%u???\n", GetType()); break;
  }
}

}  // namespace orvacommon
