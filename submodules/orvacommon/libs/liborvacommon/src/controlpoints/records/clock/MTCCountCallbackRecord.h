// orvacommon::MTCCountCallbackRecord: the record of (System TimeCode Count n), the system's SMPTE
// time code, (System TimeCode), as a count of frames at 30 per second (int32; the drop-frame bit
// is ignored). A write is withheld from the system: the count is the plug-in's own.
//
// Made by the record factory (not pooled). Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_MTCCOUNTCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_MTCCOUNTCALLBACKRECORD_H

#include "controlpoints/records/SyntheticCallbackRecord.h"

namespace orvacommon {

class MTCCountCallbackRecord : public SyntheticCallbackRecord {
 public:
  MTCCountCallbackRecord();
  ~MTCCountCallbackRecord() override;

  /** The synthetic reset; the time code back to 0. */
  void Reset() override;
  /** False: the written value is dropped. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Subscribes (System TimeCode). */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** int32 frame count of the latest packed time code. */
  void ComputeValue(ControlPointValue& out) override;
  /** Takes the packed time code of exactly (System TimeCode). */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  /** The latest packed time code (0 at start). */
  zorbel::uint32 GetTimeCode() const { return mTimeCode; }

 private:
  zorbel::uint32 mTimeCode;
};

}  // namespace orvacommon

#endif
