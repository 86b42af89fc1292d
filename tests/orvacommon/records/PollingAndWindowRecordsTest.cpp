// The polling record (one outstanding request at a time, the interval counted from the answer,
// reconnection), the dropout window after an event time, and the channel test index, on a hub
// with the real record factory.
#include <gtest/gtest.h>

#include "TrajectoryRecordTestSupport.h"
#include "controlpoints/records/AfterEventCallbackRecord.h"
#include "controlpoints/records/PollingCallbackRecord.h"
#include "controlpoints/records/TestIndexCallbackRecord.h"
#include "support/LogLineCatcher.h"

namespace gwtest {
namespace {

using namespace orvacommon;
using zorbel::int64;

// Times in these tests count in nanoseconds, so a millisecond is 1000000 of them.
constexpr int64 kMillisecond = 1000000;
const ControlPointAddress kChannelSet(CPK_Input, CPK_Active, CPK_Channel, CPK_Set, 2);

// ClockAt delivers the ticks that make the record poll, while setting upstream.now alone moves the
// time without a tick. Keeping the two apart lets a test place an answer between two ticks.
class PollingTest : public TrajectoryRecordTest {
 protected:
  PollingCallbackRecord& SubscribePolling() { return Subscribe<PollingCallbackRecord>(kChannelSet); }
  /** The poll requests sent since the last call. */
  size_t TakeRequests() {
    size_t n = 0;
    // Each request must ask for exactly the one polled address, so a request that carried more
    // would fail here and not just be counted.
    for (const Call& c : upstream.Of(Op::kRequest)) {
      EXPECT_EQ(c.addresses, std::vector<ControlPointAddress>{kChannelSet});
      n++;
    }
    // This drops every recorded call, not only the requests, so a test that needs other calls must
    // read them first.
    upstream.calls.clear();
    return n;
  }
  /** The system answers the pending poll at time now with value (none: no values). */
  void Answer(const PollingCallbackRecord& record, const std::vector<ControlPointValue>& values) {
    // The key is built from the record itself and the word "poll", so the hub can match the answer
    // to the record that asked.
    const zorbel::String key = BasicControlPointValueUpdateGateway::GetUpstreamRequestKey(&record, "poll");
    hub.DeliverRequestedControlPointValues(key, ConstControlPointAddressSetRef(new ListAddressSet(List({kChannelSet}))),
                                           ConstControlPointValueSetRef(new ListValueSet(Values(values))));
  }
};

TEST_F(PollingTest, OneRequestAtATimeAndTheIntervalCountsFromTheAnswer) {
  auto& record = SubscribePolling();
  EXPECT_EQ(record.GetPollInterval(), 500 * kMillisecond);
  // Polls are sent from clock ticks, so the record has to follow the clock before any value has
  // arrived.
  EXPECT_TRUE(record.IsFollowingClock());

  ClockAt(10 * kSecond);
  EXPECT_EQ(TakeRequests(), 1u);
  ClockAt(11 * kSecond);  // unanswered: nothing more
  EXPECT_EQ(TakeRequests(), 0u);

  // The answer comes at 11.1 s, so with an interval of 500 ms the next poll is due at 11.6 s. The
  // tick at 11.599 s must send nothing and the one at 11.6 s must send one request; counted from
  // the request at 10 s, the poll would already have gone out at 11.599 s.
  upstream.now = 11 * kSecond + 100 * kMillisecond;
  Answer(record, {ControlPointValue("1-4")});
  EXPECT_FALSE(record.IsRequestPending());
  ClockAt(11 * kSecond + 599 * kMillisecond);  // the answer shows from the next tick on
  EXPECT_STREQ(ValueOf(kChannelSet).GetString().GetChars(), "1-4");
  EXPECT_EQ(TakeRequests(), 0u);
  ClockAt(11 * kSecond + 600 * kMillisecond);
  EXPECT_EQ(TakeRequests(), 1u);

  // An answer without values keeps the value.
  Answer(record, {});
  EXPECT_STREQ(ValueOf(kChannelSet).GetString().GetChars(), "1-4");
  // A write is kept from the system.
  (void)Write(kChannelSet, ControlPointValue("9"));
  EXPECT_TRUE(Writes().empty());
}

TEST_F(PollingTest, OnlyTheExactKeyAnswersAndARefusedRequestIsTriedAgain) {
  auto& record = SubscribePolling();
  // The upstream now refuses the request itself. A refused request must not stay pending, or the
  // record would wait forever for an answer that cannot come.
  upstream.answer = zorbel::kError;
  ClockAt(10 * kSecond);
  EXPECT_EQ(TakeRequests(), 1u);
  EXPECT_FALSE(record.IsRequestPending());
  upstream.answer = zorbel::kOK;
  // Only 50 ms have passed, far less than the interval, since the interval runs from an answer and
  // there has been none.
  ClockAt(10 * kSecond + 50 * kMillisecond);
  EXPECT_EQ(TakeRequests(), 1u);
  EXPECT_TRUE(record.IsRequestPending());

  // These differ from "poll" by case, a trailing blank or a missing letter. They go straight to
  // the record, past the hub, so the record's own comparison is what is tested.
  for (const char* key : {"Poll", "poll ", "pol", "POLL"}) {
    record.RequestedControlPointValuesReceived(key, ConstControlPointAddressSetRef(new ListAddressSet(List({kChannelSet}))),
                                               ConstControlPointValueSetRef(new ListValueSet(Values({ControlPointValue("x")}))));
    EXPECT_TRUE(record.IsRequestPending()) << key;
  }
  // None of the four values "x" may have been stored along the way.
  EXPECT_EQ(ValueOf(kChannelSet).GetType(), CPV_TYPE_UNSET);
}

TEST_F(PollingTest, NothingIsSentWhileDisconnectedAndTheFirstTickAfterwardsPolls) {
  auto& record = SubscribePolling();
  ClockAt(10 * kSecond);
  ASSERT_EQ(TakeRequests(), 1u);
  // The flag changes before the hub is told, so whatever runs during the notification already
  // finds the connection gone.
  upstream.connected = false;
  hub.NotifyUpstreamDisconnected();
  EXPECT_FALSE(record.IsRequestPending());  // the request died with the connection
  ClockAt(11 * kSecond);
  EXPECT_EQ(TakeRequests(), 0u);

  upstream.connected = true;
  hub.NotifyUpstreamConnected();
  upstream.calls.clear();
  // The clock's renewed subscription is answered (the hub drops that answer, it holds a clock
  // value), then the first tick polls at once, however recent the last answer was.
  ClockAt(11 * kSecond + 50 * kMillisecond);
  ClockAt(11 * kSecond + 100 * kMillisecond);
  EXPECT_EQ(TakeRequests(), 1u);
}

// ---------------------------------------------------------------------------------------------
class DropoutTest : public TrajectoryRecordTest {};

TEST_F(DropoutTest, TheStatusIsTrueForTwoSecondsAfterTheDropout) {
  const ControlPointAddress status(CPK_FreeReels, CPK_Dropout, CPK_Status, 5);
  const ControlPointAddress time(CPK_FreeReels, CPK_Dropout, CPK_TimeBase, 5);
  auto& record = Subscribe<AfterEventCallbackRecord>(status);
  // The source is the status address with its Status part replaced by TimeBase and the same index
  // 5.
  EXPECT_EQ(record.GetSourceAddress(), time);
  EXPECT_EQ(record.GetWindowStart(), 0);
  EXPECT_EQ(record.GetWindowEnd(), 2 * kSecond);
  EXPECT_FALSE(record.IsFollowingClock());  // no dropout known

  // The event at 10 s is still ahead when it is delivered at 9 s, so the record must follow the
  // clock to notice the window opening.
  upstream.now = 9 * kSecond;
  Deliver(time, ControlPointValue(int64(10 * kSecond)));
  EXPECT_TRUE(record.IsFollowingClock());
  // The window runs from 10 s to 12 s with its end included. At 9 s the status is false but the
  // clock is still needed; at 12 s it is true; one nanosecond later it is false and the clock is
  // let go.
  const struct {
    int64 now;
    bool status;
    bool following;
  } steps[] = {{9 * kSecond, false, true},      {10 * kSecond + kSecond / 2, true, true},
               {12 * kSecond, true, true},      {12 * kSecond + 1, false, false},
               {13 * kSecond, false, false}};
  for (const auto& s : steps) {
    ClockAt(s.now);
    EXPECT_EQ(ValueOf(status).GetType(), CPV_TYPE_BOOL) << s.now;
    EXPECT_EQ(ValueOf(status).GetBool(), s.status) << s.now;
    EXPECT_EQ(record.IsFollowingClock(), s.following) << s.now;
  }

  // A value of another type is no dropout.
  Deliver(time, ControlPointValue(1.0f));
  // The fallback passed is the opposite of the expected result, so a record left without a bool
  // value would fail here.
  EXPECT_FALSE(ValueOf(status).GetBool(true));
  EXPECT_FALSE(record.IsFollowingClock());
}

TEST_F(DropoutTest, TheLastInstantOfTheWindowIsFollowedByTheClockUntilItPasses) {
  const ControlPointAddress status(CPK_FreeReels, CPK_Dropout, CPK_Status, 1);
  const ControlPointAddress time(CPK_FreeReels, CPK_Dropout, CPK_TimeBase, 1);
  auto& record = Subscribe<AfterEventCallbackRecord>(status);
  upstream.now = 10 * kSecond;
  Deliver(time, ControlPointValue(int64(10 * kSecond)));
  ClockAt(12 * kSecond);  // exactly at the end: still true, and the next tick must turn it false
  EXPECT_TRUE(ValueOf(status).GetBool(false));
  EXPECT_TRUE(record.IsFollowingClock());
  ClockAt(12 * kSecond + 50 * kMillisecond);
  EXPECT_FALSE(ValueOf(status).GetBool(true));
}

// ---------------------------------------------------------------------------------------------
class TestIndexTest : public TrajectoryRecordTest {
 protected:
  void Set(zorbel::uint16 type, zorbel::int32 status, const char* channels, zorbel::int32 offset) {
    // All four inputs arrive in one delivery, so a case never rests on a mix of its own inputs and
    // those of the case before.
    Deliver({ControlPointAddress(CPK_System, CPK_Active, CPK_Channel, CPK_Test, CPK_Type),
             ControlPointAddress(CPK_Input, CPK_Channel, CPK_Test, CPK_Status),
             ControlPointAddress(CPK_Input, CPK_Channel, CPK_Test, CPK_Channel, CPK_Set),
             ControlPointAddress(CPK_Input, CPK_Channel, CPK_Test, CPK_Active, CPK_Offset)},
            {ControlPointValue(zorbel::int32(type)), ControlPointValue(status), ControlPointValue(channels),
             ControlPointValue(offset)});
  }
};

TEST_F(TestIndexTest, TheChannelUnderTestWhileATestOfThisTypeRuns) {
  const ControlPointAddress index(CPK_Input, CPK_Channel, CPK_Test, CPK_Active, CPK_Index);
  Subscribe<TestIndexCallbackRecord>(index);
  ASSERT_EQ(upstream.Of(Op::kAdd).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kAdd)[0].addresses.size(), 4u);  // the four inputs, in one set
  // The offset counts from 0 into the expanded channel list, and the result is that channel less
  // one: offset 1 in "3 5 9" is channel 5, giving 4, and offset 3 in "1-4" is channel 4, giving 3.
  // Status 2 and 3 count as running, 1 and 4 do not. An offset outside the list, an empty list or
  // another type gives -1.
  const struct {
    zorbel::uint16 type;
    zorbel::int32 status;
    const char* channels;
    zorbel::int32 offset;
    zorbel::int32 expected;
  } cases[] = {
      {CPK_Input, 2, "3 5 9", 1, 4},   {CPK_Input, 3, "3 5 9", 2, 8},  {CPK_Input, 2, "3 5 9", 3, -1},
      {CPK_Input, 2, "3 5 9", -1, -1}, {CPK_Input, 1, "3 5 9", 1, -1}, {CPK_Input, 4, "3 5 9", 1, -1},
      {CPK_Output, 2, "3 5 9", 1, -1}, {CPK_Input, 2, "", 0, -1},      {CPK_Input, 2, "1-4", 3, 3},
  };
  for (const auto& c : cases) {
    Set(c.type, c.status, c.channels, c.offset);
    // The fallback -99 differs from -1, so a missing value cannot pass for "no channel under
    // test".
    EXPECT_EQ(ValueOf(index).GetInt32(-99), c.expected)
        << c.status << " [" << c.channels << "] " << c.offset << " type " << c.type;
  }
  (void)Write(index, ControlPointValue(zorbel::int32(1)));
  EXPECT_TRUE(Writes().empty());
}

TEST_F(TestIndexTest, AChannelSetLongerThanAnyIsRefusedWithOneWarningNamingTheSystem) {
  const ControlPointAddress index(CPK_Input, CPK_Channel, CPK_Test, CPK_Active, CPK_Index);
  Subscribe<TestIndexCallbackRecord>(index);
  hub.SetServerDescription("[fd00::7]:38002");
  std::string flood;
  // The text is only 32000 characters long but would expand to 4000 * 32767, about 131 million
  // channels.
  for (int i = 0; i < 4000; i++) flood += "1-32767,";
  // Lines logged earlier are thrown away, so the count below covers this test's refusals alone.
  testsupport::LogLineCatcher::Get().Take();

  // Offset 32767 picks the last of 32768 channels, and channel 32768 less one gives 32767. This
  // longest plain range must not be refused.
  Set(CPK_Input, 2, "1-32768", 32767);  // every channel once reads
  EXPECT_EQ(ValueOf(index).GetInt32(-99), 32767);
  for (int repeat = 0; repeat < 3; repeat++) {
    // Offset 5 lies within the first range, so reading just the start of the list would give 5.
    // The expected -1 shows that the list is refused as a whole.
    Set(CPK_Input, 2, flood.c_str(), 5);
    EXPECT_EQ(ValueOf(index).GetInt32(-99), -1) << "a refused list leaves no channel under test";
  }
  const std::vector<testsupport::LogLineCatcher::Line> lines = testsupport::LogLineCatcher::Get().Take();
  ASSERT_EQ(lines.size(), 1u) << "one warning, not one per refused text";
  EXPECT_EQ(lines[0].level, zorbel::ZORBEL_LOG_WARNING);
  EXPECT_NE(lines[0].text.find("[fd00::7]:38002"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("Input Channel Test Channel Set"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("Bad Data"), std::string::npos) << lines[0].text;

  // A refusal does not stick: the next readable list gives a channel again, here channel 5 as
  // index 4.
  Set(CPK_Input, 2, "3 5 9", 1);
  EXPECT_EQ(ValueOf(index).GetInt32(-99), 4);
  // The next connection warns of its own first refusal again.
  hub.SetServerDescription("192.0.2.9:38002");
  Set(CPK_Input, 2, flood.c_str(), 1);
  EXPECT_EQ(testsupport::LogLineCatcher::Get().Take().size(), 1u);
}

}  // namespace
}  // namespace gwtest
