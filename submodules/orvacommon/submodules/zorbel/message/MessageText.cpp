// The text form of a Message, of its fields and of the field arrays: what the system writes into
// its logs when it dumps a Message. The texts are fixed: tools and people read them.
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "message/FixedSizeFlatObjectArray.h"
#include "message/FlatCountableRefDataArray.h"
#include "message/Message.h"
#include "message/MessageByteFormat.h"
#include "message/MessageItems.h"
#include "message/PrimitiveTypeDataArray.h"
#include "message/StringDataArray.h"
#include "message/TagDataArray.h"

namespace zorbel {

using zorbel_message_imp::MessageField;

namespace {

// The code is shown as text, signed decimal and hex: 0x504D3030 gives what='PM00'
// (1347235888/0x504d3030).
constexpr char kMessageHeaderFormat[] = "Message:  what='%s' (%i/0x%x), entryCount=%i, flatSize=%u checksum=%u\n";
// The entry line is split around the field name, which is appended straight to the String; a long
// name is therefore not cut by the 512-char buffer of AppendFormat.
constexpr char kEntryLineStart[] = "  Entry: Name=[";
constexpr char kEntryLineFormat[] = "], GetNumItems()=%i, TypeCode()='%s' (%i) flatSize=%u checksum=%u\n";
constexpr char kItemLineStartFormat[] = "    %u. ";
constexpr char kNestedMessageFormat[] = "[what='%s' (%i/0x%x), flattenedSize=%u, numFields=%u]\n";
constexpr char kNullItemText[] = "[NULL]";
constexpr char kRawSizeFormat[] = "[flattenedSize=%u] ";
constexpr char kRawByteFormat[] = "%02x";
constexpr char kRawMoreText[] = " ...";
constexpr char kPointFormat[] = "Point: x=%f y=%f";
constexpr char kRectFormat[] = "Rect: leftTop=(%f,%f) rightBottom=(%f,%f)";
constexpr char kPointerFormat[] = "%p";
// The inline formats carry their own brackets, while AppendPrimitiveItem puts them around an
// array's format. Both must give the same text: an int32 of 5 is "[5]" inline and in an array.
constexpr char kInlineIntFormat[] = "[%i]";
constexpr char kInlineInt64Format[] = "[%lli]";
constexpr char kInlineFloatFormat[] = "[%f]";
constexpr char kInlinePointerFormat[] = "[%p]";

// Raw items show at most this many of their bytes.
constexpr uint32 kMaxRawBytesShown = 10;
// Nested Messages are indented this many spaces further than their parent.
constexpr uint32 kNestedIndent = 3;

// The attribute has the compiler check the arguments against the format: the format is parameter 2
// and its values start at parameter 3.
void AppendFormat(String& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(String& s, const char* format, ...) {
  char text[512];  // room for the longest item text: a double of 309 digits
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // A negative result means formatting failed and the buffer holds nothing to rely on, so nothing
  // is appended.
  if (n >= 0) s += text;  // every format here fits; a longer text would be cut
}

void StartItemLine(String& s, uint32 indentLevel, uint32 index) {
  AppendIndent(indentLevel, s);
  AppendFormat(s, kItemLineStartFormat, index);
}

// How %p looks is up to the C library, so this text can differ between platforms.
void AppendPointerText(String& s, const void* p) { AppendFormat(s, kPointerFormat, p); }

// One primitive item in its array's format, in brackets.
template <class T>
void AppendPrimitiveItem(String& s, const char* format, T value) {
  char text[512];
  // The format is no literal here, so the compiler cannot check it. Each branch casts to the type
  // that GetFormatString's conversion reads: long long for "%lli", double for "%f" and "%lf", int
  // for "%i". Change the two together.
  if constexpr (std::is_same<T, int64>::value) {
    snprintf(text, sizeof(text), format, static_cast<long long>(value));
  } else if constexpr (std::is_floating_point<T>::value) {
    // The longest double takes a sign, 309 digits, a point and 6 decimals, 317 characters, so the
    // buffer holds it.
    snprintf(text, sizeof(text), format, static_cast<double>(value));
  } else if constexpr (std::is_pointer<T>::value) {
    snprintf(text, sizeof(text), format, value);
  } else {
    snprintf(text, sizeof(text), format, static_cast<int>(value));
  }
  s += "[";
  s += text;
  s += "]";
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------
void AppendIndent(uint32 count, String& s) {
  for (uint32 i = 0; i < count; i++) s += ' ';
}

// Returns out so that the call can stand among the arguments of a format; the caller's buffer must
// live until that text is used.
const char* CodeToText(uint32 code, char out[5]) {
  for (int i = 0; i < 4; i++) {
    const uint8 c = uint8(code >> (8 * (3 - i)));
    out[i] = (c >= 32 && c <= 126) ? char(c) : '?';
  }
  out[4] = '\0';
  return out;
}

// The text is appended as it stands, not used as a format, so its length is not bounded and a
// percent sign in it is harmless.
void AddItemLine(String& s, uint32 indentLevel, uint32 index, const char* itemText) {
  StartItemLine(s, indentLevel, index);
  s += itemText;
  s += '\n';
}

void AddFlatItemToString(String& s, uint32 indentLevel, uint32 index, const FlatCountable* item) {
  StartItemLine(s, indentLevel, index);
  const uint8* bytes = nullptr;
  uint32 numBytes = 0;
  // Declared outside the branch because bytes points into its buffer until the loop below has
  // printed them.
  ByteBufferRef scratch;
  // A cast of null gives null, so a null item passes both branches with numBytes at 0 and ends as
  // "[NULL]".
  const ByteBuffer* buffer = dynamic_cast<const ByteBuffer*>(item);
  if (buffer) {
    bytes = buffer->GetBuffer();
    numBytes = buffer->GetNumBytes();
  } else if (item) {
    scratch = FlattenToByteBuffer(*item);  // null when memory ran out or the object is too large
    if (scratch()) {
      bytes = scratch()->GetBuffer();
      numBytes = scratch()->GetNumBytes();
    }
  }
  // An empty byte buffer is still an object: it shows "[flattenedSize=0] " with no byte list, not
  // "[NULL]".
  if (buffer == nullptr && numBytes == 0) {
    s += kNullItemText;  // no object, or one whose form has no bytes
  } else {
    AppendFormat(s, kRawSizeFormat, numBytes);
    if (numBytes > 0) {
      s += '[';
      // Twelve bytes 00 to 0b show as "[00 01 02 03 04 05 06 07 08 09 ...]"; exactly ten show
      // without the dots.
      const uint32 shown = (numBytes < kMaxRawBytesShown) ? numBytes : kMaxRawBytesShown;
      for (uint32 i = 0; i < shown; i++) {
        if (i > 0) s += ' ';
        // The bytes are unsigned, so each gives two digits; a signed char of 0xff would be widened
        // and print as ffffffff.
        AppendFormat(s, kRawByteFormat, bytes[i]);
      }
      if (numBytes > kMaxRawBytesShown) s += kRawMoreText;
      s += ']';
    }
  }
  s += '\n';
}

void AddMessageItemToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel, uint32 index,
                            const Message* item) {
  StartItemLine(s, indentLevel, index);
  if (item == nullptr) {
    s += kNullItemText;
    s += '\n';
    return;
  }
  char code[5];
  AppendFormat(s, kNestedMessageFormat, CodeToText(item->What(), code), int32(item->What()), item->What(),
               item->FlattenedSize(), item->CountFields());
  // This and Message::AddToString call each other, one level less each time. With 1 at indent 0,
  // the nested header stands at indent 3 and Messages inside that one get only their summary line.
  // The test also keeps the unsigned level from wrapping at 0.
  if (maxRecurseLevel > 0) item->AddToString(s, maxRecurseLevel - 1, indentLevel + kNestedIndent);
}

String Point::ToString() const {
  String s;
  AppendFormat(s, kPointFormat, double(x), double(y));
  return s;
}

String Rect::ToString() const {
  String s;
  AppendFormat(s, kRectFormat, double(left), double(top), double(right), double(bottom));
  return s;
}

// ---- Message --------------------------------------------------------------------------------
String Message::ToString(uint32 maxRecurseLevel, uint32 indentLevel) const {
  String s;
  AddToString(s, maxRecurseLevel, indentLevel);
  return s;
}

void Message::Print(FILE* file, uint32 maxRecurseLevel, uint32 indentLevel) const {
  // The text goes through "%s" because names and strings in it may hold percent signs. It is built
  // whole in memory before anything is written.
  fprintf(file ? file : stdout, "%s", ToString(maxRecurseLevel, indentLevel).GetChars());
}

// Writes the header, then for each field an entry line followed by its items. maxRecurseLevel is
// handed on unchanged: only stepping into a nested Message uses up a level.
void Message::AddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const {
  char code[5];
  AppendIndent(indentLevel, s);
  AppendFormat(s, kMessageHeaderFormat, CodeToText(mWhat, code), int32(mWhat), mWhat, int32(mFields.GetCount()),
               FlattenedSize(), CalculateChecksum(false));
  for (HashtableIterator<String, MessageField> it(mFields, ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    const MessageField& field = it.GetValue();
    AppendIndent(indentLevel, s);
    s += kEntryLineStart;
    s += it.GetKey();
    // The code buffer is reused for each field, which works because AppendFormat has copied the
    // previous text into s by then.
    AppendFormat(s, kEntryLineFormat, int32(field.GetNumItems()), CodeToText(field.TypeCode(), code),
                 int32(field.TypeCode()),
                 zorbel_message_imp::ClampFlattenedSize(zorbel_message_imp::GetFieldDataFlatSize(field)),
                 field.CalculateChecksum(false));
    if (field.GetState() == MessageField::kStateArray) {
      field.GetArray()->AddToString(s, maxRecurseLevel, indentLevel);
    } else {
      field.SingleAddToString(s, maxRecurseLevel, indentLevel);
    }
  }
}

// ---- One inline item ------------------------------------------------------------------------
namespace zorbel_message_imp {

// Writes the item under index 0, in the form an array with one such item would give for plain
// values, strings, Points and Rects.
void MessageField::SingleAddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const {
  // A field that is neither an array nor inline gets its entry line and no item lines.
  if (mState != kStateInline) return;
  char text[512];
  switch (mTypeCode) {
    case kBoolTypeCode: snprintf(text, sizeof(text), kInlineIntFormat, mStorage.b ? 1 : 0); break;
    case kInt8TypeCode: snprintf(text, sizeof(text), kInlineIntFormat, int(mStorage.i8)); break;
    case kInt16TypeCode: snprintf(text, sizeof(text), kInlineIntFormat, int(mStorage.i16)); break;
    case kInt32TypeCode: snprintf(text, sizeof(text), kInlineIntFormat, int(mStorage.i32)); break;
    case kInt64TypeCode: snprintf(text, sizeof(text), kInlineInt64Format, static_cast<long long>(mStorage.i64)); break;
    case kFloatTypeCode: snprintf(text, sizeof(text), kInlineFloatFormat, double(mStorage.f)); break;
    case kDoubleTypeCode: snprintf(text, sizeof(text), kInlineFloatFormat, mStorage.d); break;
    case kPointerTypeCode: snprintf(text, sizeof(text), kInlinePointerFormat, mStorage.p); break;
    // The temporary String lives until the end of the full statement, so its characters stay valid
    // throughout the AddItemLine call.
    case kPointTypeCode: AddItemLine(s, indentLevel, 0, mStorage.point.ToString().GetChars()); return;
    case kRectTypeCode: AddItemLine(s, indentLevel, 0, mStorage.rect.ToString().GetChars()); return;
    // Strings go straight into s, since passing them through text would cut them at 511
    // characters.
    case kStringTypeCode:
      StartItemLine(s, indentLevel, 0);
      s += '[';
      s += mStorage.str;
      s += "]\n";
      return;
    case kMessageTypeCode: AddMessageItemToString(s, maxRecurseLevel, indentLevel, 0, mStorage.message()); return;
    case kTagTypeCode: {
      // A tag that happens to be flattenable shows its bytes, like the raw items.
      const FlatCountable* flat = dynamic_cast<const FlatCountable*>(mStorage.tag());
      if (flat) {
        AddFlatItemToString(s, indentLevel, 0, flat);
      } else {
        StartItemLine(s, indentLevel, 0);
        AppendPointerText(s, mStorage.tag());
        s += '\n';
      }
      return;
    }
    // Type codes without a case of their own are held as flattenable objects and shown as raw
    // bytes.
    default: AddFlatItemToString(s, indentLevel, 0, mStorage.flat()); return;
  }
  // Reached only by the cases that break, which have filled text; the others wrote their own line
  // and returned.
  AddItemLine(s, indentLevel, 0, text);
}

}  // namespace zorbel_message_imp

// ---- Arrays ---------------------------------------------------------------------------------
template <class T>
const char* PrimitiveTypeDataArray<T>::GetFormatString() const {
  // The branch is chosen at compile time; bool, int8, int16 and int32 fall through to "%i".
  if constexpr (std::is_same<T, int64>::value) return "%lli";
  if constexpr (std::is_same<T, float>::value) return "%f";
  if constexpr (std::is_same<T, double>::value) return "%lf";
  if constexpr (std::is_pointer<T>::value) return "%p";
  return "%i";
}

// No brackets are added, as the Point and Rect texts already begin with their own name.
template <class T, uint32 ItemFlatSize, uint32 ItemTypeCode>
void FixedSizeFlatObjectArray<T, ItemFlatSize, ItemTypeCode>::AddItemToString(String& s, const T& item) const {
  s += item.ToString();
}

// One body serves all item types. The branches must be "if constexpr": each uses calls that the
// other item types lack, and only the chosen branch is compiled for a given type.
template <class ItemType>
void FixedSizeDataArray<ItemType>::AddToString(String& s, uint32 maxRecurseLevel, uint32 indentLevel) const {
  const uint32 n = mItems.GetNumItems();
  for (uint32 i = 0; i < n; i++) {
    const ItemType& item = mItems[i];
    // Nested Messages and raw items write their whole line, index and newline included, so the
    // line start and newline below belong to the other types only.
    if constexpr (std::is_same<ItemType, MessageRef>::value) {
      AddMessageItemToString(s, maxRecurseLevel, indentLevel, i, item());
      continue;
    } else if constexpr (std::is_same<ItemType, FlatCountableRef>::value) {
      AddFlatItemToString(s, indentLevel, i, item());
      continue;
    } else {
      StartItemLine(s, indentLevel, i);
      // Tags in an array are shown by address; no cast to a flattenable object is tried here.
      if constexpr (std::is_same<ItemType, RefCountableRef>::value) {
        AppendPointerText(s, item());
      } else if constexpr (std::is_same<ItemType, String>::value) {
        s += '[';
        s += item;
        s += ']';
      } else if constexpr (std::is_same<ItemType, Point>::value || std::is_same<ItemType, Rect>::value) {
        // The downcast is unchecked, so the arguments must name the very base class of the object:
        // 8 bytes for a Point's two floats, 16 for a Rect's four.
        typedef FixedSizeFlatObjectArray<ItemType, std::is_same<ItemType, Point>::value ? 8 : 16,
                                         std::is_same<ItemType, Point>::value ? kPointTypeCode : kRectTypeCode>
            ObjectArray;
        static_cast<const ObjectArray*>(this)->AddItemToString(s, item);
      } else {
        // GetFormatString is virtual, so an array class that overrides it must keep to a
        // conversion that fits the casts in AppendPrimitiveItem.
        AppendPrimitiveItem(s, static_cast<const PrimitiveTypeDataArray<ItemType>*>(this)->GetFormatString(), item);
      }
      s += '\n';
    }
  }
}

// The template bodies are visible in this file alone, so other files link against the
// instantiations made here. A new item type without its line fails to link.
#define ZORBEL_ARRAY_TEXT_MEMBERS(ItemType) \
  template void FixedSizeDataArray<ItemType>::AddToString(String&, uint32, uint32) const;

ZORBEL_ARRAY_TEXT_MEMBERS(bool)
ZORBEL_ARRAY_TEXT_MEMBERS(int8)
ZORBEL_ARRAY_TEXT_MEMBERS(int16)
ZORBEL_ARRAY_TEXT_MEMBERS(int32)
ZORBEL_ARRAY_TEXT_MEMBERS(int64)
ZORBEL_ARRAY_TEXT_MEMBERS(float)
ZORBEL_ARRAY_TEXT_MEMBERS(double)
ZORBEL_ARRAY_TEXT_MEMBERS(void*)
ZORBEL_ARRAY_TEXT_MEMBERS(Point)
ZORBEL_ARRAY_TEXT_MEMBERS(Rect)
ZORBEL_ARRAY_TEXT_MEMBERS(String)
ZORBEL_ARRAY_TEXT_MEMBERS(FlatCountableRef)
ZORBEL_ARRAY_TEXT_MEMBERS(MessageRef)
ZORBEL_ARRAY_TEXT_MEMBERS(RefCountableRef)

#undef ZORBEL_ARRAY_TEXT_MEMBERS

template const char* PrimitiveTypeDataArray<bool>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<int8>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<int16>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<int32>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<int64>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<float>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<double>::GetFormatString() const;
template const char* PrimitiveTypeDataArray<void*>::GetFormatString() const;
// The sizes and type codes must match the ones AddToString casts to.
template void FixedSizeFlatObjectArray<Point, 8, kPointTypeCode>::AddItemToString(String&, const Point&) const;
template void FixedSizeFlatObjectArray<Rect, 16, kRectTypeCode>::AddItemToString(String&, const Rect&) const;

}  // namespace zorbel
