/*
 * Turns one field of one automation database node into a control point value. SetupAttribute
 * registers with the automation gateway, runs the synthetic set-up and subscribes the path the
 * derived kind names. Each delivery then reaches AutomationEntryUpdated, which has
 * ExtractAttributeValue convert the field by its type code, stores a changed result in
 * mAttributeValue and calls UpdateValue; ComputeValue only hands that stored value out. Reset,
 * assignment and destruction all leave the automation gateway.
 */
#include "controlpoints/records/AbstractDBObjectAttributeCallbackRecord.h"

#include "automation/IAutomationUpdateGateway.h"
#include "automation/NullAutomationUpdateGateway.h"
#include "message/TypeCodes.h"
#include "support/ByteOrder.h"
#include "util/Flattenable.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

using zorbel::int16;
using zorbel::int32;
using zorbel::int64;
using zorbel::int8;
using zorbel::uint32;

namespace {

/** The text of a 'MIME' field: its bytes, without a terminating zero. */
zorbel::String ReadMimeText(const zorbel::Message& node, const zorbel::String& fieldName) {
  const void* data = nullptr;
  uint32 numBytes = 0;
  if (node.FindData(fieldName, zorbel::kAnyTypeCode, 0, &data, &numBytes).IsError() || data == nullptr) {
    return zorbel::String();
  }
  // Strips every zero at the end, not just one: the 5 bytes "abc\0\0" shrink to 3, and a field of
  // zeros alone becomes an empty text.
  const char* chars = static_cast<const char*>(data);
  while ((numBytes > 0) && (chars[numBytes - 1] == '\0')) numBytes--;
  return zorbel::String(chars, numBytes);
}

/** The first 32 bits of a flattened bit chord, the bits at and above its count cleared; false when
 *  the field does not hold a whole one. */
bool ReadBitChordWord(const zorbel::Message& node, const zorbel::String& fieldName, int32& out) {
  const void* data = nullptr;
  uint32 numBytes = 0;
  if (node.FindData(fieldName, zorbel::kAnyTypeCode, 0, &data, &numBytes).IsError() || data == nullptr) return false;
  // The bit count takes the first 4 bytes. This check must come before the read below and before
  // the subtraction further down, which is unsigned and would wrap for a shorter field.
  if (numBytes < sizeof(uint32)) return false;
  const zorbel::uint8* bytes = static_cast<const zorbel::uint8*>(data);
  const uint32 numBits = zorbel::ReadLittleEndian32(bytes);
  // Rounds up without adding to numBits first, which could overflow for a huge count. 40 bits give
  // 1 + 1 = 2 words, 32 bits give 1 + 0 = 1.
  const uint32 numWords = (numBits / 32) + (((numBits % 32) != 0) ? 1 : 0);
  // Compares in words, so a large count cannot overflow a byte size. For 40 bits, a 12-byte field
  // has (12 - 4) / 4 = 2 words and passes; an 8-byte field has 1 and is refused.
  if ((numBytes - sizeof(uint32)) / sizeof(uint32) < numWords) return false;
  // An empty chord is readable and means 0. It has no word to load, so it must return before the
  // read below.
  if (numWords == 0) {
    out = 0;
    return true;
  }
  uint32 word = zorbel::ReadLittleEndian32(bytes + sizeof(uint32));
  // Clears bits beyond the count: 5 bits give the mask (1 << 5) - 1 = 31. The guard is needed
  // because shifting a 32-bit value by 32 is undefined; with 32 bits or more the whole first word
  // counts.
  if (numBits < 32) word &= (uint32(1) << numBits) - 1;
  out = int32(word);
  return true;
}

}  // namespace

AbstractDBObjectAttributeCallbackRecord::AbstractDBObjectAttributeCallbackRecord() = default;

AbstractDBObjectAttributeCallbackRecord& AbstractDBObjectAttributeCallbackRecord::operator=(
    const AbstractDBObjectAttributeCallbackRecord& other) {
  if (this == &other) return *this;
  // The automation registration belongs to this object and is not copied from other, so a record
  // reset by assignment ends up registered nowhere.
  ChangeAutomationGateway(nullptr);
  SyntheticCallbackRecord::operator=(other);
  mAttributeValue = other.mAttributeValue;
  return *this;
}

AbstractDBObjectAttributeCallbackRecord::~AbstractDBObjectAttributeCallbackRecord() { ChangeAutomationGateway(nullptr); }

void AbstractDBObjectAttributeCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  ChangeAutomationGateway(nullptr);
  mAttributeValue = ControlPointValue();
}

bool AbstractDBObjectAttributeCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void AbstractDBObjectAttributeCallbackRecord::ComputeValue(ControlPointValue& out) { out = mAttributeValue; }

void AbstractDBObjectAttributeCallbackRecord::SetupAttribute(IControlPointValueUpdateGateway* gateway,
                                                             const ControlPointAddress& address,
                                                             IAutomationUpdateGateway* automationGateway) {
  // Registration comes before the subscription below, which passes this record as the subscriber.
  // A null gateway only leaves the previous one.
  ChangeAutomationGateway(automationGateway);
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  const zorbel::String path = GetAttributePath();
  if (path.IsEmpty()) return;  // nothing to follow: the value stays unset
  IAutomationUpdateGateway* target = automationGateway ? automationGateway : GetNullAutomationUpdateGateway();
  // The filter is shared and lives as long as the library: not counted.
  (void)target->AddAutomationSubscription(path, zorbel::ConstQueryFilterRef(&GetPermissionsQueryFilter(), false), this,
                                          false);
}

ControlPointValue AbstractDBObjectAttributeCallbackRecord::ExtractAttributeValue(const zorbel::Message& node,
                                                                                 const zorbel::String& fieldName) const {
  ControlPointValue value;
  // The type of the first item picks the value type. Small integers widen to int32, while int64
  // keeps its width, so readers can meet either type for one attribute.
  switch (node.GetFieldTypeCode(fieldName, 0)) {
    case zorbel::kBoolTypeCode: {
      bool b = false;
      (void)node.FindBool(fieldName, 0, b);
      value.SetBool(b);
      break;
    }
    case zorbel::kInt8TypeCode: {
      int8 i = 0;
      (void)node.FindInt8(fieldName, 0, i);
      value.SetInt32(i);
      break;
    }
    case zorbel::kInt16TypeCode: {
      int16 i = 0;
      (void)node.FindInt16(fieldName, 0, i);
      value.SetInt32(i);
      break;
    }
    case zorbel::kInt32TypeCode: {
      int32 i = 0;
      (void)node.FindInt32(fieldName, 0, i);
      value.SetInt32(i);
      break;
    }
    case zorbel::kInt64TypeCode: {
      int64 i = 0;
      (void)node.FindInt64(fieldName, 0, i);
      value.SetInt64(i);
      break;
    }
    case zorbel::kFloatTypeCode: {
      float f = 0.0f;
      (void)node.FindFloat(fieldName, 0, f);
      value.SetFloat(f);
      break;
    }
    case zorbel::kDoubleTypeCode: {
      double d = 0.0;
      (void)node.FindDouble(fieldName, 0, d);
      // Narrowing to float keeps about 24 significant bits: 16777217.0 becomes 16777216.0.
      value.SetFloat(float(d));
      break;
    }
    case zorbel::kStringTypeCode: {
      zorbel::String s;
      (void)node.FindString(fieldName, 0, s);
      value.SetString(s);
      break;
    }
    case kMimeTypeCode:
      value.SetString(ReadMimeText(node, fieldName));
      break;
    case zorbel::kPointTypeCode: {
      zorbel::Point p;
      (void)node.FindPoint(fieldName, 0, p);
      value.SetPoint(p);
      break;
    }
    case zorbel::kMessageTypeCode: {
      zorbel::MessageRef m;
      (void)node.FindMessage(fieldName, 0, m);
      value.SetMessage(m);
      break;
    }
    case zorbel::kRawDataTypeCode: {
      zorbel::ByteBufferRef b;
      (void)node.FindFlat(fieldName, 0, b);
      value.SetByteBuffer(b);
      break;
    }
    case kBitChordTypeCode: {
      int32 word = 0;
      // A chord that is cut short counts as unreadable and gives the default, whereas an empty one
      // succeeds and gives 0.
      if (ReadBitChordWord(node, fieldName, word)) {
        value.SetInt32(word);
      } else {
        value = GetDefaultAttributeValue();
      }
      break;
    }
    default:  // missing, or a type no attribute has
      value = GetDefaultAttributeValue();
      break;
  }
  return value;
}

void AbstractDBObjectAttributeCallbackRecord::AutomationEntryUpdated(const zorbel::String& /*path*/,
                                                                     const zorbel::MessageRef& entry) {
  // One path is subscribed: whatever arrives is that node.
  const ControlPointValue value = entry() ? ExtractAttributeValue(*entry(), GetAttributeName()) : ControlPointValue();
  // Nodes are delivered whole, so a change to another field can arrive here with this value
  // unchanged; stopping now spares a needless update.
  if (IsIdenticalValue(value, mAttributeValue)) return;
  // Stored before UpdateValue is called, because ComputeValue reads this field.
  mAttributeValue = value;
  UpdateValue();
}

}  // namespace orvacommon
