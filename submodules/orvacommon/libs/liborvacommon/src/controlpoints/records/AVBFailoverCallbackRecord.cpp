/*
 * Turns one integer bit set into a boolean per record: the base class reads the field, then the
 * record's own address picks the bit.
 */
#include "controlpoints/records/AVBFailoverCallbackRecord.h"

namespace orvacommon {

namespace {
// (System AVB Network Enable i): the network's index is the fifth token.
constexpr zorbel::uint32 kNetworkTokenPosition = 4;
}  // namespace

zorbel::String AVBFailoverCallbackRecord::GetAttributeName() const { return zorbel::String("gv_afb"); }

ControlPointValue AVBFailoverCallbackRecord::GetDefaultAttributeValue() const { return ControlPointValue(zorbel::int32(1)); }

ControlPointValue AVBFailoverCallbackRecord::ExtractAttributeValue(const zorbel::Message& node,
                                                                   const zorbel::String& fieldName) const {
  const ControlPointValue bits = AbstractDBObjectAttributeCallbackRecord::ExtractAttributeValue(node, fieldName);
  if (bits.GetType() != CPV_TYPE_INT32) return ControlPointValue(false);
  // The mask keeps the shift count below 32, as a larger one would be undefined; network 33
  // therefore reads bit 1.
  const zorbel::uint32 network = GetAddress().GetToken(kNetworkTokenPosition) & 31;
  // With a field of 5 (binary 101), network 2 gives true and network 1 false.
  return ControlPointValue(((zorbel::uint32(bits.GetInt32()) >> network) & 1) != 0);
}

}  // namespace orvacommon
