// The road of one position write through both stacks of a connection, over fake transmitters: a
// channel subscriber's X/Y write of (MatrixRow Position n) leaves at the next dispatch as one
// 'qnt4' carrying the row's time base with the written point; while the row plays a trajectory
// mirrored from the automation session, its position follows the path, and a written point or a
// seek leaves as one time base write each.
#include <gtest/gtest.h>

#include <algorithm>

#include "controlpoints/gateways/CompleteControlPointValueUpdateGateway.h"
#include "orvacommon/automation/AutomationTestSupport.h"
#include "orvacommon/gateways/FakeTransmitter.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"
#include "util/GatewayMessageFunctions.h"

namespace gwtest {
namespace {

using namespace orvacommon;

constexpr uint16 kRow = 1;

class PositionRoadTest : public ::testing::Test {
 protected:
  PositionRoadTest() {
    automation.gateway.ServerConnected();
    automation.AnswerSent(zorbel::MessageRef());
    values.ServerConnected();
    channel.ChangeGateway(&values, false);
  }
  ~PositionRoadTest() override { channel.ChangeGateway(nullptr, false); }

  /** One dispatch of the control point session: held writes first, then the system's report. */
  void Dispatch(const std::vector<std::pair<ControlPointAddress, ControlPointValue>>& report = {}) {
    if (values.HasDataToSend()) values.GenerateData();
    values.BeginMessageBatch();
    if (!report.empty()) {
      ListAddressSet addresses;
      ListValueSet reported;
      for (const auto& r : report) {
        ASSERT_EQ(addresses.GetAddressList().AddTail(r.first), zorbel::kOK);
        ASSERT_EQ(reported.GetValueList().AddTail(r.second), zorbel::kOK);
      }
      reported.SetReportedSize(zorbel::int32(report.size()));
      EXPECT_EQ(values.MessageReceived(CreateGatewayMessage(zorbel::FourCC("qnr1"), &addresses, &reported, 0)),
                zorbel::kOK);
    }
    values.EndMessageBatch();
  }
  /** What the one 'qnt4' sent since the last clear carries (the subscription changes a write
   *  causes, such as letting the clock go when a trajectory stops, travel beside it). */
  std::vector<std::pair<ControlPointAddress, ControlPointValue>> SentWrite() {
    std::vector<std::pair<ControlPointAddress, ControlPointValue>> out;
    std::vector<zorbel::MessageRef> writes;
    for (const zorbel::MessageRef& m : tx.sent)
      if (m()->What() == zorbel::FourCC("qnt4")) writes.push_back(m);
    EXPECT_EQ(writes.size(), 1u);
    if (writes.size() != 1) return out;
    const ControlPointAddressSetRef a = GetAddressSetFromMessage(*writes[0]());
    const ControlPointValueSetRef v = GetValueSetFromMessage(*writes[0]());
    const std::vector<ControlPointAddress> addresses = Walk(*a());
    const std::vector<ControlPointValue> written = WalkValues(*v(), addresses.size());
    for (size_t i = 0; i < addresses.size(); i++) out.push_back({addresses[i], written[i]});
    return out;
  }
  zorbel::status_t Write(const ControlPointAddress& a, const ControlPointValue& v) {
    tx.Clear();
    uint32 flags = 0;
    return values.SetControlPointValues(SingleAddressSet(a), SingleValueSet(v), &channel, flags);
  }
  /** The row at rest at the origin, with a plain transform and a wide box. */
  std::vector<std::pair<ControlPointAddress, ControlPointValue>> RowInputs() {
    return {{Traj(CPK_TimeCode, CPK_Enable, kRow), ControlPointValue(false)},
            {Traj(CPK_ID, kRow), ControlPointValue(zorbel::int32(3))},
            {Traj(CPK_TimeBase, kRow), TimeBaseValue(AtRest(0, 0))},
            {Traj(CPK_Rotation, kRow), ControlPointValue(0.0f)},
            {Traj(CPK_Scale, CPK_X, kRow), ControlPointValue(1.0f)},
            {Traj(CPK_Scale, CPK_Y, kRow), ControlPointValue(1.0f)},
            {Traj(CPK_Offset, CPK_X, kRow), ControlPointValue(0.0f)},
            {Traj(CPK_Offset, CPK_Y, kRow), ControlPointValue(0.0f)},
            {Traj(CPK_Minimum, CPK_X, kRow), ControlPointValue(-1000.0f)},
            {Traj(CPK_Minimum, CPK_Y, kRow), ControlPointValue(-1000.0f)},
            {Traj(CPK_Maximum, CPK_X, kRow), ControlPointValue(1000.0f)},
            {Traj(CPK_Maximum, CPK_Y, kRow), ControlPointValue(1000.0f)}};
  }
  static const TrajectoryPlaybackTimeBase& SentTimeBase(const ControlPointValue& v) {
    static const TrajectoryPlaybackTimeBase kNone;
    return v.GetTrajectoryPlaybackTimeBase()() ? *v.GetTrajectoryPlaybackTimeBase()() : kNone;
  }

  autotest::CompleteStack automation;
  FakeTransmitter tx;
  CompleteControlPointValueUpdateGateway values{nullptr, &automation.gateway, &tx, 0, 200};
  RecordingSubscriber channel;
};

TEST_F(PositionRoadTest, AnXYWriteLeavesAsOneTimeBaseWriteAndWhilePlayingTheRowFollowsItsTrajectory) {
  ASSERT_EQ(values.AddMixerSubscription(SingleAddressSet(RowPosition(kRow)), &channel), zorbel::kOK);
  ASSERT_EQ(values.AddMixerSubscription(SingleAddressSet(Traj(CPK_PositionPercent, kRow)), &channel), zorbel::kOK);
  // The row's inputs are subscribed at the system; the computed addresses never are.
  ASSERT_FALSE(tx.sent.empty());
  for (const zorbel::MessageRef& m : tx.sent) {
    const std::vector<ControlPointAddress> subscribed = Walk(*GetAddressSetFromMessage(*m())());
    EXPECT_EQ(std::count(subscribed.begin(), subscribed.end(), RowPosition(kRow)), 0);
    EXPECT_EQ(std::count(subscribed.begin(), subscribed.end(), Traj(CPK_Position, kRow)), 0);
  }
  Dispatch(RowInputs());
  ASSERT_FALSE(channel.updates.empty());
  EXPECT_EQ(channel.updates.back().value, ControlPointValue(zorbel::Point(0, 0)));

  // At rest: the X/Y write leaves as one 'qnt4' with the row's time base at the point.
  ASSERT_EQ(Write(RowPosition(kRow), ControlPointValue(zorbel::Point(10, 20))), zorbel::kOK);
  EXPECT_TRUE(tx.sent.empty());  // held until the dispatch
  Dispatch();
  auto sent = SentWrite();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, Traj(CPK_TimeBase, kRow));
  EXPECT_TRUE(SentTimeBase(sent[0].second).HasPosition());
  EXPECT_EQ(SentTimeBase(sent[0].second).GetPoint(), zorbel::Point(10, 20));
  EXPECT_EQ(SentTimeBase(sent[0].second).GetTrajectoryId(), 3);

  // Trajectory 3, mirrored from the automation session: (0, 0) to (40, 0) in 4 s, then on to (40, 40).
  automation.transmitter.Clear();
  autotest::Deliver(
      automation.gateway,
      {autotest::Strings(zorbel::FourCC("!Pr4"), {{"/db/x/kqproj/default/traj/3", "i0:I0"},
                                                  {"/db/x/kqproj/default/traj/3", "i1:I1"},
                                                  {"/db/x/kqproj/default/traj/3", "i2:I2"}}),
       autotest::Entries({{"/db/x/kqproj/default/traj/3/I0", autotest::TrajectoryNodeMessage({0, 0, 0, 4 * kSecond})},
                          {"/db/x/kqproj/default/traj/3/I1", autotest::TrajectoryNodeMessage({40, 0, 0, 4 * kSecond})},
                          {"/db/x/kqproj/default/traj/3/I2", autotest::TrajectoryNodeMessage({40, 40, 0, 0})}})});

  // The system starts the trajectory at 0 for 16 s; the clock reads 2 s: half way to (40, 0).
  Dispatch({{Traj(CPK_TimeBase, kRow), TimeBaseValue(Playing(0, 16 * kSecond, 1.0f, 3))}});
  Dispatch({{Clock(), ControlPointValue(int64(2 * kSecond))}});
  EXPECT_EQ(channel.updates.back().address, RowPosition(kRow));
  EXPECT_EQ(channel.updates.back().value, ControlPointValue(zorbel::Point(20, 0)));
  Dispatch({{Clock(), ControlPointValue(int64(6 * kSecond))}});
  EXPECT_EQ(channel.updates.back().value, ControlPointValue(zorbel::Point(40, 20)));

  // A seek to half of the 8 s trajectory while it plays: one time base write, restarted there.
  ASSERT_EQ(Write(Traj(CPK_PositionPercent, kRow), ControlPointValue(0.5f)), zorbel::kOK);
  Dispatch();
  sent = SentWrite();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, Traj(CPK_TimeBase, kRow));
  EXPECT_TRUE(SentTimeBase(sent[0].second).IsMoving());
  EXPECT_EQ(SentTimeBase(sent[0].second).GetIdx(), -4 * kSecond);  // the stack's clock reads 0

  // An X/Y write while it plays: one time base write that holds the row at the point; the
  // playback offset no longer changes with time and lets the clock go.
  ASSERT_EQ(Write(RowPosition(kRow), ControlPointValue(zorbel::Point(-5, 5))), zorbel::kOK);
  Dispatch();
  EXPECT_EQ(tx.Codes(), (std::vector<std::string>{"qnt2", "qnt4"}));
  sent = SentWrite();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, Traj(CPK_TimeBase, kRow));
  EXPECT_TRUE(SentTimeBase(sent[0].second).HasPosition());
  EXPECT_FALSE(SentTimeBase(sent[0].second).IsOnTrajectory());
  EXPECT_EQ(SentTimeBase(sent[0].second).GetPoint(), zorbel::Point(-5, 5));
  EXPECT_EQ(SentTimeBase(sent[0].second).GetTrajectoryId(), 3);
}

}  // namespace
}  // namespace gwtest
