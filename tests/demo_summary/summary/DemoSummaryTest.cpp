// The demonstration's summary over a small transcript and system log of a whole run: every row
// passes with its figures, and each fault the system's log or the host's steps can show fails
// its own row with the reason.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DemoSummary.h"

namespace {

using demosummary::DemoSummary;
using demosummary::HostTranscript;
using demosummary::SummaryRow;
using demosummary::SystemLog;

/** One run of the demonstration: the host's output and the system's log, times in seconds. */
struct DemoRun {
  // A step line holds a number, the step's text, its state, a detail and the times of call and
  // return; lines starting with a bar belong to the step above. The section steps divide the run
  // into the parts that the rows report on. Parameter values and positions fit position = value *
  // 2000 - 1000, so 0.375 is -250, 0.55 is 100 and 0.74 is 480. The tests cut and alter these
  // lines by their exact text, so a changed line may need its counterpart changed in the fault
  // cases.
  std::vector<std::string> host = {
      "loaded ZonegramLivePlugin.so (HOME=/tmp/home)",
      "step 1 section start Start up and register: ok (t=10.000000..10.000001)",
      "step 2 startup: ok result 0, message-loop service 0 (t=10.000002..10.000100)",
      "step 3 register: ok result 0, 1 effect(s), 4 component(s) (t=10.000200..10.100000)",
      "  | collection: AddEffect com.orvane.",
      "step 4 section insert Create and initialise a stereo instance: ok (t=10.100001..10.100002)",
      "step 5 create demo: ok instance demo (t=10.100003..10.200000)",
      "[info] a console line of the plug-in: ok (t=1..2)",
      "step 6 init stereo stereo: ok result 0, stereo -> stereo, field resets 0, latency 0 (t=10.2..10.3)",
      "step 7 section editor Open the editor: ok (t=10.3..10.3)",
      "step 8 view open: ok result 0, view 800 x 512 (t=10.3..10.4)",
      "step 9 view snapshot discovery-empty.png: ok result 0, discovery-empty.png (t=10.4..10.5)",
      "step 10 section discover The system is listed: ok (t=10.5..10.5)",
      "step 11 signal: ok signal 1 to process 42 (t=10.500000..10.500010)",
      "step 12 view wait PluginEditor/RootView/DiscoveryView/Row timeout=5000: ok after 300 ms (t=10.5..10.800000)",
      "step 13 section connect Click its row: ok (t=10.9..10.9)",
      "step 14 view click PluginEditor/RootView/DiscoveryView/Row: ok result 0 (t=11.000000..11.001000)",
      "step 15 section connected Connected: ok (t=11.1..11.1)",
      "step 16 view wait PluginEditor/RootView/SingleChannelView visible=1: ok after 90 ms (t=11.1..11.100000)",
      "step 17 view wait PluginEditor/RootView/SingleChannelView/ZonegramSelectionView mapAName=Stage: ok (t=11.1..11.150000)",
      "step 18 wait ZGL_X 0.375 timeout=10000: ok after 0 ms (t=11.1..11.1)",
      "step 19 wait ZGL_Y 0.625 timeout=10000: ok after 0 ms (t=11.1..11.1)",
      "step 20 section hostmoves X moved: ok (t=12.0..12.0)",
      "step 21 update ZGL_X 0.55 thread=host: ok result 0, on host (t=12.000000..12.002000)",
      "step 22 pump 20: ok result 0 (t=12.002..12.022)",
      "step 23 update ZGL_X 0.74 thread=host: ok result 0, on host (t=12.100000..12.102000)",
      "step 24 events ZGL_X: ok 0 event(s) (t=12.2..12.2)",
      "step 25 section systemmoves The system moves: ok (t=13.0..13.0)",
      "step 26 signal: ok signal 2 to process 42 (t=13.000000..13.000010)",
      "step 27 wait ZGL_X 0.8 timeout=10000: ok after 40 ms (t=13.0..13.04)",
      "step 28 events ZGL_X ZGL_Y: ok 3 event(s) (t=13.4..13.4)",
      "  | value ZGL_X 0.7855 at 13.010600 on main",
      "  | value ZGL_Y 0.5925 at 13.010610 on main",
      "  | value ZGL_X 0.8 at 13.040400 on main",
      "step 29 section snapshot Snapshot 123 recalled: ok (t=14.0..14.0)",
      "step 30 update ZGL_MixSnapshotsEnabled 1 thread=host: ok result 0, on host (t=14.000000..14.0)",
      "step 31 update ZGL_MixSnapshot100s 0.0333333333 thread=host: ok result 0, on host (t=14.01..14.01)",
      "step 32 update ZGL_MixSnapshot10s 0.2222222222 thread=host: ok result 0, on host (t=14.02..14.02)",
      "step 33 update ZGL_MixSnapshot1s 0.3333333333 thread=host: ok result 0, on host (t=14.03..14.03)",
      "step 34 update ZGL_MixSnapshotConfirmation 0 thread=host: ok result 0, on host (t=14.100000..14.1)",
      "step 35 section chunk Saved and destroyed: ok (t=15.0..15.0)",
      "step 36 chunk save thread=host: ok result 0, 'orva' 1234 bytes (t=15.0..15.0)",
      "step 37 destroy: ok instance demo (t=15.100000..15.2)",
      "step 38 section restore Restored: ok (t=16.0..16.0)",
      "step 39 create restored: ok instance restored (t=16.0..16.1)",
      "step 40 chunk restore thread=host: ok result 0, 'orva' 1234 bytes (t=16.200000..16.201)",
      "step 41 view wait PluginEditor/RootView/SingleChannelView/ChannelSelectorView selectedId=2: ok after 0 ms (t=16.2..16.2)",
      "step 42 view wait PluginEditor/RootView/SingleChannelView/ZonegramSelectionView mapAName=Stage: ok (t=16.2..16.450000)",
      "step 43 section pictures Snapshots: ok (t=17.0..17.0)",
      "step 44 view snapshot connected.png: ok result 0, connected.png (t=17.0..17.1)",
      "step 45 view snapshot connected@2x.png scale=2: ok result 0, connected@2x.png (t=17.1..17.2)",
      "step 46 section close Close down: ok (t=18.0..18.0)",
      "step 47 destroy: ok instance restored (t=18.000000..18.1)",
      "step 48 shutdown: ok result 0 (t=18.1..18.2)",
      "steps: 48 passed, 0 failed, 0 skipped",
  };
  // The times are on the same clock as the transcript's, which is what lets the two be subtracted:
  // the write called at 12.000000 arrives at 12.000400, a delay of 0.40 ms. The number after cp#
  // or auto# tells one connection from another, so the sessions after the restore, 9 and 10, can
  // be told from 7 and 8.
  std::vector<std::string> system = {
      "9.000000 listen cp [::]:38002",
      "9.000100 action discovery off",
      "10.500100 action discovery on",
      "10.600000 recv disc [fe80::1@2]:50000 '!Pc9' dtype=\"zg\"",
      "10.600050 send disc [fe80::1@2]:50000 '!Pr5' sernum=2001 systemname=\"Demo Stage\"",
      "11.000500 recv disc [fe80::1@2]:50001 '!Pc9' tag=\"t1\" systemname=\"Demo Stage\"",
      "11.000550 send disc [fe80::1@2]:50001 'rrdb' tag=\"t1\" por=38002",
      "11.002000 open cp#7 from fe80::1@2",
      "11.003000 open auto#8 from fe80::1@2",
      "12.000400 recv cp#7 'qnt4' a=[MatrixRow Trajectory TimeBase](1) v=[value(T)=TPTB: tid=-1 pt=(100.000000,250.000000) odB=0](1)",
      "12.100600 recv cp#7 'qnt4' a=[MatrixRow Trajectory TimeBase](1) v=[value(T)=TPTB: tid=-1 pt=(480.000000,250.000000) odB=0](1)",
      "13.010000 action setValue MatrixRow Position value(p)=571.000000,185.000000",
      "13.040000 action setValue MatrixRow Position value(p)=600.000000,0.000000",
      "14.100300 recv cp#7 'qnt4' a=[CueListPlayer Active Cue ID 2](1) v=[value(i)=123](1)",
      "15.101000 close cp#7",
      "15.101100 close auto#8",
      "16.250000 open cp#9 from fe80::1@2",
      "16.260000 open auto#10 from fe80::1@2",
      "18.010000 close cp#9",
      "18.010100 close auto#10",
  };

};

// Reads both texts of a run and builds the summary from them, keeping all three together. The
// transcript and the log are declared before the summary and so are destroyed after it.
struct Summarised {
  HostTranscript host;
  SystemLog system;
  // Held by pointer so that it can be built in the constructor's body, after both texts have been
  // read.
  std::unique_ptr<DemoSummary> summary;

  explicit Summarised(const DemoRun& run) {
    host.Read(run.host);
    system.Read(run.system);
    summary = std::make_unique<DemoSummary>(host, system);
  }
  // Searches the rows by section name and returns a reference into the summary's own rows, so it
  // must not be used after this object is gone.
  const SummaryRow& Row(const std::string& section) const {
    for (const SummaryRow& row : summary->Rows())
      if (row.section == section) return row;
    // Static so that the returned reference stays valid. An unknown section then shows up as a
    // failed expectation on a default row, not as a dangling reference.
    static const SummaryRow kNone;
    return kNone;
  }
};

// Puts the rows on one line each with their outcome, so that a failed expectation can print the
// whole summary.
std::string Described(const DemoSummary& summary) {
  std::string text;
  for (const SummaryRow& row : summary.Rows())
    text += row.section + (row.passed ? " ok: " : " FAILED: ") + row.text + "\n";
  return text;
}

// Changes the first occurrence in every line that contains the part. If no line contains it,
// nothing happens and nothing is reported, so the part must match the text of DemoRun exactly.
void Replace(std::vector<std::string>& lines, const std::string& part, const std::string& with) {
  for (std::string& line : lines) {
    const size_t at = line.find(part);
    if (at != std::string::npos) line.replace(at, part.size(), with);
  }
}

void Remove(std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.find(part) == std::string::npos) kept.push_back(line);
  lines = kept;
}

TEST(DemoSummary, AWholeRunPassesEveryRowWithItsFigures) {
  const Summarised s{DemoRun()};
  // Checked first and fatally, because the figures below mean little if a row has failed; the
  // message lists every row with its reason.
  ASSERT_TRUE(s.summary->Passed()) << Described(*s.summary);
  // There must be one row for each section. This also guards the direct use of the first row
  // below.
  ASSERT_EQ(s.summary->Rows().size(), DemoSummary::Sections().size());
  EXPECT_EQ(s.summary->Rows()[0].title, "Start up and register") << "titles come from the section headings";

  struct Expected {
    const char* section;
    const char* text;
  };
  // The figures follow from the times in DemoRun. The page shows at 11.100 and the data at 11.150
  // after a click at 11.000, hence 100 and 150 ms; auto#8 opens at 11.003, hence 3.00 ms. The row
  // was listed at 10.800, about 200 ms after the answer at 10.600050. The close section has no
  // text checked here and is covered by the overall pass.
  const Expected expected[] = {
      {"start", "4 components registered"},
      {"insert", "initialised for stereo -> stereo"},
      {"editor", "view 800 x 512; discovery-empty.png"},
      {"discover", "listed 300 ms after the system appeared (queries every 500 ms), 200 ms after its answer"},
      {"connect", "found by name, sessions cp#7 and auto#8 opened 3.00 ms after the click"},
      {"connected", "single-channel page 100 ms after the click; the system's data (Stage) shown 150 ms after it; its "
                    "position (-250, 250) in X and Y"},
      {"hostmoves", "2 changes of X on host thread \"host\" reached the system as 'qnt4': median 0.50 ms (0.40 .. 0.60 ms, 2 writes)"},
      {"systemmoves", "2 changes of the position reached X and Y: median 0.51 ms (0.40 .. 0.61 ms, 2 changes); none written back"},
      {"snapshot", "mix snapshots on, snapshot 123 recalled"},
      {"chunk", "chunk 'orva' 1234 bytes; instance destroyed, cp#7 closed"},
      {"restore", "reconnected as cp#9 and auto#10, the system's data (Stage) shown 250 ms after the restore; channel and "
                  "switches as saved"},
      {"pictures", "connected.png, connected@2x.png"},
  };
  // The texts are matched as parts of the row, so a row may say more than the table expects.
  for (const Expected& e : expected)
    EXPECT_NE(s.Row(e.section).text.find(e.text), std::string::npos) << e.section << ": " << s.Row(e.section).text;

  // The same results as numbers, in seconds, where the row texts give rounded milliseconds.
  const demosummary::Measurements& m = s.summary->Figures();
  // The two writes took 0.0004 and 0.0006 seconds, so the median of the pair is their mean,
  // 0.0005.
  EXPECT_NEAR(m.hostToSystem.Median(), 0.0005, 1e-7);
  // The first change, made at 13.010000, reached X at 13.010600 and Y at 13.010610, so it counts
  // as 0.00061. The second took 0.0004, and the middle of the two is 0.000505.
  EXPECT_NEAR(m.systemToHost.Median(), 0.000505, 1e-7) << "the later of X and Y counts";
  // From discovery being switched on at 10.500100 to the end of the wait for the row at 10.800000.
  EXPECT_NEAR(m.discoveryToListed, 0.2999, 1e-3);
  // Measured from the restore call at 16.200 to the moment the system's data is shown at 16.450,
  // not to the opening of cp#9 at 16.250.
  EXPECT_NEAR(m.restoreToReconnected, 0.25, 1e-6);
  // The files are expected in the order the steps took them, across sections: the first comes from
  // the editor section, the other two from pictures.
  EXPECT_EQ(s.summary->SnapshotFiles(), (std::vector<std::string>{"discovery-empty.png", "connected.png", "connected@2x.png"}));
}

// Every case damages a good run in one place and names the row that must fail, along with part of
// its reason. A new check in the summary should get a case here.
TEST(DemoSummary, EachFaultFailsItsOwnRowWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(DemoRun&)> spoil;
    const char* section;
    const char* reason;
  };
  // Some cases leave related lines in place on purpose. Without its heading, the pictures section
  // counts as not run although its two snapshot steps remain. A write logged under cp#3, or logged
  // at 11.999 before the call at 12.000, must not count as the arrival of the host's write.
  const Case cases[] = {
      {"a host step failed", [](DemoRun& r) { Replace(r.host, "step 6 init stereo stereo: ok", "step 6 init stereo stereo: FAILED"); },
       "insert", "host step 6 \"init stereo stereo\": FAILED"},
      {"a section never ran", [](DemoRun& r) { Remove(r.host, "section pictures"); }, "pictures", "not run"},
      {"nothing registered", [](DemoRun& r) { Replace(r.host, "4 component(s)", "0 component(s)"); }, "start",
       "no component registered"},
      {"the system never appeared", [](DemoRun& r) { Remove(r.system, "discovery on"); }, "discover",
       "never started answering discovery"},
      {"no connection after the click", [](DemoRun& r) { Remove(r.system, "open cp#7"); }, "connect",
       "no connection after the click"},
      {"a host write lost", [](DemoRun& r) { Remove(r.system, "pt=(480.000000"); }, "hostmoves",
       "the write of X = 480 (host step 23) never reached the system"},
      {"a host write of another session", [](DemoRun& r) { Replace(r.system, "12.100600 recv cp#7", "12.100600 recv cp#3"); },
       "hostmoves", "never reached the system"},
      {"a write before the host's call", [](DemoRun& r) { Replace(r.system, "12.000400 recv", "11.999000 recv"); }, "hostmoves",
       "the write of X = 100"},
      {"a system change lost", [](DemoRun& r) { Remove(r.host, "value ZGL_X 0.8 at"); }, "systemmoves",
       "the system's change to (600, 0) never reached X and Y"},
      {"a system change written back",
       [](DemoRun& r) { r.system.push_back("13.500000 recv cp#7 'qnt4' a=[MatrixRow Trajectory TimeBase](1) v=[value(T)=TPTB: pt=(571.000000,185.000000)](1)"); },
       "systemmoves", "the system's own change (571, 185) was written back by cp#7"},
      {"another snapshot recalled", [](DemoRun& r) { Replace(r.system, "value(i)=123", "value(i)=124"); }, "snapshot",
       "asked for another snapshot"},
      {"no snapshot recalled", [](DemoRun& r) { Remove(r.system, "CueListPlayer"); }, "snapshot", "asked for no snapshot 123"},
      {"the session outlives its instance", [](DemoRun& r) { Remove(r.system, "close cp#7"); }, "chunk", "stayed open"},
      {"no reconnection", [](DemoRun& r) { Remove(r.system, "open cp#9"); }, "restore", "no new connection after the restore"},
      {"the last session never closed", [](DemoRun& r) { Remove(r.system, "close cp#9"); }, "close", "cp#9 never closed"},
  };
  for (const Case& c : cases) {
    // A fresh run for each case, so that the damage done by one does not carry over to the next.
    DemoRun run;
    c.spoil(run);
    const Summarised s(run);
    EXPECT_FALSE(s.summary->Passed()) << c.what;
    EXPECT_FALSE(s.Row(c.section).passed) << c.what;
    EXPECT_NE(s.Row(c.section).text.find(c.reason), std::string::npos) << c.what << ": " << s.Row(c.section).text;
    // Exactly one row may fail. A session cp#7 that stays open, for instance, must be blamed on
    // the chunk section and not on close as well, so that the summary points at the cause.
    int failed = 0;
    for (const SummaryRow& row : s.summary->Rows()) failed += row.passed ? 0 : 1;
    EXPECT_EQ(failed, 1) << c.what << " fails only its own row:\n" << Described(*s.summary);
  }
}

// Feeds the reader awkward lines directly: separators inside titles and quoted words, missing
// times, and lines of unknown form.
TEST(HostTranscript, StepLinesKeepTheirTextStateDetailTimesAndEvents) {
  HostTranscript host;
  host.Read({
      "step 1 section a The first: part x=1: ok (t=1.5..2.25)",
      "step 2 view type Box/juce::TextEditor \"fd5a::2 # x\" \"a=1: b\": ok result 0",
      "step 3 wait ZGL_X 0.5 timeout=100: FAILED no value 0.5 within 100 ms (t=3..4)",
      "step 4 events: ok 2 event(s)",
      "  | touch ZGL_X at 5.000001 on main",
      "  | value ZGL_X 0.25 at 5.5 on another thread",
      "  | something else",
      "step 5 pump 10: skipped an earlier host call did not come back",
      "step x broken: ok",
      "step 6 no state here",
  });
  const std::vector<demosummary::HostStep>& steps = host.Steps();
  // Two of the lines starting with "step" are dropped: one has no number, the other no state.
  // Ending the test here on a wrong count protects the indexing below.
  ASSERT_EQ(steps.size(), 5u);
  // The title itself contains a colon and an equals sign. It must run up to the colon before the
  // state word and not stop at the first one.
  EXPECT_EQ(host.SectionTitle("a"), "The first: part x=1");
  EXPECT_EQ(steps[0].callTime, 1.5);
  EXPECT_EQ(steps[0].endTime, 2.25);
  EXPECT_EQ(steps[1].Verb(), "view");
  EXPECT_EQ(steps[1].Argument(2), "fd5a::2 # x") << "quoted words are read as the host reads them";
  // An option is split at its first equals sign. The quotes hold the word together, so its value
  // keeps the colon and the space.
  EXPECT_EQ(steps[1].Option("a"), "1: b");
  EXPECT_EQ(steps[1].detail, "result 0");
  EXPECT_EQ(steps[1].callTime, 0.0) << "no times printed";
  EXPECT_EQ(steps[2].state, "FAILED");
  EXPECT_EQ(steps[2].detail, "no value 0.5 within 100 ms");
  EXPECT_EQ(steps[2].Option("timeout"), "100");
  // A step takes the section of the last heading before it, here the one from step 1.
  EXPECT_EQ(steps[2].section, "a");
  ASSERT_EQ(steps[3].events.size(), 2u) << "the line of another form is kept as a line only";
  // All three lines under the step are kept, while the two that read as a touch or a value also
  // become events.
  EXPECT_EQ(steps[3].lines.size(), 3u);
  EXPECT_EQ(steps[3].events[0].kind, "touch");
  EXPECT_EQ(steps[3].events[0].time, 5.000001);
  EXPECT_EQ(steps[3].events[1].value, 0.25);
  // The thread's name is the whole rest of the line, spaces included.
  EXPECT_EQ(steps[3].events[1].thread, "another thread");
  EXPECT_EQ(steps[4].state, "skipped");
  // The input has no closing "steps:" line, which a run that reached its end prints.
  EXPECT_FALSE(host.Finished());
}

// Checks how single log lines are taken apart, and how the lookups by kind, time and session
// choose among them.
TEST(SystemLog, LinesGiveTheirWhatCodesAndPositions) {
  SystemLog log;
  log.Read({
      "1.000000 recv cp#7 'qnt4' a=[MatrixRow Trajectory TimeBase](1) v=[value(T)=TPTB: tid=-1 pt=(-12.500000,3.000000) odB=0](1)",
      "1.5 action setValue MatrixRow Position value(p)=571.000000,-185.000000",
      "2 send disc [fe80::1@2]:5 '!Pr5' systemname=\"a 'b' c\"",
      "not a line",
      "3 close cp#7",
  });
  // The line without a time is dropped, so the close line is at index 3.
  ASSERT_EQ(log.Lines().size(), 4u);
  EXPECT_EQ(log.Lines()[0].What(), "qnt4");
  // A received message carries its position after pt=, while the action on the next line carries
  // it after value(p)=. Both forms must give the same kind of pair, with signs kept.
  EXPECT_EQ(*log.Lines()[0].Position(), std::make_pair(-12.5, 3.0));
  EXPECT_EQ(*log.Lines()[1].Position(), std::make_pair(571.0, -185.0));
  EXPECT_EQ(log.Lines()[1].What(), "") << "an action is no Message";
  // The system name holds a quoted letter of its own, so the code must be taken from the first
  // quoted word after the address.
  EXPECT_EQ(log.Lines()[2].What(), "!Pr5");
  EXPECT_FALSE(log.Lines()[2].Position().has_value());
  // The result is compared by address, since the lookup points into the log's own lines.
  EXPECT_EQ(log.FirstOn("close", 0.0, "cp#7"), &log.Lines()[3]);
  EXPECT_EQ(log.FirstOn("close", 0.0, "cp#"), nullptr) << "a session is matched whole";
  // The time given is a lower bound: the recv line at 1.000000 lies just before it and must not be
  // found.
  EXPECT_EQ(log.Find("recv", 1.0000001).size(), 0u);
}

}  // namespace
