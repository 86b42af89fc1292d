// orvacommon::ZoneGramStatusCallbackRecord: the problem bits of one zone map, (ZoneGram Status i),
// as the map's shared watcher finds them (int32; 0 without a watcher). The map is chosen once,
// from the address: index i names map i + 1, the index written "0" (0x7FFD) map 0. The record
// subscribes no control point: the watcher's change notices recompute it. Writes pass on to the
// system.
//
// Made by the record factory with the automation gateway and the hub's zone map registry. Lives
// on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_ZONEGRAMSTATUSCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_ZONEGRAMSTATUSCALLBACKRECORD_H

#include "automation/ZoneGramWatcherHolder.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class ZoneGramStatusCallbackRecord : public SyntheticCallbackRecord, public ZoneGramWatcherHolder {
 public:
  ZoneGramStatusCallbackRecord(IAutomationUpdateGateway* automationGateway, ZoneGramWatcherHolder::Registry* registry);
  ~ZoneGramStatusCallbackRecord() override;
  ZoneGramStatusCallbackRecord(const ZoneGramStatusCallbackRecord&) = delete;
  ZoneGramStatusCallbackRecord& operator=(const ZoneGramStatusCallbackRecord&) = delete;

  /** Leaves the map, then the synthetic reset. */
  void Reset() override;
  /** Joins the address's map; computes at once when the map is already downloaded. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** int32 status bits of the map. */
  void ComputeValue(ControlPointValue& out) override;
  /** The map changed: recomputed at once. */
  void ZoneGramChanged() override;

  /** The map number an address (ZoneGram Status i) names; -1 for the empty address. */
  static zorbel::int32 MapNumberOf(const ControlPointAddress& address);
};

}  // namespace orvacommon

#endif
