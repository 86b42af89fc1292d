// orvacommon::TrisetNameCallbackRecord: the name of the triset (node triangle) under a row's
// position on the row's map A or B, (MatrixRow Active Triset Name A|B r): the triset's name,
// "default" for one without a name, "none" outside every triset. It follows the row's map number,
// (MatrixRow ZoneGram ID A|B r), and its position, (MatrixRow Position r), and has no value until
// the map's watcher has completed its download and a position has arrived. Writes pass on to the
// system.
//
// Made by the record factory with the automation gateway and the hub's zone map registry. Lives
// on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_TRISETNAMECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_TRISETNAMECALLBACKRECORD_H

#include "automation/ProxyZoneGramWatcherHolder.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class TrisetNameCallbackRecord : public SyntheticCallbackRecord, public IZoneGramChangeWatcher {
 public:
  TrisetNameCallbackRecord(IAutomationUpdateGateway* automationGateway, ZoneGramWatcherHolder::Registry* registry);
  ~TrisetNameCallbackRecord() override;
  TrisetNameCallbackRecord(const TrisetNameCallbackRecord&) = delete;
  TrisetNameCallbackRecord& operator=(const TrisetNameCallbackRecord&) = delete;

  /** The synthetic reset, then the map left and the position forgotten (the hint stays). */
  void Reset() override;
  /** Subscribes the row's map number and position. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** A watcher with its download complete, and a point position. */
  bool IsReadyToCompute() const override;
  /** The name (a string). */
  void ComputeValue(ControlPointValue& out) override;
  /** The map number or the position. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** The map changed: recomputed at once. */
  void ZoneGramChanged() override;

  const ZoneGramWatcherHolder& GetMapHolder() const { return mMap; }

 private:
  zorbel::uint32 mTrisetHint;  // the triset found last; -1: none
  ControlPointValue mPosition;
  ProxyZoneGramWatcherHolder mMap;
};

}  // namespace orvacommon

#endif
