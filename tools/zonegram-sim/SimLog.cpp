/*
 * Turns Messages and events into single lines of text. SummarizeFields walks the fields of a
 * Message and ItemText renders an item by its type code; a nested Message goes back to
 * SummarizeFields unless SetArchiveText recognises it as an address or value set. LogMessage and
 * LogEvent test IsEnabled first, then hand the text to Emit, which puts the time and kind before
 * it and passes the line to the file and the observer. Numbers in parentheses give the full count
 * where items or fields were cut.
 */
#include "SimLog.h"

#include <cctype>
#include <chrono>

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "message/TypeCodes.h"
#include "util/GatewayMessageFunctions.h"

namespace zonegramsim {

using zorbel::Message;
using zorbel::String;
using zorbel::int32;
using zorbel::uint32;

namespace {

// A line stays readable: a few items per field, a few fields per Message, short texts.
constexpr uint32 kMaxItemsShown = 4;
constexpr uint32 kMaxFieldsShown = 16;
constexpr uint32 kMaxTextShown = 80;
// The value texts end in their time information, which says nothing in a summary.
constexpr char kValueTimeInfoStart[] = " (ts=";
// A set is decoded whole to show its first items: beyond this archive size (some thousands of
// items) that costs the loop more than the answer it logs, so it is shown by its size.
constexpr uint32 kMaxDecodedSetArchiveBytes = 64 * 1024;
constexpr char kLargeSetArchiveFormat[] = "[set archive of %u bytes]";

String Number(const char* format, double value) {
  char buf[64];
  snprintf(buf, sizeof(buf), format, value);
  return String(buf);
}

String Integer(long long value) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%lli", value);
  return String(buf);
}

// Cuts at 80 and then adds three dots inside the quotes, so a shortened text can be told from one
// that just fits. Quotes within the text are not escaped.
String Quoted(const String& s) {
  String out("\"");
  out += (s.Length() > kMaxTextShown) ? s.Substring(0, kMaxTextShown) + "..." : s;
  out += "\"";
  return out;
}

// Drops everything from the first " (ts=" on; a text without it is kept whole.
String ShortValueText(const orvacommon::ControlPointValue& v) {
  String text = v.ToString();
  const int32 cut = text.IndexOf(kValueTimeInfoStart);
  return (cut >= 0) ? text.Substring(0, static_cast<uint32>(cut)) : text;
}

// "[first, second, ...](n)" for the items that GetNext yields, at most kMaxItemsShown shown.
template <class Iterator, class TextOf>
String ListText(Iterator& it, uint32 size, TextOf textOf) {
  // The size comes from the caller because the loop stops early: a set of six gives "[a, b, c, d,
  // ...](6)". An empty set gives "[](0)".
  String out("[");
  uint32 shown = 0;
  for (auto* item = it()->GetNext(); (item != nullptr) && (shown < kMaxItemsShown); item = it()->GetNext()) {
    if (shown++ > 0) out += ", ";
    out += textOf(*item);
  }
  if (size > shown) out += ", ...";
  out += "](";
  out += Integer(size);
  out += ")";
  return out;
}

// A nested set archive decoded; the empty text when the sub-Message is no set archive.
String SetArchiveText(const Message& parent, const String& name, uint32 index, const Message& archive) {
  // The last byte of the what code is masked off, so codes that differ only there count as the
  // same kind of set.
  const uint32 family = archive.What() & 0xFFFFFF00u;
  if ((family == zorbel::FourCC("csi\0")) || (family == zorbel::FourCC("cvi\0"))) {
    // The size is taken before decoding, as decoding is the costly part that the limit avoids.
    const uint32 archiveBytes = archive.FlattenedSize();
    if (archiveBytes > kMaxDecodedSetArchiveBytes) {
      char buf[64];
      snprintf(buf, sizeof(buf), kLargeSetArchiveFormat, unsigned(archiveBytes));
      return String(buf);
    }
  }
  if (family == zorbel::FourCC("csi\0")) {
    // The set is restored through the parent, by field name and index; archive itself serves for
    // the what code and the size.
    orvacommon::ControlPointAddressSetRef set = orvacommon::GetAddressSetFromMessage(parent, index, name.GetChars());
    orvacommon::ControlPointAddressSetIteratorRef it;
    if ((set() == nullptr) || set()->GetIterator(it).IsError()) return String("<bad address set>");
    return ListText(it, set()->GetSize(), [](const orvacommon::ControlPointAddress& a) { return a.ToString(); });
  }
  if (family == zorbel::FourCC("cvi\0")) {
    orvacommon::ControlPointValueSetRef set = orvacommon::GetValueSetFromMessage(parent, index, name.GetChars());
    orvacommon::ControlPointValueSetIteratorRef it;
    uint32 size = 0;
    if ((set() == nullptr) || set()->GetSize(size).IsError() || set()->GetIterator(it).IsError())
      return String("<bad value set>");
    return ListText(it, size, ShortValueText);
  }
  return String();
}

// The results of the Find calls are dropped on purpose: a failed one leaves the zero or false set
// before it, and the line is still written.
String ItemText(const Message& msg, const String& name, uint32 typeCode, uint32 index) {
  switch (typeCode) {
    case zorbel::kStringTypeCode: return Quoted(msg.GetString(name, "", index));
    case zorbel::kBoolTypeCode: {
      bool b = false;
      (void)msg.FindBool(name, index, b);
      return String(b ? "true" : "false");
    }
    case zorbel::kInt8TypeCode: {
      zorbel::int8 v = 0;
      (void)msg.FindInt8(name, index, v);
      return Integer(v);
    }
    case zorbel::kInt16TypeCode: {
      zorbel::int16 v = 0;
      (void)msg.FindInt16(name, index, v);
      return Integer(v);
    }
    case zorbel::kInt32TypeCode: {
      zorbel::int32 v = 0;
      (void)msg.FindInt32(name, index, v);
      return Integer(v);
    }
    case zorbel::kInt64TypeCode: {
      zorbel::int64 v = 0;
      (void)msg.FindInt64(name, index, v);
      return Integer(v);
    }
    case zorbel::kFloatTypeCode: {
      float v = 0;
      (void)msg.FindFloat(name, index, v);
      return Number("%g", v);
    }
    case zorbel::kDoubleTypeCode: {
      double v = 0;
      (void)msg.FindDouble(name, index, v);
      return Number("%g", v);
    }
    case zorbel::kPointTypeCode: {
      zorbel::Point p;
      (void)msg.FindPoint(name, index, p);
      // Two calls build one text, the first with the opening bracket and comma, the second with
      // the closing bracket: 0.5 and -0.25 give "(0.5,-0.25)".
      return Number("(%g,", p.x) + Number("%g)", p.y);
    }
    case zorbel::kMessageTypeCode: {
      zorbel::MessageRef sub;
      if (msg.FindMessage(name, index, sub).IsError()) return String("null");
      const String setText = SetArchiveText(msg, name, index, *sub());
      if (setText.HasChars()) return setText;
      // The nested call starts its own field count, so the limits hold per level rather than for
      // the line as a whole.
      return SimLog::WhatCodeText(sub()->What()) + "{" + SimLog::SummarizeFields(*sub()) + "}";
    }
    // A type without a case is shown by its type code instead of its content.
    default: return SimLog::WhatCodeText(typeCode);
  }
}

}  // namespace

namespace {

// Counts from the steady clock's own epoch, so a single reading means little except against
// another or as monotonic time.
zorbel::int64 SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SimLog::SimLog() : mStartMicros(SteadyMicros()), mClock(Clock::kSinceStart), mFile(stdout) {}

// 24 bytes hold the 20 digits of the largest 64-bit value and the terminator.
String SimLog::DecimalText(zorbel::uint64 value) {
  char buf[24];
  snprintf(buf, sizeof(buf), "%llu", (unsigned long long)value);
  return String(buf);
}

String SimLog::WhatCodeText(uint32 what) {
  // The highest byte comes first: 0x716e7431 reads 'qnt1'. One unprintable byte is enough to
  // switch the whole code to hexadecimal.
  char chars[5] = {char(what >> 24), char(what >> 16), char(what >> 8), char(what), 0};
  bool printable = true;
  for (int i = 0; i < 4; i++)
    if (!isprint(static_cast<unsigned char>(chars[i]))) printable = false;
  char buf[16];
  if (printable) {
    snprintf(buf, sizeof(buf), "'%s'", chars);
  } else {
    snprintf(buf, sizeof(buf), "0x%08x", what);
  }
  return String(buf);
}

String SimLog::SummarizeFields(const Message& msg) {
  String out;
  uint32 fieldsShown = 0;
  for (zorbel::MessageFieldIterator it = msg.GetFieldIterator(); it.HasData(); it++) {
    // Compared before it is counted up, so 16 fields are printed and a seventeenth brings the note
    // with the total; a Message of exactly 16 gets no note.
    if (fieldsShown++ == kMaxFieldsShown) {
      out += " ...(";
      out += Integer(msg.CountFields());
      out += " fields)";
      break;
    }
    const String& name = it.GetFieldName();
    const uint32 type = it.GetField().TypeCode();
    const uint32 count = it.GetField().GetNumItems();
    if (out.HasChars()) out += " ";
    out += name;
    out += "=";
    const bool isSet = (type == zorbel::kMessageTypeCode) && (count == 1);
    for (uint32 i = 0; (i < count) && (i < kMaxItemsShown); i++) {
      if (i > 0) out += ",";
      out += ItemText(msg, name, type, i);
    }
    // Six integers 1 to 6 print as "1,2,3,4,...(6)".
    if ((count > kMaxItemsShown) && !isSet) {
      out += ",...(";
      out += Integer(count);
      out += ")";
    }
  }
  return out;
}

void SimLog::LogMessage(const char* direction, const String& where, const Message& msg) {
  // Tested before any text is built, since summarizing a large Message costs far more than the
  // test.
  if (!IsEnabled()) return;
  String text = where;
  text += " ";
  text += WhatCodeText(msg.What());
  const String fields = SummarizeFields(msg);
  if (fields.HasChars()) {
    text += " ";
    text += fields;
  }
  Emit(direction, text);
}

void SimLog::LogEvent(const char* kind, const String& text) {
  if (IsEnabled()) Emit(kind, text);
}

// Both callers have tested IsEnabled, but the file and the observer are tested separately here
// because either may be absent.
void SimLog::Emit(const char* kind, const String& text) {
  char stamp[32];
  // The steady clock rather than the library's run-time clock, which counts whole milliseconds:
  // the log is where the latency of one Message is read.
  const zorbel::int64 now = SteadyMicros();
  const zorbel::uint64 elapsed = zorbel::uint64((mClock == Clock::kMonotonic) ? now : now - mStartMicros);
  // The fraction is padded to six digits, or 12345 microseconds would read as 0.12345 instead of
  // 0.012345.
  snprintf(stamp, sizeof(stamp), "%llu.%06llu ", (unsigned long long)(elapsed / 1000000),
           (unsigned long long)(elapsed % 1000000));
  String line(stamp);
  line += kind;
  line += " ";
  line += text;
  if (mFile) {
    fprintf(mFile, "%s\n", line.GetChars());
    // Flushed per line so that a program reading the file while the simulator runs sees the line
    // at once.
    fflush(mFile);
  }
  if (mObserver) mObserver(line);
}

}  // namespace zonegramsim
