/*
 * Reports one map's status bits, with the record itself acting as the map's holder. SetupCallback
 * derives the map number from the address and joins that map; from then on ZoneGramChanged
 * triggers the updates, and ComputeValue reads the bits from the watcher.
 */
#include "controlpoints/records/zonemap/ZoneGramStatusCallbackRecord.h"

namespace orvacommon {

ZoneGramStatusCallbackRecord::ZoneGramStatusCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                                           ZoneGramWatcherHolder::Registry* registry)
    : ZoneGramWatcherHolder(automationGateway, registry) {}

ZoneGramStatusCallbackRecord::~ZoneGramStatusCallbackRecord() = default;

zorbel::int32 ZoneGramStatusCallbackRecord::MapNumberOf(const ControlPointAddress& address) {
  if (address.GetToken(0) == 0) return -1;
  const zorbel::uint16 index = address.GetToken(2);
  // An index of 4 gives map 5. Map 0 needs the special token, since adding 1 to an ordinary index
  // cannot give 0.
  return (index == ControlPointAddress::kOneBasedZeroToken) ? 0 : zorbel::int32(index) + 1;
}

void ZoneGramStatusCallbackRecord::Reset() {
  SetMapIndex(-1);
  SyntheticCallbackRecord::Reset();
}

void ZoneGramStatusCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                 const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Must precede the check below, which asks the watcher of the map joined here.
  SetMapIndex(MapNumberOf(address));
  // Otherwise the watcher's first change notice brings the value.
  if (GetWatcher() && GetWatcher()->IsDownloadComplete()) UpdateValue();
}

void ZoneGramStatusCallbackRecord::ComputeValue(ControlPointValue& out) {
  zorbel::uint32 status = 0;
  if (GetWatcher()) (void)GetWatcher()->GetMapStatus(status);
  out.SetInt32(zorbel::int32(status));
}

void ZoneGramStatusCallbackRecord::ZoneGramChanged() { UpdateValue(); }

}  // namespace orvacommon
