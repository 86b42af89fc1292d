// orvacommon::SystemTimeBaseCallbackRecord: the record of (System TimeBase), the connected
// system's clock in nanoseconds as the plug-in estimates it: the local run-time clock plus the
// mean offset between the system's raw clock samples, (System LowLevel TimeBase), and the local
// clock when each arrived. Fades, deck positions and event windows are evaluated against it.
//
// The last history-length offsets are kept in a ring with a running sum, so that a sample and an
// estimate each cost constant time whatever the length. A sample a minute or more away from the
// newest one is a jump of the system's clock: the history restarts there instead of averaging
// across it. The record also keeps, per sample, how far the interval since the previous sample
// was from the 50 ms the system samples at (the raw material of (System TimeBase Deviance)).
//
// The estimate is recomputed on every (System Pulse), the hub's 50 ms pulse; before the first
// pulse on every sample. While set up at a hub the record counts as one of the hub's system time
// base records (the hub keeps its clock sources alive for them). Writes pass on to the system.
//
// The history length is process-wide, 200 by default; the setting "max_timebase_history_length"
// sets it, read once per process before the first such record is made. Lives on the message
// thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_SYSTEMTIMEBASECALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CLOCK_SYSTEMTIMEBASECALLBACKRECORD_H

#include "controlpoints/records/CallbackRecordMakers.h"
#include "controlpoints/records/SyntheticCallbackRecord.h"
#include "util/Queue.h"
#include "util/String.h"

namespace orvacommon {

class BasicControlPointValueUpdateGateway;

class SystemTimeBaseCallbackRecord : public SyntheticCallbackRecord {
 public:
  /** The history length while no setting says otherwise. */
  static constexpr zorbel::uint32 kDefaultHistoryLength = 200;
  /** The longest history a setting can ask for: about 83 minutes of samples 50 ms apart, 1.6 MB
   *  of history. It also keeps the running sum of offsets far from overflowing, since each offset
   *  lies within a minute of the one before it. */
  static constexpr zorbel::uint32 kMaxHistoryLength = 100000;
  /** Offsets this far (microseconds) from the newest, or farther, restart the history. */
  static constexpr zorbel::int64 kClockJumpMicros = 60000000;
  /** The interval (microseconds) at which the system sends its raw clock samples. */
  static constexpr zorbel::int64 kSampleIntervalMicros = 50000;
  /** Deviations from that interval count at most this much (microseconds). */
  static constexpr zorbel::uint64 kMaxIntervalDeviationMicros = 50000;

  /** Room for the history length as it is now (at least 3); no samples. */
  SystemTimeBaseCallbackRecord();
  /** Does not give the hub its count back: the hub resets a record before it lets it go. */
  ~SystemTimeBaseCallbackRecord() override;
  SystemTimeBaseCallbackRecord(const SystemTimeBaseCallbackRecord&) = delete;
  SystemTimeBaseCallbackRecord& operator=(const SystemTimeBaseCallbackRecord&) = delete;

  // ======== The process-wide history length

  static zorbel::uint32 GetMaxHistoryLength();
  /** Takes effect for samples added from now on; 0 counts as 1, more than kMaxHistoryLength as
   *  kMaxHistoryLength. */
  static void SetMaxHistoryLength(zorbel::uint32 length);
  /** The length a setting's text asks for: its leading decimal number, signed (spaces and a sign
   *  may lead; anything else ends it, no digits read as 0); below 2 gives 1 and above
   *  kMaxHistoryLength gives kMaxHistoryLength. */
  static zorbel::uint32 HistoryLengthFromText(const zorbel::String& text);
  /** Reads "max_timebase_history_length" and, when it exists, logs the length it gives (warning
   *  level) and makes it the history length. True when the setting exists. */
  static bool LoadHistoryLengthSetting();

  // ======== CallbackRecord and the synthetic operations

  /** Gives the hub its count back, forgets every sample, then the synthetic reset. */
  void Reset() override;
  /** True: a write passes on to the system. */
  bool HandleWrite(const ControlPointValue& value) override;
  /** Counts at the hub (a hub gateway only) and subscribes the raw clock and the pulse. */
  void SetupCallback(IControlPointValueUpdateGateway* gateway, const ControlPointAddress& address) override;
  /** int64 nanoseconds: (run time + base offset + mean offset) × 1000; unset without samples. */
  void ComputeValue(ControlPointValue& out) override;

  /** A raw clock sample (int64 only) or a pulse. */
  void ControlPointValueUpdated(const ControlPointAddress& address, const ControlPointValue& value) override;

  /** One raw clock sample: remote in nanoseconds of the system's clock, local the run-time clock
   *  at its arrival in microseconds. "Out of Memory" when the offset cannot be kept (the sample is
   *  lost). */
  zorbel::status_t AddTimeMeasurement(zorbel::int64 remote, zorbel::int64 local);

  // ======== For the deviance record and tests

  zorbel::uint32 GetNumSamples() const { return mOffsetHistory.GetNumItems(); }
  /** Sum of the offsets kept, each relative to the base offset (microseconds). */
  zorbel::int64 GetOffsetSum() const { return mOffsetSum; }
  /** The offset (microseconds) of the first sample after the history was started. */
  zorbel::int64 GetBaseOffset() const { return mBaseOffset; }
  zorbel::uint32 GetNumIntervalDeviations() const { return mIntervalDeviations.GetNumItems(); }
  /** Sum of the kept interval deviations (microseconds). */
  zorbel::uint64 GetIntervalDeviationSum() const { return mIntervalDeviationSum; }
  const ControlPointValue& GetPulseValue() const { return mPulseValue; }

 private:
  /** Gives back the hub count taken at set-up, if any. */
  void LeaveCountingHub();

  ControlPointValue mPulseValue;                // latest (System Pulse); unset before the first
  zorbel::Queue<zorbel::int64> mOffsetHistory;  // oldest first, relative to mBaseOffset
  zorbel::int64 mOffsetSum;
  zorbel::int64 mBaseOffset;
  zorbel::Queue<zorbel::uint64> mIntervalDeviations;  // oldest first
  zorbel::uint64 mIntervalDeviationSum;
  zorbel::int64 mLastSampleMicros;                // -1 before the first sample
  BasicControlPointValueUpdateGateway* mCountingHub;  // where the set-up counted; null: nowhere
};

/** The record factory's maker of (System TimeBase) records: before the first record of the
 *  process it reads "max_timebase_history_length" (LoadHistoryLengthSetting), once whether or not
 *  the setting exists; then a new record, set up with the hub. */
CallbackRecordRef MakeSystemTimeBaseRecord(const CallbackRecordRequest& request);

}  // namespace orvacommon

#endif
