/*
 * Computes the value of an Info address by removing its first token, looking up the facts of the
 * remaining address and archiving them into a pooled Message.
 */
#include "controlpoints/records/AddressInfoCallbackRecord.h"

#include "core/ControlPointAddressInfoTable.h"
#include "message/Message.h"

namespace orvacommon {

void AddressInfoCallbackRecord::ComputeValue(ControlPointValue& out) {
  const ControlPointAddress& address = GetAddress();
  const ControlPointAddress described = address.WithTokenRemoved(address.GetToken(0));
  zorbel::MessageRef archive = zorbel::GetMessageFromPool(0);
  // A failed save drops the Message, so clients never receive a partly filled archive.
  if (archive() && GetControlPointAddressInfo(described).SaveToArchive(*archive()).IsError()) archive.Reset();
  out.SetMessage(archive);
}

}  // namespace orvacommon
