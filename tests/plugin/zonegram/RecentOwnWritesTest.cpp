// The instance's recent writes and what the connection's system showed of reporting them back:
// which reported values are a stale report of an earlier write (dropped only where the system has
// shown that it reports writes back, held back where it has shown neither yet), which are the
// system's own (every value on a system that has shown it does not report writes, an earlier value
// once the latest write's report came, any value not written), the same answer when one report is
// asked about again, and the room each address keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChannelSubscriberTestSupport.h"
#include "zonegram/RecentOwnWrites.h"

using namespace zonegramtest;

namespace {

// Replays short scripts of writes and reports, with made-up millisecond times, against
// RecentOwnWrites and checks the verdict on each report. noteWrite records what was sent, classify
// judges a value that came in, and heldReportTimedOut says that a held one was given up. These
// calls also settle what the system has shown about reporting writes back, and that in turn
// changes later verdicts, so the order of steps matters. The times are passed in, so no test has
// to wait.
constexpr juce::int64 kWay = RecentOwnWrites::kOnTheWayMillis;
using Verdict = RecentOwnWrites::Report;
using WritesBack = RecentOwnWrites::WritesBack;

// One step of a script. Only a report's expected verdict is read, and a held report's timeout uses
// neither address, value nor time.
struct WriteOrReport {
  enum Kind { kWrite, kReport, kHeldTimedOut };
  Kind kind;
  ControlPointAddress address;
  ControlPointValue value;
  juce::int64 at;
  Verdict expected = Verdict::kPass;  // kReport: what becomes of it
};

WriteOrReport Wrote(const ControlPointAddress& a, const ControlPointValue& v, juce::int64 at) {
  return {WriteOrReport::kWrite, a, v, at};
}
WriteOrReport Reported(const ControlPointAddress& a, const ControlPointValue& v, juce::int64 at, Verdict expected) {
  return {WriteOrReport::kReport, a, v, at, expected};
}
WriteOrReport HeldReportTimedOut() {
  return {WriteOrReport::kHeldTimedOut, ControlPointAddress(), ControlPointValue(), 0};
}

// Gives verdicts as words so that a failed comparison is readable. The text after the switch
// covers a value outside the three enumerators.
const char* VerdictText(Verdict r) {
  switch (r) {
    case Verdict::kPass:
      return "pass";
    case Verdict::kDrop:
      return "drop";
    case Verdict::kHold:
      return "hold";
  }
  return "?";
}

// A status example: 1 is written at 0 and still unreported when 2 is written at kWay + 1, which
// shows that this system does not report writes. The 2 arriving at kWay + 500, 499 ms after its
// own write, therefore passes although 0 was written since. On a system not yet judged, the same
// pattern is held.
TEST(RecentOwnWrites, AReportIsTakenForAnEarlierWritesOnlyWhereTheSystemReportsWritesBack) {
  const ControlPointAddress x = Position(2);
  const ControlPointAddress other = Position(3);
  const ControlPointAddress transport = Trajectory(orvacommon::CPK_Status, 2);
  // The field shown is what the system must count as having proved after the last step, not after
  // each one.
  struct Case {
    const char* name;
    std::vector<WriteOrReport> steps;
    WritesBack shown;
  };
  // Steps repeated with the same value and time ask about one report twice and must get the same
  // verdict. In the case with a value written twice, 1, 2, 1 go out; the first report of 1 may
  // belong to the first write, so a 2 after it is still dropped, and only after the second report
  // of 1 does 2 pass. In the case about writes still on their way, at kWay + 5 the write from time
  // 2 is kWay + 3 old and no longer counts, while the one from kWay + 3 is 2 ms old and does.
  const Case cases[] = {
      {"not shown yet: the first coming back of two writes in one round trip is held, the latest passes",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 5), Reported(x, At(1, 0), 10, Verdict::kHold),
        Reported(x, At(1, 0), 10, Verdict::kHold), Reported(x, At(2, 0), 12, Verdict::kPass),
        Reported(x, At(2, 0), 12, Verdict::kPass)},
       WritesBack::kReportsThem},
      {"shown to report writes back: a stale report is dropped, an earlier value after the latest's report passes",
       {Wrote(x, At(0, 0), 0), Reported(x, At(0, 0), 1, Verdict::kPass), Wrote(x, At(1, 0), 10), Wrote(x, At(2, 0), 15),
        Reported(x, At(1, 0), 20, Verdict::kDrop), Reported(x, At(1, 0), 20, Verdict::kDrop),
        Reported(x, At(2, 0), 22, Verdict::kPass), Reported(x, At(1, 0), 23, Verdict::kPass)},
       WritesBack::kReportsThem},
      {"shown not to report writes back (a write without its report in time): the system's own Play passes",
       {Wrote(transport, Int(1), 0), Wrote(transport, Int(2), kWay + 1), Wrote(transport, Int(0), kWay + 2),
        Reported(transport, Int(2), kWay + 500, Verdict::kPass)},
       WritesBack::kDoesNot},
      {"shown not to report writes back (a held report timed out): the next earlier value passes at once",
       {Wrote(transport, Int(2), 0), Wrote(transport, Int(0), 1), Reported(transport, Int(2), 500, Verdict::kHold),
        HeldReportTimedOut(), Wrote(transport, Int(2), 600), Wrote(transport, Int(0), 601),
        Reported(transport, Int(2), 900, Verdict::kPass)},
       WritesBack::kDoesNot},
      {"the system's own value passes",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 5), Reported(x, At(3, 0), 10, Verdict::kPass)},
       WritesBack::kNotYetShown},
      {"another address's value passes",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 5), Reported(other, At(1, 0), 10, Verdict::kPass)},
       WritesBack::kNotYetShown},
      {"a single write passes: the host holds it",
       {Wrote(x, At(1, 0), 0), Reported(x, At(1, 0), 1, Verdict::kPass)},
       WritesBack::kReportsThem},
      {"a value written twice is the latest, and its report may be the earlier one's",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 1), Wrote(x, At(1, 0), 2), Reported(x, At(1, 0), 3, Verdict::kPass),
        Reported(x, At(2, 0), 4, Verdict::kDrop), Reported(x, At(1, 0), 5, Verdict::kPass),
        Reported(x, At(2, 0), 6, Verdict::kPass)},
       WritesBack::kReportsThem},
      {"writes no longer on their way: the system's change to an earlier value passes",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 5), Reported(x, At(1, 0), 5 + kWay + 1, Verdict::kPass)},
       WritesBack::kDoesNot},
      {"only the earlier writes still on their way count",
       {Wrote(x, At(0, 0), 0), Reported(x, At(0, 0), 1, Verdict::kPass), Wrote(x, At(1, 0), 2),
        Wrote(x, At(2, 0), kWay + 3), Wrote(x, At(3, 0), kWay + 4), Reported(x, At(1, 0), kWay + 5, Verdict::kPass),
        Reported(x, At(2, 0), kWay + 5, Verdict::kDrop)},
       WritesBack::kReportsThem},
      {"a type other than the write's is no earlier write",
       {Wrote(x, At(1, 0), 0), Wrote(x, At(2, 0), 5), Reported(x, Float(1.0f), 10, Verdict::kPass)},
       WritesBack::kNotYetShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, since both the writes and what the system has shown would otherwise carry
    // over.
    RecentOwnWrites writes;
    for (const WriteOrReport& s : c.steps) {
      switch (s.kind) {
        case WriteOrReport::kWrite:
          writes.noteWrite(s.address, s.value, s.at);
          break;
        case WriteOrReport::kHeldTimedOut:
          writes.heldReportTimedOut();
          break;
        case WriteOrReport::kReport:
          // The call is more than a question: a passing report of the latest write ends the wait
          // for stale ones, so leaving out or moving a step can change the verdicts after it.
          EXPECT_STREQ(VerdictText(writes.classify(s.address, s.value, s.at)), VerdictText(s.expected))
              << DescribeValue(s.value) << " at " << s.at;
          break;
      }
    }
    EXPECT_EQ(int(writes.getWritesBack()), int(c.shown));
  }
}

// Covers the limit on remembered writes, then clear(), which must drop the writes as well as the
// judgement on the system.
TEST(RecentOwnWrites, EachAddressKeepsItsLatestWritesAndANewConnectionForgetsThemAndWhatItsSystemShowed) {
  const ControlPointAddress x = Position(0);
  RecentOwnWrites writes;
  writes.noteWrite(x, At(-1, 0), 0);
  // The drop expected further down depends on this proof; without it that answer would be a hold.
  // Hence an assertion that stops the test.
  ASSERT_EQ(writes.classify(x, At(-1, 0), 0), Verdict::kPass);  // shown: it reports writes back
  const int n = RecentOwnWrites::kWritesPerAddress;
  // Writes n + 1 values, 0 to n, into room for n, which pushes out -1 and 0 and leaves 1 to n.
  for (int i = 0; i <= n; i++) writes.noteWrite(x, At(float(i), 0), i);
  EXPECT_EQ(writes.classify(x, At(0, 0), n + 1), Verdict::kPass) << "the oldest went to make room";
  // Asked before the report of n, because once the latest write's report has come an earlier value
  // passes as the system's own.
  EXPECT_EQ(writes.classify(x, At(1, 0), n + 1), Verdict::kDrop);
  EXPECT_EQ(writes.classify(x, At(float(n), 0), n + 1), Verdict::kPass);
  // Without the clear() that follows, 5 would be an earlier write with 6 after it, and its report
  // would not pass.
  writes.noteWrite(x, At(5, 0), n + 2);
  writes.noteWrite(x, At(6, 0), n + 3);
  writes.clear();
  EXPECT_EQ(writes.getWritesBack(), WritesBack::kNotYetShown);
  EXPECT_EQ(writes.classify(x, At(5, 0), n + 4), Verdict::kPass);
  // The same pair again after clearing: the report of 5 is now held, not dropped, so the earlier
  // proof is gone too.
  writes.noteWrite(x, At(5, 0), n + 5);
  writes.noteWrite(x, At(6, 0), n + 6);
  EXPECT_EQ(writes.classify(x, At(5, 0), n + 7), Verdict::kHold) << "the new system has shown nothing yet";
}

}  // namespace
