#include "controlpoints/records/AddressInfoCallbackRecord.h"

#include "core/ControlPointAddressInfoTable.h"
#include "message/Message.h"

namespace orvacommon {

bool AddressInfoCallbackRecord::HandleWrite(const ControlPointValue& /*value*/) { return false; }

void AddressInfoCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                              const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  UpdateValue();
}

void AddressInfoCallbackRecord::ComputeValue(ControlPointValue& out) {
  const ControlPointAddress& address = GetAddress();
  const ControlPointAddress described = address.WithTokenRemoved(address.GetToken(0));
  zorbel::MessageRef archive = zorbel::GetMessageFromPool(0);
  if (archive() && GetControlPointAddressInfo(described).SaveToArchive(*archive()).IsError()) archive.Reset();
  out.SetMessage(archive);
}

}  // namespace orvacommon
