#include "norm/StringControlPointValueNormalizer.h"

#include <cstdio>
#include <cstring>

#include "controlpoints/sets/ListValueSet.h"
#include "norm/CoreNormalizers.h"
#include "norm/DisplayNormalizerSupport.h"
#include "support/HashFunctions.h"
#include "util/MiscUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kFormatField = "s_fs";
const char* const kEnforceRangeField = "s_er";
const char* const kValuesField = "s_cc";

// The order of the six values in "s_cc".
enum : uint32 {
  kMinimumItem = 0,
  kMaximumItem,
  kScaleItem,
  kStepItem,
  kAbsoluteOffsetItem,
  kRelativeOffsetItem,
  kNumValueItems
};

// Formatted texts up to this size stay on the stack.
constexpr uint32 kStackBufferSize = 256;

// The type the format's first conversion names, by the rule stored formats have always been read
// with: inside a conversion the first deciding letter wins ("l" decides int32 unless another "l"
// follows, so "%lli" is int64 while "%li" is int32); other letters are skipped like flags.
uint32 DeriveValueType(const char* f) {
  bool inConversion = false;
  for (; *f; f++) {
    if (!inConversion) {
      inConversion = (*f == '%');
      continue;
    }
    switch (*f) {
      case '%':
        inConversion = false;
        break;
      case 'L':
        return CPV_TYPE_INT64;
      case 'd':
      case 'i':
      case 'l':
      case 'u':
      case 'x':
        return (f[1] == 'l') ? CPV_TYPE_INT64 : CPV_TYPE_INT32;
      case 'f':
        return CPV_TYPE_FLOAT;
      case 's':
        return CPV_TYPE_STRING;
      default:
        break;
    }
  }
  return CPV_TYPE_UNSET;
}

// One conversion of a format, as the formatter will read it.
struct Conversion {
  char length[3];  // "", "h", "hh", "l", "ll", "L", "j", "z", "t" or "q"
  char letter;
};

// Parses every conversion of the format the way printf does. False for anything the formatter
// could read an argument for that it will not be given: more or fewer than one conversion, a
// '*' width or precision, "%n", positional or unknown conversions, a trailing '%'.
bool ParseSingleConversion(const char* f, Conversion& out) {
  uint32 count = 0;
  while (*f) {
    if (*f++ != '%') continue;
    if (*f == '%') {  // a literal percent sign, and only in exactly this form
      f++;
      continue;
    }
    while (*f && strchr("-+ #0'", *f)) f++;
    if (*f == '*') return false;
    while ((*f >= '0') && (*f <= '9')) f++;
    if (*f == '.') {
      f++;
      if (*f == '*') return false;
      while ((*f >= '0') && (*f <= '9')) f++;
    }
    Conversion c = {{0, 0, 0}, 0};
    if (((f[0] == 'h') && (f[1] == 'h')) || ((f[0] == 'l') && (f[1] == 'l'))) {
      c.length[0] = *f++;
      c.length[1] = *f++;
    } else if (*f && strchr("hlLjztq", *f)) {
      c.length[0] = *f++;
    }
    if ((*f == '\0') || !strchr("diouxXfFeEgGaAs", *f)) return false;
    c.letter = *f++;
    if (++count > 1) return false;
    out = c;
  }
  return count == 1;
}

bool IsLength(const Conversion& c, const char* length) { return strcmp(c.length, length) == 0; }

// Whether the conversion reads an argument of the kind Normalize passes for the type: a double
// for floats, an int (a long with "l") for int32, a long long for int64, a char pointer for strings.
bool ConversionTakesType(const Conversion& c, uint32 type) {
  switch (type) {
    case CPV_TYPE_FLOAT:
      return strchr("fFeEgGaA", c.letter) && (IsLength(c, "") || IsLength(c, "l"));
    case CPV_TYPE_INT32:
      return strchr("diouxX", c.letter) &&
             (IsLength(c, "") || IsLength(c, "h") || IsLength(c, "hh") || IsLength(c, "l"));
    case CPV_TYPE_INT64:
      return strchr("diouxX", c.letter) && IsLength(c, "ll");
    case CPV_TYPE_STRING:
      return (c.letter == 's') && IsLength(c, "");
    default:
      return false;
  }
}

// The accepted type of the format and whether its int32 conversion reads a long.
uint32 AcceptedValueType(const zorbel::String& format, bool* longArgument) {
  if (longArgument) *longArgument = false;
  const uint32 type = DeriveValueType(format.GetChars());
  Conversion c;
  if ((type == CPV_TYPE_UNSET) || !ParseSingleConversion(format.GetChars(), c) || !ConversionTakesType(c, type))
    return CPV_TYPE_UNSET;
  if (longArgument) *longArgument = IsLength(c, "l");
  return type;
}

}  // namespace

StringControlPointValueNormalizer::StringControlPointValueNormalizer(const zorbel::String& format)
    : mValueType(CPV_TYPE_UNSET), mLongArgument(false), mEnforceRange(false) {
  SetFormat(format);
}

StringControlPointValueNormalizer::StringControlPointValueNormalizer(const zorbel::String& format,
                                                                     const ControlPointValue& minimum,
                                                                     const ControlPointValue& maximum)
    : mValueType(CPV_TYPE_UNSET), mLongArgument(false), mMinimum(minimum), mMaximum(maximum), mEnforceRange(true) {
  SetFormat(format);
}

void StringControlPointValueNormalizer::SetFormat(const zorbel::String& format) {
  mFormat = format;
  mValueType = AcceptedValueType(mFormat, &mLongArgument);
}

uint32 StringControlPointValueNormalizer::GetFormatValueType(const zorbel::String& format) {
  return AcceptedValueType(format, nullptr);
}

ControlPointValue StringControlPointValueNormalizer::Normalize(const ControlPointValue& raw,
                                                               const uint32& flags) const {
  ControlPointValue v(raw);
  if (mScale.GetType() != CPV_TYPE_UNSET) v *= mScale;
  const ControlPointValue& offset = mOffsets[(flags & kRelativeValueFlag) ? kRelativeOffset : kAbsoluteOffset];
  if (offset.GetType() != CPV_TYPE_UNSET) v += offset;

  if ((mValueType == CPV_TYPE_UNSET) || (v.GetType() != mValueType)) return ControlPointValue("");
  if ((mValueType == CPV_TYPE_STRING) && (mFormat == "%s")) return v;

  // The format was accepted with exactly this one argument type (AcceptedValueType).
  const bool longArgument = mLongArgument;
  const char* format = mFormat.GetChars();
  auto print = [&](char* buffer, size_t size) -> int {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (mValueType) {
      case CPV_TYPE_FLOAT:
        return snprintf(buffer, size, format, static_cast<double>(v.GetFloat()));
      case CPV_TYPE_INT32:
        return longArgument ? snprintf(buffer, size, format, static_cast<long>(v.GetInt32()))
                            : snprintf(buffer, size, format, static_cast<int>(v.GetInt32()));
      case CPV_TYPE_INT64:
        return snprintf(buffer, size, format, static_cast<long long>(v.GetInt64()));
      default:
        return snprintf(buffer, size, format, v.GetString().GetChars());
    }
#pragma GCC diagnostic pop
  };

  char stackBuffer[kStackBufferSize];
  const int needed = print(stackBuffer, sizeof(stackBuffer));
  if (needed < 0) return ControlPointValue("");
  if (static_cast<uint32>(needed) < sizeof(stackBuffer)) return ControlPointValue(stackBuffer);

  // Long texts (long strings, mostly) get a heap buffer of exactly their size.
  char* heapBuffer = new (std::nothrow) char[static_cast<size_t>(needed) + 1];
  if (heapBuffer == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return ControlPointValue();
  }
  (void)print(heapBuffer, static_cast<size_t>(needed) + 1);
  ControlPointValue result(heapBuffer);
  delete[] heapBuffer;
  return result;
}

ControlPointValue StringControlPointValueNormalizer::Denormalize(const ControlPointValue& value,
                                                                 const uint32& flags) const {
  const zorbel::String text = (value.GetType() == CPV_TYPE_STRING) ? value.GetString().Trimmed() : zorbel::String();
  ControlPointValue result;
  switch (mValueType) {
    case CPV_TYPE_FLOAT:
      result.SetFloat(static_cast<float>(ReadDecimalNumber(text.GetChars())));
      break;
    case CPV_TYPE_INT32:
      result.SetInt32(ReadDecimalInt32(text.GetChars()));
      break;
    case CPV_TYPE_STRING:
      result.SetString(text);
      break;
    case CPV_TYPE_INT64:
      result.SetInt64(zorbel::ParseInt64(text.GetChars()));
      break;
    default:
      return result;
  }

  if (mStep.GetType() != CPV_TYPE_UNSET) {
    result /= mStep;
    if (result.GetType() == CPV_TYPE_FLOAT) result.SetFloat(RoundHalfAwayFromZero(result.GetFloat()));
    result *= mStep;
  }
  const ControlPointValue& offset = mOffsets[(flags & kRelativeValueFlag) ? kRelativeOffset : kAbsoluteOffset];
  if (offset.GetType() != CPV_TYPE_UNSET) result -= offset;
  if (mScale.GetType() != CPV_TYPE_UNSET) result /= mScale;
  return mEnforceRange ? ClampValueToRange(result, mMinimum, mMaximum, flags) : result;
}

uint32 StringControlPointValueNormalizer::CalculateChecksum() const {
  return IControlPointValueNormalizer::CalculateChecksum() +
         zorbel::MurmurHash2(mFormat.GetChars(), mFormat.Length(), 0) + mStep.CalculateChecksum() +
         mScale.CalculateChecksum() + mMaximum.CalculateChecksum() + mMinimum.CalculateChecksum() +
         (mEnforceRange ? 1 : 0) + mOffsets[kAbsoluteOffset].CalculateChecksum() +
         mOffsets[kRelativeOffset].CalculateChecksum();
}

status_t StringControlPointValueNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  if (mFormat.HasChars()) ZRETURN_ON_ERROR(archive.AddString(kFormatField, mFormat));
  if (!mEnforceRange) ZRETURN_ON_ERROR(archive.AddBool(kEnforceRangeField, false));

  ListValueSet values;
  zorbel::Queue<ControlPointValue>& list = values.GetValueList();
  ZRETURN_ON_ERROR(list.EnsureSize(kNumValueItems));
  for (const ControlPointValue* v :
       {&mMinimum, &mMaximum, &mScale, &mStep, &mOffsets[kAbsoluteOffset], &mOffsets[kRelativeOffset]})
    ZRETURN_ON_ERROR(list.AddTail(*v));
  return AddValueList(archive, kValuesField, values);
}

status_t StringControlPointValueNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  zorbel::String format;
  if (archive.FindString(kFormatField, format).IsError()) format.Clear();
  SetFormat(format);

  bool enforceRange = true;
  if (archive.FindBool(kEnforceRangeField, enforceRange).IsError()) enforceRange = true;
  mEnforceRange = enforceRange;

  ListValueSet values;
  (void)FindValueList(archive, kValuesField, 0, values);
  mMinimum = ValueListItem(values, kMinimumItem);
  mMaximum = ValueListItem(values, kMaximumItem);
  mScale = ValueListItem(values, kScaleItem);
  mStep = ValueListItem(values, kStepItem);
  mOffsets[kAbsoluteOffset] = ValueListItem(values, kAbsoluteOffsetItem);
  mOffsets[kRelativeOffset] = ValueListItem(values, kRelativeOffsetItem);
  return zorbel::kOK;
}

}  // namespace orvacommon
