/*
 * Keeps one record of control point address facts and moves it into and out of an archive and into
 * readable text. The default value is a pointer that the record either borrows or owns; the
 * destructor and SetDefaultValue rely on the ownership flag to decide whether to delete it. Saving
 * writes the plain fields first and then a value list that starts with the default, and restoring
 * takes the default back from that first place. Text goes one way only: parsing it is answered
 * with "Unimplemented".
 */
#include "core/ControlPointAddressInfo.h"

#include <cstdio>
#include <new>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/ValueListForm.h"
#include "norm/CoreNormalizers.h"
#include "syslog/SysLog.h"
#include "util/ByteBuffer.h"
#include "util/DefaultObject.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int8;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {
// The record of an unlisted address: values no table row uses, so that callers can tell it apart.
constexpr uint32 kUnlistedSetP = 3;
constexpr uint32 kUnlistedSynP = 38;

// The archive fields.
const char* const kWinTypeField = "i_win";
const char* const kSetPField = "i_setp";
const char* const kSynPField = "i_synp";
const char* const kValueCatField = "i_vc";
const char* const kFlagsField = "i_flag";
// Carries two int16 items under one name, IsolateCat[0] at index 0 and IsolateCat[1] at index 1.
const char* const kIsolateCatField = "i_icat";
const char* const kIsolateIdxField = "i_iidx";
const char* const kNumTokensField = "i_nt";
const char* const kValuesField = "i_vals";

// The flag bits an archive can hold; anything above bit 18 is dropped on reading.
constexpr uint32 kFlagsMask = zorbel::MakeLowBitsMask(NUM_CP_FLAGS);

const char* const kSetFromStringUnimplemented =
    "ControlPointAddressInfo::SetFromString not implemented!  Can not parse [%s]\n";

const char* const kTextHeadFormat =
    "(WinType=%u ValueCat=%i NumTokens=%u Flags=[%s] IsolateCat=%s IsolateIdx=%u DefaultVal=[";
const char* const kFlagBytesFormat = "%02x %02x %02x";
const char* const kNoDefaultText = "None";
const char* const kDefaultTextEnd = "] ";
const char* const kRangeTemplate = "MinVal=[%1] MaxVal=[%2] ";
const char* const kTextTailFormat = "setP=%i synP=%i)";

// Positions whose raw values the archive and the text form record as minimum and maximum.
constexpr float kMinimumPosition = 0.0f;
constexpr float kMaximumPosition = 1.0f;

// A failed lookup gives 0, so a caller cannot tell an absent field from a stored 0.
int32 FindInt32OrZero(const zorbel::Message& archive, const char* name) {
  int32 v = 0;
  return archive.FindInt32(name, v).IsOK() ? v : 0;
}

// The cast back undoes the signed storage: 65535 is saved as -1 and returns as 65535.
zorbel::uint16 FindInt16OrZero(const zorbel::Message& archive, const char* name, uint32 index) {
  int16 v = 0;
  return archive.FindInt16(name, index, v).IsOK() ? zorbel::uint16(v) : 0;
}

zorbel::uint8 FindInt8OrZero(const zorbel::Message& archive, const char* name) {
  int8 v = 0;
  return archive.FindInt8(name, v).IsOK() ? zorbel::uint8(v) : 0;
}

// The raw values at positions 0 and 1 of the category's normalizer, or false when it has none.
bool GetCategoryRange(int32 valueCat, ControlPointValue& minimum, ControlPointValue& maximum) {
  // The category is signed in the record but looked up unsigned, so -1 is asked for as 4294967295.
  // Without a normalizer both outputs stay as they were.
  const ConstControlPointValueNormalizerRef normalizer = GetNormalizerForValueCategory(uint32(valueCat));
  if (normalizer.IsNull()) return false;
  const uint32 flags = 0;
  minimum = normalizer()->Denormalize(ControlPointValue(kMinimumPosition), flags);
  maximum = normalizer()->Denormalize(ControlPointValue(kMaximumPosition), flags);
  return true;
}
}  // namespace

// The default value points at the shared default object, which the record does not own and must
// not delete.
ControlPointAddressInfo::ControlPointAddressInfo()
    : WinType(0),
      setP(kUnlistedSetP),
      synP(kUnlistedSynP),
      Flags(),
      IsolateCat{CPK_Unknown, CPK_Unknown},
      IsolateIdx(0),
      NumTokens(0),
      ValueCat(0),
      DefaultVal(&zorbel::GetDefaultObject<ControlPointValue>()),
      OwnsDefault(false) {}

// A given defaultValue is borrowed, not copied, so it must stay alive as long as the record points
// at it. Null selects the shared default object. Ownership can only be handed over later, through
// SetDefaultValue.
ControlPointAddressInfo::ControlPointAddressInfo(zorbel::uint32 winType, zorbel::uint32 setP_, zorbel::uint32 synP_,
                                                 const CPFlagBits& flags, zorbel::uint16 isolateCat0,
                                                 zorbel::uint16 isolateCat1, zorbel::uint8 isolateIdx,
                                                 zorbel::int32 valueCat, zorbel::uint8 numTokens,
                                                 const ControlPointValue* defaultValue)
    : WinType(winType),
      setP(setP_),
      synP(synP_),
      Flags(flags),
      IsolateCat{isolateCat0, isolateCat1},
      IsolateIdx(isolateIdx),
      NumTokens(numTokens),
      ValueCat(valueCat),
      DefaultVal(defaultValue ? defaultValue : &zorbel::GetDefaultObject<ControlPointValue>()),
      OwnsDefault(false) {}

ControlPointAddressInfo::~ControlPointAddressInfo() {
  if (OwnsDefault && DefaultVal) delete DefaultVal;
  DefaultVal = nullptr;
  OwnsDefault = false;
}

// The pointer is null after SetDefaultValue(nullptr, ...), for instance when an archive held no
// readable value; callers then get the shared default object instead.
const ControlPointValue& ControlPointAddressInfo::GetDefaultValue() const {
  return DefaultVal ? *DefaultVal : zorbel::GetDefaultObject<ControlPointValue>();
}

// With owns true the value must come from plain new, because the record releases it with delete.
// The value held before is deleted here if it was owned, so references obtained from
// GetDefaultValue may end with this call.
void ControlPointAddressInfo::SetDefaultValue(const ControlPointValue* value, bool owns) {
  // Freeing the value that is about to be kept again would leave the record pointing at freed
  // memory, so a repeated value only changes whether it is owned.
  if (OwnsDefault && (DefaultVal != value)) delete DefaultVal;
  DefaultVal = value;
  OwnsDefault = owns && (value != nullptr);
}

// Byte 0 lands in the lowest 8 bits: byte 1 holding 0x04 contributes 0x0400, which SetFromArchive
// reads back as flag 10.
zorbel::uint32 ControlPointAddressInfo::GetFlagsWord() const {
  zorbel::uint32 word = 0;
  for (zorbel::uint32 i = 0; i < CPFlagBits::kNumBytes; i++)
    word |= static_cast<zorbel::uint32>(Flags.GetByte(i)) << (8 * i);
  return word;
}

// ---- Archive and text ------------------------------------------------------------------------

status_t ControlPointAddressInfo::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(archive.AddInt32(kWinTypeField, int32(WinType)));
  ZRETURN_ON_ERROR(archive.AddInt32(kSetPField, int32(setP)));
  ZRETURN_ON_ERROR(archive.AddInt32(kSynPField, int32(synP)));
  ZRETURN_ON_ERROR(archive.AddInt32(kValueCatField, ValueCat));
  ZRETURN_ON_ERROR(archive.AddInt32(kFlagsField, int32(GetFlagsWord())));
  // Order matters for these two adds, since the reader tells the categories apart only by their
  // index.
  ZRETURN_ON_ERROR(archive.AddInt16(kIsolateCatField, int16(IsolateCat[0])));
  ZRETURN_ON_ERROR(archive.AddInt16(kIsolateCatField, int16(IsolateCat[1])));
  ZRETURN_ON_ERROR(archive.AddInt8(kIsolateIdxField, int8(IsolateIdx)));
  ZRETURN_ON_ERROR(archive.AddInt8(kNumTokensField, int8(NumTokens)));

  // The default must come first, because SetFromArchive uses only the first value. A category with
  // a normalizer adds its minimum and maximum behind it. A minimum that equals the default in
  // value and time information takes a single repeat byte, 0x80.
  ListValueSet values(GetDefaultValue());
  ControlPointValue minimum, maximum;
  if (GetCategoryRange(ValueCat, minimum, maximum)) {
    ZRETURN_ON_ERROR(values.GetValueList().AddTail(minimum));
    ZRETURN_ON_ERROR(values.GetValueList().AddTail(maximum));
  }

  // Sizing and writing run the same walk, so the byte counts have to match; a difference is
  // answered with a logic error before the buffer is added to the archive.
  const uint32 size = values.ValuesFlattenedSize();
  zorbel::ByteBufferRef buffer = zorbel::GetByteBufferFromPool(size);
  ZRETURN_OUT_OF_MEMORY_ON_NULL(buffer());
  status_t valueStatus;
  if (values.FlattenValues(buffer()->GetBuffer(), &valueStatus) != size) return zorbel::kLogicError;
  // A value that could not be flattened ends the save without the value field, though the plain
  // fields are already in the archive.
  ZRETURN_ON_ERROR(valueStatus);
  return archive.AddFlat(kValuesField, buffer);
}

// Overwrites the whole record and returns success whatever the archive lacks. A missing setP or
// synP becomes 0, not the 3 and 38 of a default-built record.
status_t ControlPointAddressInfo::SetFromArchive(const zorbel::Message& archive) {
  WinType = uint32(FindInt32OrZero(archive, kWinTypeField));
  setP = uint32(FindInt32OrZero(archive, kSetPField));
  synP = uint32(FindInt32OrZero(archive, kSynPField));
  ValueCat = FindInt32OrZero(archive, kValueCatField);
  const uint32 flagsWord = uint32(FindInt32OrZero(archive, kFlagsField)) & kFlagsMask;
  // The loop below only sets bits, so without this reset flags from the earlier contents would
  // remain.
  Flags = CPFlagBits();
  for (uint32 bit = 0; bit < NUM_CP_FLAGS; bit++)
    if (flagsWord & (1u << bit)) Flags.SetBit(bit);
  IsolateCat[0] = FindInt16OrZero(archive, kIsolateCatField, 0);
  IsolateCat[1] = FindInt16OrZero(archive, kIsolateCatField, 1);
  IsolateIdx = FindInt8OrZero(archive, kIsolateIdxField);
  NumTokens = FindInt8OrZero(archive, kNumTokensField);

  // Errors of the value list are not reported: whatever could be read counts. Only the first
  // value is used; copies stay runs.
  zorbel::Queue<ControlPointValue> values;
  zorbel::Queue<zorbel::uint32> runEnds;
  zorbel::ByteBufferRef bytes;
  if (archive.FindFlat(kValuesField, 0, bytes).IsOK() && bytes())
    (void)UnflattenControlPointValues(values, runEnds, bytes()->GetBuffer(), bytes()->GetNumBytes());

  // The list is empty when the field is absent, shorter than its 4-byte count, refused by the
  // reader or has a count of 0.
  if (values.GetNumItems() == 0) {
    SetDefaultValue(nullptr, false);
    return zorbel::kOK;
  }
  // The queue dies with this call, so the record needs its own heap copy. Index 0 is the saved
  // default even when runs exist, as a repeat byte cannot begin a list. If the allocation fails,
  // the record is left with no default value and the call still succeeds.
  const ControlPointValue* copy = new (std::nothrow) ControlPointValue(values[0]);
  if (copy == nullptr) ZWARN_OUT_OF_MEMORY;
  SetDefaultValue(copy, true);
  return zorbel::kOK;
}

// Logs the text and leaves the record unchanged.
status_t ControlPointAddressInfo::SetFromString(const String& text) {
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kSetFromStringUnimplemented, text.GetChars());
  return zorbel::kUnimplemented;
}

String ControlPointAddressInfo::ToString() const {
  const uint32 flags = GetFlagsWord();
  char flagText[16];
  // Highest byte first: flag 18 alone is the word 0x40000 and prints as "04 00 00".
  snprintf(flagText, sizeof(flagText), kFlagBytesFormat, unsigned((flags >> 16) & 0xFF), unsigned((flags >> 8) & 0xFF),
           unsigned(flags & 0xFF));
  // Only the first isolate category appears in the text; the archive keeps both.
  const String isolateText = ControlPointAddress(IsolateCat[0]).ToString(true);

  // The isolate text is one keyword's name or a number, so the head fits its buffer; the value
  // texts, of any length, are appended as they are.
  char head[256];
  snprintf(head, sizeof(head), kTextHeadFormat, unsigned(WinType), int(ValueCat), unsigned(NumTokens), flagText,
           isolateText.GetChars(), unsigned(IsolateIdx));
  String text(head);
  // Reads the pointer directly, not through GetDefaultValue, so that a missing default shows as
  // "None" rather than as a default-built value.
  text += DefaultVal ? DefaultVal->ToString() : String(kNoDefaultText);
  text += kDefaultTextEnd;

  // The range is worked out afresh from ValueCat, and its part of the text is left out when the
  // category has no normalizer.
  ControlPointValue minimum, maximum;
  if (GetCategoryRange(ValueCat, minimum, maximum))
    text += String(kRangeTemplate).SubstituteArg(minimum.ToString()).SubstituteArg(maximum.ToString());

  char tail[64];
  // Both numbers print as signed, so 4294967295 shows as -1. Even two 11-character numbers make
  // only 34 characters, well within the buffer.
  snprintf(tail, sizeof(tail), kTextTailFormat, int(setP), int(synP));
  text += tail;
  return text;
}

}  // namespace orvacommon
