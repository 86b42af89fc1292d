// Helpers of the tests of the records that follow a row's trajectory and position: a hub with the
// real record factory over a recording upstream whose system clock the test sets, deliveries of
// the system's values (time bases, the clock), and the trajectories the hub's shared watchers
// mirror, filled through the watchers' automation callbacks.
#ifndef TESTS_ORVACOMMON_RECORDS_TRAJECTORYRECORDTESTSUPPORT_H
#define TESTS_ORVACOMMON_RECORDS_TRAJECTORYRECORDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/RefCountableTrajectoryWatcher.h"
#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "orvacommon/automation/TrajectoryTestSupport.h"
#include "orvacommon/gateways/GatewayTestSupport.h"

namespace gwtest {

using orvacommon::TrajectoryPlaybackTimeBase;
using zorbel::int64;
using zorbel::uint16;

constexpr int64 kSecond = 1000000000;

inline ControlPointAddress Traj(uint16 a, uint16 row) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, a, row);
}
inline ControlPointAddress Traj(uint16 a, uint16 b, uint16 row) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, a, b, row);
}
inline ControlPointAddress RowPosition(uint16 row) {
  return ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, row);
}
inline const ControlPointAddress& Clock() {
  static const ControlPointAddress sClock(orvacommon::CPK_System, orvacommon::CPK_TimeBase);
  return sClock;
}

inline ControlPointValue TimeBaseValue(const TrajectoryPlaybackTimeBase& tb) {
  return ControlPointValue(orvacommon::GetTrajectoryPlaybackTimeBaseFromPool(tb));
}

/** A row playing trajectory tid from start at rate, for duration (kNoTime: unbounded). */
inline TrajectoryPlaybackTimeBase Playing(int64 start, int64 duration, float rate = 1.0f, zorbel::int32 tid = 4) {
  TrajectoryPlaybackTimeBase tb;
  tb.SetFlags(TrajectoryPlaybackTimeBase::kFlagIsMoving | TrajectoryPlaybackTimeBase::kFlagIsOnTrajectory);
  tb.SetIdx(start);
  tb.SetDuration(duration);
  tb.SetRate(rate);
  tb.SetTrajectoryId(tid);
  return tb;
}

/** A row resting at a fixed position. */
inline TrajectoryPlaybackTimeBase AtRest(float x, float y, int64 cTime = 1) {
  TrajectoryPlaybackTimeBase tb;
  tb.SetPosition(zorbel::Point(x, y));
  tb.SetCreationTime(cTime);
  return tb;
}

using TrajectoryNode = autotest::TrajectoryNodeShape;

/** The hub's upstream, whose system time base the test sets. */
class ClockedUpstream : public RecordingGateway {
 public:
  int64 GetSystemTimeBaseNanos() const override { return now; }
  int64 now = 0;
};

/** A connected hub with the real record factory, a subscriber that registered with it, and the
 *  system's side of the values. */
class TrajectoryRecordTest : public ::testing::Test {
 protected:
  TrajectoryRecordTest()
      : hub(nullptr, orvacommon::ControlPointValueUpdateGatewayRef(&upstream, false), nullptr) {}
  void SetUp() override {
    hub.NotifyUpstreamConnected();
    subscriber.ChangeGateway(&hub, false);
    upstream.calls.clear();
  }
  void TearDown() override { subscriber.ChangeGateway(nullptr, false); }

  /** Subscribes the address and answers its record, as Kind. */
  template <class Kind>
  Kind& Subscribe(const ControlPointAddress& a) {
    EXPECT_EQ(hub.AddMixerSubscription(orvacommon::SingleAddressSet(a), &subscriber), zorbel::kOK);
    Kind* record = dynamic_cast<Kind*>(hub.GetCallbackRecord(a));
    EXPECT_NE(record, nullptr) << a.ToString().GetChars();
    return *record;
  }
  /** One report of the system with these values. */
  void Deliver(const std::vector<ControlPointAddress>& a, const std::vector<ControlPointValue>& v) {
    hub.DeliverControlPointValues(orvacommon::ConstControlPointAddressSetRef(new orvacommon::ListAddressSet(List(a))),
                                  orvacommon::ConstControlPointValueSetRef(new orvacommon::ListValueSet(Values(v))));
  }
  void Deliver(const ControlPointAddress& a, const ControlPointValue& v) { Deliver(std::vector<ControlPointAddress>{a}, {v}); }
  /** The system clock moves to t: the hub's estimate and a clock value. */
  void ClockAt(int64 t) {
    upstream.now = t;
    Deliver(Clock(), ControlPointValue(t));
  }
  /** The value the address's record holds now. */
  ControlPointValue ValueOf(const ControlPointAddress& a) const {
    const orvacommon::CallbackRecord* record = hub.GetCallbackRecord(a);
    return record ? record->GetValue() : ControlPointValue();
  }
  /** The shared watcher of trajectory n, or null. */
  orvacommon::RefCountableTrajectoryWatcher* Watcher(zorbel::int32 n) {
    const orvacommon::CachedWatcherRef* w = hub.GetTrajectoryWatcherCache().FindValue(n);
    return w ? dynamic_cast<orvacommon::RefCountableTrajectoryWatcher*>((*w)()) : nullptr;
  }
  /** Gives trajectory n these nodes (ids 0, 1, ...) as one automation batch. */
  void FillTrajectory(zorbel::int32 n, const std::vector<TrajectoryNode>& nodes) {
    orvacommon::RefCountableTrajectoryWatcher* w = Watcher(n);
    ASSERT_NE(w, nullptr);
    const std::string path = "default/traj/" + std::to_string(n);
    w->OrderedIndexCleared(path.c_str());
    for (size_t i = 0; i < nodes.size(); i++) {
      w->OrderedIndexEntryInserted(path.c_str(), zorbel::uint32(i), ("I" + std::to_string(i)).c_str());
      SetNode(*w, n, zorbel::int32(i), nodes[i]);
    }
    w->AutomationUpdateBatchEnding();
  }
  static void SetNode(orvacommon::TrajectoryWatcher& w, zorbel::int32 n, zorbel::int32 id, const TrajectoryNode& shape) {
    w.AutomationEntryUpdated(("default/traj/" + std::to_string(n) + "/I" + std::to_string(id)).c_str(),
                             autotest::TrajectoryNodeMessage(shape));
  }
  /** The time bases written upstream since the last call, with the address each went to. */
  std::vector<std::pair<ControlPointAddress, TrajectoryPlaybackTimeBase>> TakeTimeBaseWrites() {
    std::vector<std::pair<ControlPointAddress, TrajectoryPlaybackTimeBase>> out;
    for (const Call& c : upstream.Of(Op::kSetValues))
      for (size_t i = 0; i < c.addresses.size(); i++)
        if (c.values[i].GetTrajectoryPlaybackTimeBase()())
          out.push_back({c.addresses[i], *c.values[i].GetTrajectoryPlaybackTimeBase()()});
    upstream.calls.clear();
    return out;
  }
  /** The writes that went upstream since the calls were last cleared, as (address, value). */
  std::vector<std::pair<ControlPointAddress, ControlPointValue>> Writes() const {
    std::vector<std::pair<ControlPointAddress, ControlPointValue>> out;
    for (const Call& c : upstream.Of(Op::kSetValues))
      for (size_t i = 0; i < c.addresses.size(); i++) out.push_back({c.addresses[i], c.values[i]});
    return out;
  }
  zorbel::status_t Write(const ControlPointAddress& a, const ControlPointValue& v) {
    uint32 flags = 0;
    return hub.SetControlPointValues(orvacommon::SingleAddressSet(a), orvacommon::SingleValueSet(v), &subscriber, flags);
  }

  ClockedUpstream upstream;  // outlives the hub
  orvacommon::BasicControlPointValueUpdateGateway hub;
  RecordingSubscriber subscriber;
};

}  // namespace gwtest

#endif
