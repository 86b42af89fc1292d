#include "controlpoints/records/clock/SystemTimeBaseCallbackRecord.h"

#include <atomic>
#include <cstdlib>

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/gateways/BasicControlPointValueUpdateGateway.h"
#include "controlpoints/sets/ListAddressSet.h"
#include "settings/CoreSettings.h"
#include "syslog/CalendarTime.h"
#include "syslog/SysLog.h"
#include "system/TimeUtilityFunctions.h"

namespace orvacommon {

using zorbel::int64;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char kHistoryLengthSetting[] = "max_timebase_history_length";
const char kHistoryLengthLog[] = "max_timebase_history_length: CallingSetMaxSystemTimeBaseHistoryLength(%u)\n";
const char kClockJumpLog[] =
    "SystemTimeBaseCallbackRecord:  System clock jump detected (%s), clearing clock history.\n";

/** Written once before the first record is made and then only read, on the message thread; atomic
 *  only so that a record made on another thread (a test's) reads a whole value. */
std::atomic<uint32> sMaxHistoryLength{SystemTimeBaseCallbackRecord::kDefaultHistoryLength};

uint32 ClampHistoryLength(int64 length) {
  if (length < 2) return 1;
  if (length > int64(SystemTimeBaseCallbackRecord::kMaxHistoryLength))
    return SystemTimeBaseCallbackRecord::kMaxHistoryLength;
  return uint32(length);
}

bool IsSystemToken(const ControlPointAddress& address, zorbel::uint16 second) {
  return address.GetToken(0) == CPK_System && address.GetToken(1) == second;
}

}  // namespace

// ======== The process-wide history length

uint32 SystemTimeBaseCallbackRecord::GetMaxHistoryLength() { return sMaxHistoryLength.load(std::memory_order_relaxed); }

void SystemTimeBaseCallbackRecord::SetMaxHistoryLength(uint32 length) {
  sMaxHistoryLength.store(ClampHistoryLength(int64(length)), std::memory_order_relaxed);
}

uint32 SystemTimeBaseCallbackRecord::HistoryLengthFromText(const zorbel::String& text) {
  // Read signed: a negative number must not wrap to a huge unsigned length. strtoll saturates a
  // number beyond 64 bits, which the clamp then takes to the maximum.
  return ClampHistoryLength(std::strtoll(text.GetChars(), nullptr, 10));
}

bool SystemTimeBaseCallbackRecord::LoadHistoryLengthSetting() {
  zorbel::String text;
  if (!GetSettingString(kHistoryLengthSetting, text)) return false;
  const uint32 length = HistoryLengthFromText(text);
  ZLOG(zorbel::ZORBEL_LOG_WARNING, kHistoryLengthLog, unsigned(length));
  SetMaxHistoryLength(length);
  return true;
}

CallbackRecordRef MakeSystemTimeBaseRecord(const CallbackRecordRequest& request) {
  // A function-local static: read exactly once, safely against concurrent first requests.
  static const bool sSettingRead = (SystemTimeBaseCallbackRecord::LoadHistoryLengthSetting(), true);
  (void)sSettingRead;
  return MakeNewRecord<SystemTimeBaseCallbackRecord>(request);
}

// ======== Life

SystemTimeBaseCallbackRecord::SystemTimeBaseCallbackRecord()
    : mOffsetSum(0), mBaseOffset(0), mIntervalDeviationSum(0), mLastSampleMicros(-1), mCountingHub(nullptr) {
  // Sized once: from then on a sample moves the ring's ends and allocates nothing. A failure
  // here only means the rings grow as samples come.
  const uint32 room = (GetMaxHistoryLength() > 3) ? GetMaxHistoryLength() : 3;
  (void)mOffsetHistory.EnsureSize(room);
  (void)mIntervalDeviations.EnsureSize(room);
}

SystemTimeBaseCallbackRecord::~SystemTimeBaseCallbackRecord() = default;

void SystemTimeBaseCallbackRecord::LeaveCountingHub() {
  if (mCountingHub == nullptr) return;
  mCountingHub->AdjustSystemTimeBaseRecordCount(-1);
  mCountingHub = nullptr;
}

void SystemTimeBaseCallbackRecord::Reset() {
  LeaveCountingHub();
  mOffsetHistory.Clear();
  mIntervalDeviations.Clear();
  mIntervalDeviationSum = 0;
  mBaseOffset = 0;
  mOffsetSum = 0;
  mLastSampleMicros = -1;
  mPulseValue = ControlPointValue();
  SyntheticCallbackRecord::Reset();
}

bool SystemTimeBaseCallbackRecord::HandleWrite(const ControlPointValue&) { return true; }

void SystemTimeBaseCallbackRecord::SetupCallback(IControlPointValueUpdateGateway* gateway,
                                                 const ControlPointAddress& address) {
  SyntheticCallbackRecord::SetupCallback(gateway, address);
  // Counted once per hub, however often the set-up runs: the count is what keeps the hub's
  // clock sources alive, and a reset gives back exactly what was taken.
  BasicControlPointValueUpdateGateway* hub = dynamic_cast<BasicControlPointValueUpdateGateway*>(gateway);
  if (hub != mCountingHub) {
    LeaveCountingHub();
    if (hub) hub->AdjustSystemTimeBaseRecordCount(+1);
    mCountingHub = hub;
  }
  ListAddressSet inputs;
  if (inputs.GetAddressList().AddTail(ControlPointAddress(CPK_System, CPK_LowLevel, CPK_TimeBase)).IsOK() &&
      inputs.GetAddressList().AddTail(ControlPointAddress(CPK_System, CPK_Pulse)).IsOK()) {
    (void)GetGateway()->AddMixerSubscription(inputs, this);
  }
}

void SystemTimeBaseCallbackRecord::ControlPointValueUpdated(const ControlPointAddress& address,
                                                            const ControlPointValue& value) {
  if (IsSystemToken(address, CPK_LowLevel)) {
    if (value.GetType() != CPV_TYPE_INT64) return;
    (void)AddTimeMeasurement(value.GetInt64(), int64(zorbel::GetRunTimeMicros()));  // a lost sample is no harm
    // Until the pulse runs, every sample brings a new estimate.
    if (mOffsetHistory.HasItems() && mPulseValue.GetType() == CPV_TYPE_UNSET) RequestRecompute();
  } else if (IsSystemToken(address, CPK_Pulse)) {
    mPulseValue = value;
    if (mOffsetHistory.HasItems()) RequestRecompute();
  }
}

void SystemTimeBaseCallbackRecord::ComputeValue(ControlPointValue& out) {
  const uint32 count = mOffsetHistory.GetNumItems();
  if (count == 0) return;
  const int64 micros = int64(zorbel::GetRunTimeMicros()) + mBaseOffset + mOffsetSum / int64(count);
  // In unsigned arithmetic: a system clock sample near the end of the int64 range wraps instead of
  // overflowing.
  out.SetInt64(int64(uint64(micros) * 1000u));
}

// ======== Samples

zorbel::status_t SystemTimeBaseCallbackRecord::AddTimeMeasurement(int64 remote, int64 local) {
  const uint32 length = GetMaxHistoryLength();
  while (mOffsetHistory.GetNumItems() >= length) {
    mOffsetSum -= mOffsetHistory.Head();
    (void)mOffsetHistory.RemoveHead();
    if (mIntervalDeviations.HasItems()) {
      mIntervalDeviationSum -= mIntervalDeviations.Head();
      (void)mIntervalDeviations.RemoveHead();
    }
  }

  const int64 offset = remote / 1000 - local;
  int64 relative = 0;
  if (mOffsetHistory.HasItems()) {
    relative = offset - mBaseOffset;
    const int64 jump = relative - mOffsetHistory.Tail();
    const uint64 size = (jump < 0) ? uint64(0) - uint64(jump) : uint64(jump);
    if (size >= uint64(kClockJumpMicros)) {
      ZLOG(zorbel::ZORBEL_LOG_WARNING, kClockJumpLog, zorbel::FormatTimeInterval(size).GetChars());
      // The base stays: the new samples are kept relative to it, as before the jump.
      mOffsetHistory.Clear();
      mOffsetSum = 0;
    }
  } else {
    mBaseOffset = offset;
  }

  ZRETURN_ON_ERROR(mOffsetHistory.AddTail(relative));
  mOffsetSum += relative;

  if (mLastSampleMicros != -1) {
    const int64 d = local - mLastSampleMicros - kSampleIntervalMicros;
    const uint64 magnitude = (d < 0) ? uint64(0) - uint64(d) : uint64(d);
    const uint64 deviation = (magnitude < kMaxIntervalDeviationMicros) ? magnitude : kMaxIntervalDeviationMicros;
    // A clock jump empties the offsets but not the deviations; without this bound every jump
    // would leave up to a history length more of them behind, and the deviance would count them.
    while (mIntervalDeviations.GetNumItems() >= length) {
      mIntervalDeviationSum -= mIntervalDeviations.Head();
      (void)mIntervalDeviations.RemoveHead();
    }
    if (mIntervalDeviations.AddTail(deviation).IsOK()) mIntervalDeviationSum += deviation;
  }
  mLastSampleMicros = local;
  return zorbel::kOK;
}

}  // namespace orvacommon
