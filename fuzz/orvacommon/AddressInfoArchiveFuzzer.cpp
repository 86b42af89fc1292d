// Fuzzes the address facts archive reader: a flattened Message read into a record must give a
// record whose text form and archive can be made without crashing or reading out of bounds, and
// whose archive reads back to the same facts (scalars, and the default value's byte form).
//
// Input: the flattened Message. Its what code is not looked at, as the reader does not look.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../FuzzSupport.h"
#include "controlpoints/ControlPointValue.h"
#include "core/ControlPointAddressInfo.h"
#include "message/Message.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint32;
using zorbel::uint8;

namespace {

std::vector<uint8> BytesOf(const ControlPointValue& v) {
  std::vector<uint8> out(v.FlattenedSize());
  (void)v.Flatten(out.data());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  zorbel::Message archive;
  if (archive.Unflatten(data, uint32(size)).IsError()) return 0;

  ControlPointAddressInfo info;
  Check(info.SetFromArchive(archive).IsOK(), "reading never fails");
  Check(info.GetFlagsWord() <= 0x7FFFFu, "nineteen flag bits");
  (void)info.ToString();

  zorbel::Message again;
  if (info.SaveToArchive(again).IsError()) return 0;
  ControlPointAddressInfo back;
  Check(back.SetFromArchive(again).IsOK(), "reading a written archive");
  Check(back.WinType == info.WinType && back.setP == info.setP && back.synP == info.synP &&
            back.ValueCat == info.ValueCat && back.GetFlagsWord() == info.GetFlagsWord() &&
            back.IsolateCat[0] == info.IsolateCat[0] && back.IsolateCat[1] == info.IsolateCat[1] &&
            back.IsolateIdx == info.IsolateIdx && back.NumTokens == info.NumTokens,
        "scalars after a round trip");
  Check(back.HasDefaultValue() && back.OwnsDefaultValue(), "a written archive always carries a default");
  Check(BytesOf(back.GetDefaultValue()) == BytesOf(info.GetDefaultValue()), "default value after a round trip");
  return 0;
}
