/*
 * Looks up the triset name at a row's position once both of its inputs are there.
 * ControlPointValueUpdated keeps the map number in mMap and the position in mPosition, and a
 * delivery of either asks for a recompute. IsReadyToCompute holds the value back until map and
 * position can be used, and ComputeValue relies on that check.
 */
#include "controlpoints/records/zonemap/TrisetNameCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

TrisetNameCallbackRecord::TrisetNameCallbackRecord(IAutomationUpdateGateway* automationGateway,
                                                   ZoneGramWatcherHolder::Registry* registry)
    : mTrisetHint(zorbel::uint32(-1)), mMap(automationGateway, registry, this) {}

TrisetNameCallbackRecord::~TrisetNameCallbackRecord() = default;

void TrisetNameCallbackRecord::Reset() {
  SyntheticCallbackRecord::Reset();
  // Comes after the base reset, so the map is left only once the base record has been reset.
  mMap.SetMapIndex(-1);
  mPosition = ControlPointValue();
}

void TrisetNameCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                             const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // (MatrixRow Active Triset Name X r)
  const zorbel::uint16 which = address.GetToken(4), row = address.GetToken(5);
  ListAddressSet inputs;
  // The map number and the position are subscribed together; if the list cannot take both, neither
  // is.
  if (inputs.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, which, row)).IsOK() &&
      inputs.GetAddressList().AddTail(ControlPointAddress(CPK_MatrixRow, CPK_Position, row)).IsOK()) {
    (void)GetGateway()->AddMixerSubscription(inputs, this);
  }
}

void TrisetNameCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                        const ControlPointValue& value) {
  if (address.GetToken(1) == CPK_ZoneGram) {
    mMap.SetMapIndex(value.GetInt32(-1));
  } else if (address.GetToken(1) == CPK_Position) {
    // Stored whatever its type: a value that is not a point makes IsReadyToCompute false instead
    // of leaving the former position in use.
    mPosition = value;
  }
  RequestRecompute();
}

bool TrisetNameCallbackRecord::IsReadyToCompute() const {
  const RefCountableZoneGramWatcher* watcher = mMap.GetWatcher();
  return watcher && watcher->IsDownloadComplete() && mPosition.GetType() == CPV_TYPE_POINT;
}

void TrisetNameCallbackRecord::ComputeValue(ControlPointValue& out) {
  // GetPoint relies on the type check in IsReadyToCompute. Token 5 is the row.
  out.SetString(mMap.GetTrisetName(mPosition.GetPoint(), GetAddress().GetToken(5), mTrisetHint));
}

void TrisetNameCallbackRecord::ZoneGramChanged() { UpdateValue(); }

}  // namespace orvacommon
