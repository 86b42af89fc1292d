// orvacommon::MatrixLevelCallbackRecord: the level in dB of one crosspoint of the matrix, from a
// row to an output, (MatrixRow Output Level r o). The system says, in the odB of the time base on
// the companion (TimeBase MatrixRow Output Level r o), how the level comes about:
//   - above -1000: a fixed level, odB itself;
//   - -1100 to -1000: the level follows the maps: computed from the row's position, spread, level
//     and crossfade on its maps A and B (the linear gains of both maps blended by the crossfade),
//     -90 to +20 dB;
//   - -1100 and below: as the maps say, faded in from odB + 1120 dB over the time base's glide.
// Any other companion value (a plain level or a breakpoint list) is followed as by every decibel
// fading record, through the matrix row level normalizer's curve.
//
// The row's position, spread, level and crossfade are subscribed only while the level follows the
// maps; the clock only during a fade. The maps' shared watchers tell the record when a map
// changed, and it recomputes at once. A write goes to the companion and is withheld from the
// system.
//
// Made by the record factory with the automation gateway and the hub's zone map registry. Lives
// on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_MATRIXLEVELCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_ZONEMAP_MATRIXLEVELCALLBACKRECORD_H

#include "automation/ProxyZoneGramWatcherHolder.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/records/fading/FadingDecibelValueCallbackRecord.h"
#include "message/Point.h"

namespace orvacommon {

class ListAddressSet;

class MatrixLevelCallbackRecord : public FadingDecibelValueCallbackRecord, public IZoneGramChangeWatcher {
 public:
  /** odB at or below this: the level follows the maps. */
  static constexpr float kMapDrivenOdB = -1000.0f;
  /** odB at or below this: as the maps say, faded in from odB + kFadeInOffsetDb over the glide. */
  static constexpr float kFadeInOdB = -1100.0f;
  static constexpr float kFadeInOffsetDb = 1120.0f;

  MatrixLevelCallbackRecord(IAutomationUpdateGateway* automationGateway, ZoneGramWatcherHolder::Registry* registry);
  ~MatrixLevelCallbackRecord() override;
  MatrixLevelCallbackRecord(const MatrixLevelCallbackRecord&) = delete;
  MatrixLevelCallbackRecord& operator=(const MatrixLevelCallbackRecord&) = delete;

  /** The fading reset; no map inputs, both maps left (the triset hints stay). */
  void Reset() override;
  /** Subscribes the companion and the row's two map numbers. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** During a fade-in of a map-driven level, or while a breakpoint list still varies. */
  bool IsTimeVarying(zorbel::int64 time) const override;
  /** float dB. */
  void ComputeValue(ControlPointValue& out) override;
  /** Map numbers, the clock, the companion and, while map-driven, the row's map inputs. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;
  /** The matrix row level normalizer (-90 to +20 dB) for a MatrixRow address, else the level one. */
  ConstControlPointValueNormalizerRef GetInterpolationNormalizer() const override;
  /** A map changed: recomputed at once. */
  void ZoneGramChanged() override;

  bool IsMapDriven() const { return mMapDriven; }
  float GetLevelFactor() const { return mLevelFactor; }
  const ZoneGramWatcherHolder& GetMapA() const { return mMapA; }
  const ZoneGramWatcherHolder& GetMapB() const { return mMapB; }

 private:
  /** The time base on the companion, or null. */
  const TrajectoryPlaybackTimeBase* GetTimeBase() const;
  /** Subscribes or drops the row's map inputs when the companion changed what drives the level. */
  void UpdateMapDriven();
  /** Takes a map input's value while map-driven; false for an address that is none. */
  bool TakeMapInput(const ControlPointAddress& address, const ControlPointValue& value);
  /** The linear gain map holder gives the crosspoint; 0 without a position or a watcher. */
  float GetMapLevel(ZoneGramWatcherHolder& holder, zorbel::uint32& trisetHint);
  /** The level from the maps, -90 to +20 dB. */
  float GetLevelFromMaps();
  /** (MatrixRow Position r) ... (MatrixRow Trajectory Active Crossfade r). */
  void GetMapInputs(ListAddressSet& out) const;

  bool mMapDriven;
  zorbel::uint32 mTrisetHintA;
  zorbel::uint32 mTrisetHintB;
  zorbel::Point mPosition;  // (FLT_MAX, FLT_MAX): none
  float mSpread;
  float mLevelFactor;  // linear, from the row's trajectory level
  float mCrossfade;    // -1 all map A, +1 all map B
  ProxyZoneGramWatcherHolder mMapA;
  ProxyZoneGramWatcherHolder mMapB;
};

}  // namespace orvacommon

#endif
