// A small demonstration of what the libraries do today: a Message through its byte form, a control
// point address through its text form, a control point value and an index range set through their
// byte and text forms. Prints what it did and answers 0 when every step worked.
#include <cstdio>

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/IndexRangeSet.h"
#include "message/Message.h"
#include "system/SetupSystem.h"
#include "util/ByteBuffer.h"
#include "util/MiscUtilityFunctions.h"

namespace {

bool Check(const char* step, zorbel::status_t ret) {
  if (ret.IsError()) std::printf("%s failed: %s\n", step, ret.GetText());
  return ret.IsOK();
}

}  // namespace

int main() {
  using namespace zorbel;
  CompleteSetupSystem setup;

  // A Message with typed fields, flattened to its byte form and read back.
  MessageRef message = GetMessageFromPool(FourCC("qnt1"));
  if (message() == nullptr) return 1;
  if (!Check("AddString", message()->AddString("systemname", "Stage Left")) ||
      !Check("AddInt32", message()->AddInt32("por", 38002)) ||
      !Check("AddPoint", message()->AddPoint("p", Point(0.25f, -0.5f))))
    return 1;
  ByteBufferRef bytes = FlattenToByteBuffer(*message());
  MessageRef back = GetMessageFromPool();
  if ((bytes() == nullptr) || (back() == nullptr) ||
      !Check("Unflatten", back()->UnflattenFromByteBuffer(bytes)))
    return 1;
  std::printf("A Message of %u bytes, read back:\n%s\n", bytes()->GetNumBytes(), back()->ToString().GetChars());

  // A control point address from its one-based text, and its zero-based form.
  orvacommon::ControlPointAddress address;
  if (!Check("address text", address.SetFromString("MatrixRow Position 4", true))) return 1;
  std::printf("Address \"MatrixRow Position 4\" (one-based) is \"%s\" zero-based\n", address.ToString().GetChars());

  // A control point value with its time stamp, through its byte form.
  orvacommon::ControlPointValue value(Point(120.0f, -40.0f));
  value.SetTimeStamp(1000);
  uint8 valueBytes[64];
  const uint32 valueSize = value.FlattenedSize();
  if ((valueSize > sizeof(valueBytes)) || !Check("value Flatten", value.Flatten(valueBytes))) return 1;
  orvacommon::ControlPointValue valueBack;
  if (!Check("value Unflatten", valueBack.Unflatten(valueBytes, valueSize))) return 1;
  ByteBufferRef valueBuffer = GetByteBufferFromPool(valueSize, valueBytes);
  if (valueBuffer() == nullptr) return 1;
  std::printf("Value %s is %u bytes: %s\n", valueBack.ToString().GetChars(), valueSize,
              BytesToHexString(*valueBuffer()).GetChars());

  // An index range set from the text a user types.
  orvacommon::IndexRangeSet ranges;
  if (!Check("index ranges", ranges.SetFromString("[1:4 7]", true))) return 1;
  std::printf("Index text \"[1:4 7]\" (one-based) reads as %u indices, written \"%s\"\n", ranges.GetNumIndices(),
              ranges.ToString(true, true).GetChars());
  return 0;
}
