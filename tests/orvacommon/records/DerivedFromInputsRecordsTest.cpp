// The records derived from inputs (effective level, solo and delay) on a hub with the real record
// factory: the inputs each scope subscribes, the dB arithmetic with its floor and caps, VGroup
// assignments that re-aim an input, readiness, and writes that change nothing.
#include <gtest/gtest.h>

#include <limits>

#include "controlpoints/records/derived/EffectiveDelayCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveLevelCallbackRecord.h"
#include "controlpoints/records/derived/EffectiveSoloCallbackRecord.h"
#include "orvacommon/records/TrajectoryRecordTestSupport.h"

namespace gwtest {
namespace {

using namespace orvacommon;
using zorbel::int32;

// Trailing tokens default to 0, so a short address equals the same one with zeros written out:
// A(CPK_Input, CPK_VGroup, 4, 0) is the same address as A(CPK_Input, CPK_VGroup, 4). The tables
// below rely on this when they name the first VGroup assignment with a closing 0.
ControlPointAddress A(uint16 a, uint16 b = 0, uint16 c = 0, uint16 d = 0, uint16 e = 0, uint16 f = 0) {
  return ControlPointAddress(a, b, c, d, e, f);
}

class DerivedRecordsTest : public TrajectoryRecordTest {
 protected:
  /** Delivers each pair as the system would, one report. */
  void Feed(const std::vector<std::pair<ControlPointAddress, ControlPointValue>>& pairs) {
    // The two lists run in parallel: a[i] is the address for v[i], in the order of the pairs.
    // Splitting a scenario over several Feed calls is therefore a real difference, because the
    // records then see a state in between, as the VGroup test further down needs.
    std::vector<ControlPointAddress> a;
    std::vector<ControlPointValue> v;
    for (const auto& p : pairs) {
      a.push_back(p.first);
      v.push_back(p.second);
    }
    Deliver(a, v);
  }
  // These wrappers fix the value's type by their parameter. F(-95) converts the int literal to
  // float before the value is built, whereas ControlPointValue(-95) would choose its constructor
  // from an int.
  static ControlPointValue F(float f) { return ControlPointValue(f); }
  static ControlPointValue B(bool b) { return ControlPointValue(b); }
  static ControlPointValue I(int32 i) { return ControlPointValue(i); }
  static ControlPointValue L(int64 l) { return ControlPointValue(l); }
};

// Channel 4 and output 2 recur as the last token of the inputs in the tables below. A row that
// feeds another number would address inputs that this record does not subscribe.
const ControlPointAddress kInputEffective = A(CPK_Input, CPK_Effective, CPK_Level, 4);
const ControlPointAddress kOutputEffective = A(CPK_Output, CPK_Effective, CPK_Level, 2);

// Subscribes one effective level per scope and compares its whole input table with the expected
// one, slot by slot. Nothing is delivered here, so the table shows what the record takes from its
// own address alone. Slots 3 and 4 stay empty in each row for that reason: they depend on a VGroup
// assignment that has not arrived.
TEST_F(DerivedRecordsTest, EachScopeSubscribesItsInputs) {
  struct Case {
    ControlPointAddress address;
    EffectiveLevelCallbackRecord::LevelScope scope;
    // The first number is the slot in the record's input table. In the rows, 0 is the system's
    // effective level, 1 and 2 the VGroup assignments, 5 level, 6 trim, 7 mute, 8 the output's
    // system enable and 9 the effective solo. A renumbering of the slots has to be carried over
    // here.
    std::vector<std::pair<uint32, ControlPointAddress>> inputs;  // the others stay empty
  } cases[] = {
      {A(CPK_System, CPK_Effective, CPK_Level),
       EffectiveLevelCallbackRecord::kScopeSystem,
       {{5, A(CPK_System, CPK_Level)}, {6, A(CPK_System, CPK_Trim)}, {7, A(CPK_System, CPK_Mute)}}},
      {A(CPK_VGroup, CPK_Effective, CPK_Level, 3),
       EffectiveLevelCallbackRecord::kScopeVGroup,
       {{5, A(CPK_VGroup, CPK_Level, 3)},
        {6, A(CPK_VGroup, CPK_Trim, 3)},
        {7, A(CPK_VGroup, CPK_Mute, 3)},
        {9, A(CPK_VGroup, CPK_Effective, CPK_Solo, 3)}}},
      {kInputEffective,
       EffectiveLevelCallbackRecord::kScopeChannel,
       {{1, A(CPK_Input, CPK_VGroup, 4, 0)},
        {2, A(CPK_Input, CPK_VGroup, 4, 1)},
        {5, A(CPK_Input, CPK_Level, 4)},
        {6, A(CPK_Input, CPK_Trim, 4)},
        {9, A(CPK_Input, CPK_Effective, CPK_Solo, 4)}}},
      {kOutputEffective,
       EffectiveLevelCallbackRecord::kScopeChannel,
       {{0, A(CPK_System, CPK_Effective, CPK_Level)},
        {1, A(CPK_Output, CPK_VGroup, 2, 0)},
        {2, A(CPK_Output, CPK_VGroup, 2, 1)},
        {5, A(CPK_Output, CPK_Level, 2)},
        {6, A(CPK_Output, CPK_Trim, 2)},
        {8, A(CPK_Output, CPK_System, CPK_Enable, 2)},
        {9, A(CPK_Output, CPK_Effective, CPK_Solo, 2)}}},
      {A(CPK_MatrixRow, CPK_Output, CPK_Effective, CPK_Trim, 3, 7),
       EffectiveLevelCallbackRecord::kScopeCrosspoint,
       {{1, A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 0)}, {2, A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.ToString().GetChars());
    EffectiveLevelCallbackRecord& record = Subscribe<EffectiveLevelCallbackRecord>(c.address);
    EXPECT_EQ(record.GetLevelScope(), c.scope);
    // Starts with default addresses in all slots and fills in the listed ones. An input the record
    // takes beyond its row thus fails the comparison just as a missing one does.
    std::vector<ControlPointAddress> expected(NUM_ELEVEL_CPS);
    for (const auto& in : c.inputs) expected[in.first] = in.second;
    for (uint32 i = 0; i < NUM_ELEVEL_CPS; i++) {
      EXPECT_EQ(record.GetInputAddress(i), expected[i]) << i;
      // An empty slot has no address to look up. For a filled one the hub must already hold a
      // record, which shows that subscribing the derived address also subscribed its inputs.
      if (record.HasInputAddress(i)) {
        EXPECT_NE(hub.GetCallbackRecord(expected[i]), nullptr) << i;
      }
    }
  }
}

// Runs every row on the same hub: hold the VGroup addresses, subscribe the effective level, feed
// the inputs as one report, compare, then let everything go. The order matters, since a report
// reaches only records that exist when it comes.
TEST_F(DerivedRecordsTest, LevelArithmeticFloorsAndCaps) {
  const ControlPointAddress system = A(CPK_System, CPK_Effective, CPK_Level);
  const ControlPointAddress crosspoint = A(CPK_MatrixRow, CPK_Output, CPK_Effective, CPK_Trim, 3, 7);
  const ControlPointAddress vgroup5 = A(CPK_VGroup, CPK_Effective, CPK_Level, 5);
  const ControlPointAddress vgroup6 = A(CPK_VGroup, CPK_Effective, CPK_Level, 6);
  struct Case {
    const char* name;
    ControlPointAddress address;
    // A VGroup assignment of -1 means no group, and channel rows give both assignments so that
    // neither is left open. The mute fed in one channel row is no input of that scope: slot 7 is
    // empty for channels in the test above.
    std::vector<std::pair<ControlPointAddress, ControlPointValue>> inputs;
    // Worked results: 8 + 5 = 13 is capped to 10, and -50 - 45 = -95 is raised to -90. But -95 +
    // 20 also gives -90 and not -75, so a level below the floor is not lifted by trim. Two
    // assignments to group 5 give -6 - 3 - 3 = -12. The output gives -4 - 6 + 1 = -9 with the
    // system enabled and -6 + 1 = -5 without it. The crosspoint has its own cap: 12 + 15 = 27
    // becomes 20.
    float expected;
  } cases[] = {
      {"channel -95 + 20 floors", kInputEffective,
       {{A(CPK_Input, CPK_Level, 4), F(-95)}, {A(CPK_Input, CPK_Trim, 4), F(20)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(-1)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}},
       -90},
      {"channel 8 + 5 caps at 10", kInputEffective,
       {{A(CPK_Input, CPK_Level, 4), F(8)}, {A(CPK_Input, CPK_Trim, 4), F(5)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(-1)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}},
       10},
      {"channel -50 - 45 gives the floor", kInputEffective,
       {{A(CPK_Input, CPK_Level, 4), F(-50)}, {A(CPK_Input, CPK_Trim, 4), F(-45)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(-1)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}},
       -90},
      {"a channel's own mute does not count", kInputEffective,
       {{A(CPK_Input, CPK_Level, 4), F(-6)}, {A(CPK_Input, CPK_Trim, 4), F(0)}, {A(CPK_Input, CPK_Mute, 4), B(true)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(-1)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}},
       -6},
      {"channel not audible for solo", kInputEffective,
       {{A(CPK_Input, CPK_Level, 4), F(-6)}, {A(CPK_Input, CPK_Trim, 4), F(0)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(-1)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(false)}},
       -90},
      {"same VGroup twice adds twice", kInputEffective,
       {{vgroup5, F(-3)}, {A(CPK_Input, CPK_Level, 4), F(-6)}, {A(CPK_Input, CPK_Trim, 4), F(0)},
        {A(CPK_Input, CPK_VGroup, 4, 0), I(5)}, {A(CPK_Input, CPK_VGroup, 4, 1), I(5)},
        {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}},
       -12},
      {"output with the system enabled", kOutputEffective,
       {{system, F(-4)}, {A(CPK_Output, CPK_System, CPK_Enable, 2), B(true)}, {A(CPK_Output, CPK_Level, 2), F(-6)},
        {A(CPK_Output, CPK_Trim, 2), F(1)}, {A(CPK_Output, CPK_VGroup, 2, 0), I(-1)},
        {A(CPK_Output, CPK_VGroup, 2, 1), I(-1)}, {A(CPK_Output, CPK_Effective, CPK_Solo, 2), B(true)}},
       -9},
      {"output with the system disabled", kOutputEffective,
       {{system, F(-4)}, {A(CPK_Output, CPK_System, CPK_Enable, 2), B(false)}, {A(CPK_Output, CPK_Level, 2), F(-6)},
        {A(CPK_Output, CPK_Trim, 2), F(1)}, {A(CPK_Output, CPK_VGroup, 2, 0), I(-1)},
        {A(CPK_Output, CPK_VGroup, 2, 1), I(-1)}, {A(CPK_Output, CPK_Effective, CPK_Solo, 2), B(true)}},
       -5},
      {"system muted", system,
       {{A(CPK_System, CPK_Level), F(0)}, {A(CPK_System, CPK_Trim), F(0)}, {A(CPK_System, CPK_Mute), B(true)}},
       -90},
      {"system caps at 10", system,
       {{A(CPK_System, CPK_Level), F(8)}, {A(CPK_System, CPK_Trim), F(5)}, {A(CPK_System, CPK_Mute), B(false)}},
       10},
      {"VGroup muted", A(CPK_VGroup, CPK_Effective, CPK_Level, 3),
       {{A(CPK_VGroup, CPK_Level, 3), F(0)}, {A(CPK_VGroup, CPK_Trim, 3), F(0)}, {A(CPK_VGroup, CPK_Mute, 3), B(true)},
        {A(CPK_VGroup, CPK_Effective, CPK_Solo, 3), B(true)}},
       -90},
      {"crosspoint in no VGroup", crosspoint,
       {{A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 0), I(-1)}, {A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 1), I(-1)}},
       0},
      {"crosspoint caps at 20", crosspoint,
       {{vgroup5, F(12)}, {vgroup6, F(15)}, {A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 0), I(5)},
        {A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 1), I(6)}},
       20},
      {"crosspoint in a VGroup at -95", crosspoint,
       {{vgroup5, F(-95)}, {A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 0), I(5)},
        {A(CPK_MatrixRow, CPK_Output, CPK_VGroup, 3, 7, 1), I(-1)}},
       -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The VGroup levels come as reports here: their records are held first, so that the report
    // is stored in them (a report for an address nobody holds is dropped).
    RecordingSubscriber holder;
    holder.ChangeGateway(&hub, false);
    for (const auto& in : c.inputs) {
      // The derived record takes a group's level only once an assignment names the group, and the
      // rows list the level before the assignment. The test looks at the first two tokens, so it
      // also holds the effective solo of the muted VGroup row. The system's effective level needs
      // no holder, because an output subscribes it from the start.
      if (in.first.GetToken(0) == CPK_VGroup && in.first.GetToken(1) == CPK_Effective) {
        ASSERT_EQ(hub.AddMixerSubscription(SingleAddressSet(in.first), &holder), zorbel::kOK);
      }
    }
    Subscribe<EffectiveLevelCallbackRecord>(c.address);
    Feed(c.inputs);
    // Checking the type first rules out an unset value, so the row that expects 0 can be met only
    // by a float that was really stored.
    EXPECT_EQ(ValueOf(c.address).GetType(), CPV_TYPE_FLOAT);
    EXPECT_FLOAT_EQ(ValueOf(c.address).GetFloat(), c.expected);
    (void)hub.RemoveAllMixerSubscriptions(&subscriber);
    // The holder lives for one pass of the loop, so it leaves the hub before it is destroyed.
    // Together with the removal above, this keeps values of one row out of the next, which often
    // uses the same addresses.
    holder.ChangeGateway(nullptr, false);
  }
}

// Follows one channel at level -6 and trim 0 through four states: assigned to group 2 while that
// group is silent, group 2 at -4, moved to group 5, and in no group. While the level of a newly
// assigned group is missing, the record does not compute, and whatever value it had stays.
TEST_F(DerivedRecordsTest, ChangedVGroupWaitsForTheNewGroupsLevel) {
  const ControlPointAddress assignment = A(CPK_Input, CPK_VGroup, 4, 0);
  const std::vector<std::pair<ControlPointAddress, ControlPointValue>> channel = {
      {A(CPK_Input, CPK_Level, 4), F(-6)}, {A(CPK_Input, CPK_Trim, 4), F(0)}, {assignment, I(2)},
      {A(CPK_Input, CPK_VGroup, 4, 1), I(-1)}, {A(CPK_Input, CPK_Effective, CPK_Solo, 4), B(true)}};
  EffectiveLevelCallbackRecord& record = Subscribe<EffectiveLevelCallbackRecord>(kInputEffective);
  Feed(channel);
  EXPECT_FALSE(record.IsReadyToCompute());  // (VGroup Effective Level 2) has said nothing yet
  // With no earlier result to keep, waiting shows as an unset value. After the later reassignment
  // the same waiting shows as the old number.
  EXPECT_EQ(ValueOf(kInputEffective).GetType(), CPV_TYPE_UNSET);
  // The VGroup's own record needs its inputs; here they come in one report.
  Feed({{A(CPK_VGroup, CPK_Level, 2), F(-4)}, {A(CPK_VGroup, CPK_Trim, 2), F(0)}, {A(CPK_VGroup, CPK_Mute, 2), B(false)},
        {A(CPK_VGroup, CPK_Effective, CPK_Solo, 2), B(true)}});
  // Group 2 computes -4 + 0 = -4 from its own inputs, and that result reaches the channel within
  // the same delivery: -6 + 0 - 4 = -10.
  EXPECT_FLOAT_EQ(ValueOf(kInputEffective).GetFloat(), -10);

  Feed({{assignment, I(5)}});
  // Slot 3 holds the level address of the group named by the first assignment, so a new assignment
  // re-aims this slot.
  EXPECT_EQ(record.GetInputAddress(3), A(CPK_VGroup, CPK_Effective, CPK_Level, 5));
  EXPECT_FLOAT_EQ(ValueOf(kInputEffective).GetFloat(), -10);  // kept until group 5 speaks
  Feed({{A(CPK_VGroup, CPK_Level, 5), F(-1)}, {A(CPK_VGroup, CPK_Trim, 5), F(0)}, {A(CPK_VGroup, CPK_Mute, 5), B(false)},
        {A(CPK_VGroup, CPK_Effective, CPK_Solo, 5), B(true)}});
  // Now -6 + 0 - 1 = -7. Group 2's -4 is gone from the sum.
  EXPECT_FLOAT_EQ(ValueOf(kInputEffective).GetFloat(), -7);

  Feed({{assignment, I(-1)}});
  EXPECT_FALSE(record.HasInputAddress(3));
  // Without a group there is nothing to wait for, so the result is computed at once from level and
  // trim: -6 + 0 = -6.
  EXPECT_FLOAT_EQ(ValueOf(kInputEffective).GetFloat(), -6);
  EXPECT_EQ(hub.GetCallbackRecord(A(CPK_VGroup, CPK_Effective, CPK_Level, 5)), nullptr);  // let go
}

TEST_F(DerivedRecordsTest, EffectiveSolo) {
  const ControlPointAddress address = A(CPK_Input, CPK_Effective, CPK_Solo, 4);
  struct Case {
    // The table covers all four combinations: a channel is audible when no solo is active on the
    // inputs or when it is soloed itself. Only master solo on with the channel not soloed gives
    // false.
    bool masterSolo, soloed, audible;
  } cases[] = {{false, false, true}, {true, true, true}, {true, false, false}, {false, true, true}};
  EffectiveSoloCallbackRecord& record = Subscribe<EffectiveSoloCallbackRecord>(address);
  EXPECT_EQ(record.GetInputAddress(0), A(CPK_Master, CPK_Input, CPK_Solo));
  EXPECT_EQ(record.GetInputAddress(1), A(CPK_Input, CPK_Solo, 4));
  for (const Case& c : cases) {
    Feed({{A(CPK_Master, CPK_Input, CPK_Solo), B(c.masterSolo)}, {A(CPK_Input, CPK_Solo, 4), B(c.soloed)}});
    // The argument is the opposite of the expected result, so a value that is no bool and falls
    // back to it fails the check.
    EXPECT_EQ(ValueOf(address).GetBool(!c.audible), c.audible) << c.masterSolo << c.soloed;
  }
}

TEST_F(DerivedRecordsTest, EffectiveDelay) {
  const ControlPointAddress address = A(CPK_Input, CPK_Effective, CPK_Delay, 4);
  EffectiveDelayCallbackRecord& record = Subscribe<EffectiveDelayCallbackRecord>(address);
  EXPECT_EQ(record.GetInputAddress(EDELAY_CP_DELAY), A(CPK_Input, CPK_Delay, 4));
  EXPECT_EQ(record.GetInputAddress(EDELAY_CP_DELAY_BYPASS), A(CPK_Input, CPK_Delay, CPK_Bypass, 4));
  EXPECT_EQ(record.GetInputAddress(EDELAY_CP_TRIM), A(CPK_Input, CPK_Delay, CPK_Trim, 4));
  EXPECT_EQ(record.GetInputAddress(EDELAY_CP_TRIM_BYPASS), A(CPK_Input, CPK_Delay, CPK_Trim, CPK_Bypass, 4));
  // The limit is read from the record and the table is built from it, so the rows hold for another
  // limit too. The assertion keeps a limit of 0 from making the capped rows meaningless.
  const int64 max = record.GetMaxDelay();
  ASSERT_GT(max, 0);
  const int64 kHuge = std::numeric_limits<int64>::max();
  struct Case {
    int64 delay, trim;
    bool delayBypass, trimBypass;
    // 100 - 200 gives 0, not -100, and max + 1 gives max. With the trim bypassed, max + 10 passes
    // uncapped, while a bypassed delay gives 0 even though a trim of 50 is active. In the kHuge
    // rows a plain int64 addition would overflow, so the sum has to be limited without forming it
    // that way: max at the top, 0 at the bottom.
    int64 expected;
  } cases[] = {{100, -200, false, false, 0},         {100, 50, false, false, 150},    {max, 1, false, false, max},
               {max + 10, 0, false, true, max + 10}, {100, 50, true, false, 0},       {kHuge, kHuge, false, false, max},
               {-kHuge, -kHuge, false, false, 0}};
  for (const Case& c : cases) {
    Feed({{A(CPK_Input, CPK_Delay, 4), L(c.delay)},
          {A(CPK_Input, CPK_Delay, CPK_Bypass, 4), B(c.delayBypass)},
          {A(CPK_Input, CPK_Delay, CPK_Trim, 4), L(c.trim)},
          {A(CPK_Input, CPK_Delay, CPK_Trim, CPK_Bypass, 4), B(c.trimBypass)}});
    // The fallback -1 is not among the expected results, so a missing value cannot pass for one.
    EXPECT_EQ(ValueOf(address).GetInt64(-1), c.expected) << c.delay << " " << c.trim;
  }
}

TEST_F(DerivedRecordsTest, WriteToAnEffectiveAddressChangesNothing) {
  const ControlPointAddress address = A(CPK_Input, CPK_Effective, CPK_Solo, 4);
  Subscribe<EffectiveSoloCallbackRecord>(address);
  Feed({{A(CPK_Master, CPK_Input, CPK_Solo), B(true)}, {A(CPK_Input, CPK_Solo, 4), B(false)}});
  // Makes sure the record has computed false before true is written to it; the written value thus
  // differs from the current one.
  ASSERT_FALSE(ValueOf(address).GetBool(true));
  // Drops the calls made by the subscription, so that what Writes() finds afterwards can come only
  // from the write below.
  upstream.calls.clear();
  (void)Write(address, B(true));
  EXPECT_TRUE(Writes().empty());
}

}  // namespace
}  // namespace gwtest
