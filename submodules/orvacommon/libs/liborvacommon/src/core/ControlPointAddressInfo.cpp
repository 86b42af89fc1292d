#include "core/ControlPointAddressInfo.h"

#include "controlpoints/ControlPointValue.h"
#include "util/DefaultObject.h"

namespace orvacommon {

namespace {
// The record of an unlisted address: values no table row uses, so that callers can tell it apart.
constexpr zorbel::uint32 kUnlistedSetP = 3;
constexpr zorbel::uint32 kUnlistedSynP = 38;
}  // namespace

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

void ControlPointAddressInfo::AdoptDefaultValue(ControlPointValue* newDefault) {
  if (newDefault == DefaultVal) {
    OwnsDefault = (newDefault != nullptr);
    return;
  }
  if (OwnsDefault) delete DefaultVal;
  if (newDefault) {
    DefaultVal = newDefault;
    OwnsDefault = true;
  } else {
    DefaultVal = &zorbel::GetDefaultObject<ControlPointValue>();
    OwnsDefault = false;
  }
}

zorbel::uint32 ControlPointAddressInfo::GetFlagsWord() const {
  zorbel::uint32 word = 0;
  for (zorbel::uint32 i = 0; i < CPFlagBits::kNumBytes; i++) word |= static_cast<zorbel::uint32>(Flags.GetByte(i)) << (8 * i);
  return word;
}

}  // namespace orvacommon
