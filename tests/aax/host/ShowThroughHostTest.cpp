// The plug-in in a show, through the test host over the plug-in library itself, against simulated
// systems each in a network namespace of its own on a veth peer: a show of system B loaded while
// the instance is connected to system A writes nothing to A and reaches B once connected; a recall
// made of digits and a confirmation in one burst from a host thread reaches the system once; no
// gesture the host heard begin is left open when the channel changes, goes, or the link or the
// system goes; against a system that reports every write back to its writer the host's X never
// steps back, whether the console's changes come from the message thread or in bursts from a
// thread of its own, while the system's own changes all reach it, one back to a value the
// instance wrote a moment before included (and the same against a system that does not); an X
// written right after a change of channel keeps the new row's Y; and a show whose values no
// system can take (an address that does not parse, a channel the system has no row for) ends its
// hold with one warning, the instance writing again.
#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "SavedStateWriter.h"
#include "SystemOnVeth.h"
#include "TestHost.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

using aaxhost::HostInstance;
using aaxhost::ParameterEvent;
using aaxhost::SavedChunk;
using aaxhost::SavedStateWriter;
using aaxhost::TestHost;

constexpr uint32_t kStateChunk = AAX_FourCharCode("orva");
constexpr auto kShowWait = std::chrono::seconds(30);  // discovery, a lookup by name, two sessions; a loaded machine

/** A system of that name with channel 1 (row 0) on map 1 at (x, y); further sections may follow. */
std::string System(const std::string& name, int x, int y, const std::string& more = "") {
  return R"("system": {"name": ")" + name + R"("}, "controlPoints": [)" +
         R"({"address": "MatrixRow Position 0", "value": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(]}, {"address": "MatrixRow ZoneGram ID A 0", "value": {"int32": 1}}])" + more;
}

/** A system of that name that reports writes back to their writer or not, with channel 1 (row 0)
 *  at (250, -500) and channel 4 (row 3) at (-750, 500), both on map 1. */
std::string TwoRowsOf(const std::string& name, bool reportWritesBack) {
  return R"("system": {"name": ")" + name + R"(", "reportWritesBack": )" + (reportWritesBack ? "true" : "false") +
         R"(}, "controlPoints": [{"address": "MatrixRow Position 0", "value": [250, -500]}, )"
         R"({"address": "MatrixRow ZoneGram ID A 0", "value": {"int32": 1}}, )"
         R"({"address": "MatrixRow Position 3", "value": [-750, 500]}, )"
         R"({"address": "MatrixRow ZoneGram ID A 3", "value": {"int32": 1}}])";
}

/** X and Y run from -1000 to 1000. */
double Normalised(double plain) { return (plain + 1000.0) / 2000.0; }

/** The rate runs from -10 to 10, skewed by 0.6 on both sides of 0. */
double RateNormalised(double plain) {
  const double d = std::pow(std::abs(plain) / 10.0, 0.6);
  return (1.0 + (plain < 0 ? -d : d)) / 2.0;
}

/** The lines of a system's log that hold all the parts. */
int LinesWith(const std::string& log, const std::vector<std::string>& parts) {
  int n = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    bool all = true;
    for (const std::string& p : parts) all = all && (line.find(p) != std::string::npos);
    n += all ? 1 : 0;
    start = end + 1;
  }
  return n;
}

class ShowThroughHost : public ::testing::Test {
 public:
  void SetUp() override {
    REQUIRE_PRIVATE_NETWORK();
    std::string error;
    ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
    ASSERT_EQ(host.Startup(), AAX_SUCCESS);
    ASSERT_EQ(host.Register(aaxhost::HostFeatures()), AAX_SUCCESS);
  }
  void TearDown() override {
    for (const std::string& name : inserted) host.DestroyInstance(name);
    if (host.IsStarted()) host.Shutdown();
  }

  /** A new stereo instance, handed a state that connects it by name to the system, as a show. */
  HostInstance* InsertOn(const std::string& name, const std::string& system) {
    HostInstance* instance = host.CreateInstance(name);
    if ((instance == nullptr) ||
        (instance->Initialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, host.Effect()) != AAX_SUCCESS))
      return nullptr;
    inserted.push_back(name);
    if (Recall(*instance, {{kStateChunk, Bytes(SavedStateWriter::ChannelOfSystem(system, 0))}}) != AAX_SUCCESS) return nullptr;
    return instance;
  }
  static std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

  /** The chunks handed back on a host thread, as a recalled show does. */
  AAX_Result Recall(HostInstance& instance, const std::vector<SavedChunk>& chunks) {
    AAX_Result result = -1;
    EXPECT_TRUE(host.RunOn("show", [&] { result = instance.RestoreChunks(chunks); }));
    return result;
  }
  std::vector<SavedChunk> Save(HostInstance& instance) {
    std::vector<SavedChunk> chunks;
    AAX_Result result = -1;
    EXPECT_TRUE(host.RunOn("show", [&] { result = instance.SaveChunks(chunks); }));
    EXPECT_EQ(result, AAX_SUCCESS);
    return chunks;
  }
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kShowWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      host.Pump(5);
    }
    return true;
  }
  /** The plug-in's log file (every instance's), from byte from on. */
  std::string PlugInLog(size_t from = 0) {
    std::ifstream in(host.HomeFolder() + "/.config/Orvane Acoustics, Inc/Zonegram Live Plugin/Zonegram Live Plugin.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return (from < log.size()) ? log.substr(from) : std::string();
  }
  bool Shows(HostInstance& instance, const char* id, double value) {
    return instance.ParameterRecord().WaitForValue(id, value, 1e-4,
                                                   std::chrono::duration_cast<std::chrono::milliseconds>(kShowWait),
                                                   host.Pumper());
  }
  void Update(HostInstance& instance, const char* id, double value) {
    instance.Effect().UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Automation);
  }

  TestHost host;
  std::vector<std::string> inserted;
};

TEST_F(ShowThroughHost, AShowOfSystemBLoadedWhileConnectedToAWritesNothingToAAndReachesB) {
  aaxhosttest::SystemOnVeth systemA(System("A", 250, -500), {}, 0);
  aaxhosttest::SystemOnVeth systemB(System("B", -750, 500), {}, 1);
  ASSERT_TRUE(systemA.Ready()) << systemA.Error();
  ASSERT_TRUE(systemB.Ready()) << systemB.Error();

  // The show, made on B: X at 600, system snapshot 7 recalled.
  HostInstance* b = InsertOn("b", "B");
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(Shows(*b, "ZGL_X", Normalised(-750))) << systemB.Log();
  Update(*b, "ZGL_SystemSnapshotsEnabled", 1.0);
  Update(*b, "ZGL_X", Normalised(600));
  Update(*b, "ZGL_SystemSnapshot1s", 7.0 / 9.0);
  Update(*b, "ZGL_SystemSnapshotConfirmation", 0.0);
  ASSERT_TRUE(PumpUntil([&] {
    return LinesWith(systemB.Log(), {"'qnt4'", "CueListPlayer Active Cue ID 1", "value(i)=7"}) == 1;
  })) << systemB.Log();
  const std::vector<SavedChunk> show = Save(*b);
  ASSERT_EQ(show.size(), 2u);
  // B moves on after the show was saved, so that the show's position is news to it.
  Update(*b, "ZGL_X", Normalised(700));
  ASSERT_TRUE(PumpUntil([&] { return LinesWith(systemB.Log(), {"'qnt4'", "pt=(700.000000,500.000000)"}) == 1; }))
      << systemB.Log();

  HostInstance* a = InsertOn("a", "A");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(Shows(*a, "ZGL_X", Normalised(250))) << systemA.Log();
  host.Pump(300);
  const size_t markA = systemA.Log().size();
  const size_t markB = systemB.Log().size();

  EXPECT_EQ(Recall(*a, show), AAX_SUCCESS);
  // B gets the show's position and its recall from a's own session, once a is connected to it.
  auto fromA = [&] { return systemB.Log().substr(markB); };
  ASSERT_TRUE(PumpUntil([&] {
    return (LinesWith(fromA(), {"'qnt4'", "MatrixRow Trajectory TimeBase", "pt=(600.000000,500.000000)"}) == 1) &&
           (LinesWith(fromA(), {"'qnt4'", "CueListPlayer Active Cue ID 1", "value(i)=7"}) == 1);
  })) << fromA();
  host.Pump(500);
  EXPECT_EQ(LinesWith(systemA.Log().substr(markA), {"'qnt4'"}), 0) << systemA.Log().substr(markA);
  double x = -1.0;
  a->Effect().GetParameterNormalizedValue("ZGL_X", &x);
  EXPECT_NEAR(x, Normalised(600), 1e-4) << "the show's value, not A's nor B's before";
}

TEST_F(ShowThroughHost, ARecallMadeInOneBurstFromAHostThreadReachesTheSystemOnce) {
  aaxhosttest::SystemOnVeth system(System("Stage", 250, -500));
  ASSERT_TRUE(system.Ready()) << system.Error();
  HostInstance* instance = InsertOn("a", "Stage");
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(Shows(*instance, "ZGL_X", Normalised(250))) << system.Log();
  Update(*instance, "ZGL_SystemSnapshotsEnabled", 1.0);
  // As a console replays a scene: the digits of 123, then the confirmation.
  ASSERT_TRUE(host.RunOn("scene", [&] {
    Update(*instance, "ZGL_SystemSnapshot100s", 1.0 / 30.0);
    Update(*instance, "ZGL_SystemSnapshot10s", 2.0 / 9.0);
    Update(*instance, "ZGL_SystemSnapshot1s", 3.0 / 9.0);
    Update(*instance, "ZGL_SystemSnapshotConfirmation", 0.0);
  }));
  const std::vector<std::string> recall = {"'qnt4'", "CueListPlayer Active Cue ID 1", "value(i)=123"};
  ASSERT_TRUE(PumpUntil([&] { return LinesWith(system.Log(), recall) >= 1; })) << system.Log();
  // Past the confirmation's five seconds: still the one recall.
  host.Pump(6000);
  EXPECT_EQ(LinesWith(system.Log(), recall), 1) << system.Log();
  EXPECT_EQ(LinesWith(system.Log(), {"'qnt4'", "CueListPlayer Active Cue ID 1"}), 1);
}

TEST_F(ShowThroughHost, NoGestureIsLeftOpenWhenTheChannelChangesOrGoesOrTheLinkOrTheSystemGoes) {
  struct Case {
    const char* name;
    std::function<void(ShowThroughHost&, HostInstance&, aaxhosttest::SystemOnVeth&)> event;
  };
  const Case cases[] = {
      {"another channel", [](ShowThroughHost& t, HostInstance& i, aaxhosttest::SystemOnVeth&) {
         t.Update(i, "ZGL_SelectedChannelIndex", 2.0 / 32.0);
       }},
      {"no channel", [](ShowThroughHost& t, HostInstance& i, aaxhosttest::SystemOnVeth&) {
         t.Update(i, "ZGL_SelectedChannelIndex", 0.0);
       }},
      {"the link drops", [](ShowThroughHost&, HostInstance&, aaxhosttest::SystemOnVeth& s) { s.Stop(); }},
      {"another system", [](ShowThroughHost& t, HostInstance& i, aaxhosttest::SystemOnVeth&) {
         EXPECT_EQ(t.Recall(i, {{kStateChunk, Bytes(SavedStateWriter::ChannelOfSystem("Elsewhere", 0))}}), AAX_SUCCESS);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The system holds a touch of channel 1's position (Scratch Enable 32).
    aaxhosttest::SystemOnVeth system(
        System("Stage", 250, -500, R"(, "actions": [{"at": 0, "do": "setValue", "address": "Scratch Enable 32", )"
                                   R"("value": true}])"));
    ASSERT_TRUE(system.Ready()) << system.Error();
    HostInstance* instance = InsertOn("g" + std::to_string(n++), "Stage");
    ASSERT_NE(instance, nullptr);
    aaxhost::HostParameterRecord& record = instance->ParameterRecord();
    auto count = [&](ParameterEvent::Kind kind, const std::string& id) {
      int k = 0;
      for (const ParameterEvent& e : record.Events()) k += ((e.kind == kind) && (e.id == id)) ? 1 : 0;
      return k;
    };
    ASSERT_TRUE(PumpUntil([&] {
      return (count(ParameterEvent::kTouch, "ZGL_X") == 1) && (count(ParameterEvent::kTouch, "ZGL_Y") == 1);
    })) << system.Log();
    c.event(*this, *instance, system);
    EXPECT_TRUE(PumpUntil([&] {
      return (count(ParameterEvent::kRelease, "ZGL_X") == 1) && (count(ParameterEvent::kRelease, "ZGL_Y") == 1);
    }));
    host.Pump(300);
    EXPECT_EQ(count(ParameterEvent::kRelease, "ZGL_X"), count(ParameterEvent::kTouch, "ZGL_X"));
    EXPECT_EQ(count(ParameterEvent::kRelease, "ZGL_Y"), count(ParameterEvent::kTouch, "ZGL_Y"));
    host.DestroyInstance(instance->Name());
    inserted.pop_back();
  }
}

TEST_F(ShowThroughHost, WritesReportedBackToTheirWriterNeverStepTheHostBackAndTheSystemsChangesAllArrive) {
  for (const bool reportWritesBack : {true, false}) {
    SCOPED_TRACE(reportWritesBack ? "a system that reports writes back" : "a system that does not");
    // On the first signal the system sets channel 1's rate to 5; on the second to 2, which the
    // instance will have written itself a moment before.
    const std::string actions =
        R"(, "actions": [{"afterSignal": {"count": 1}, "do": "setValue", "address": "MatrixRow Trajectory Rate 0", )"
        R"("value": {"float": 5.0}}, {"afterSignal": {"count": 2}, "do": "setValue", )"
        R"("address": "MatrixRow Trajectory Rate 0", "value": {"float": 2.0}}])";
    std::string sections = System("Stage", 0, 0, actions);
    sections.replace(sections.find(R"("name": "Stage"})"), 16,
                     std::string(R"("name": "Stage", "reportWritesBack": )") + (reportWritesBack ? "true}" : "false}"));
    aaxhosttest::SystemOnVeth system(sections);
    ASSERT_TRUE(system.Ready()) << system.Error();
    HostInstance* instance = InsertOn(reportWritesBack ? "back" : "plain", "Stage");
    ASSERT_NE(instance, nullptr);
    aaxhost::HostParameterRecord& record = instance->ParameterRecord();
    ASSERT_TRUE(Shows(*instance, "ZGL_X", Normalised(0))) << system.Log();
    // With the editor open: its pane hears the same reports as the parameters.
    ASSERT_EQ(instance->OpenView(host.GUIProc()), AAX_SUCCESS);
    host.Pump(300);
    // Until the row has answered its position, maps and transport state, the axes written wait and
    // leave as one: a write of X that reaches the system shows that they no longer wait.
    Update(*instance, "ZGL_X", Normalised(500));
    ASSERT_TRUE(PumpUntil([&] { return LinesWith(system.Log(), {"recv cp#", "'qnt4'", "pt=(500.000000,"}) >= 1; }))
        << system.Log();
    host.Pump(300);

    // Ten changes of X, then of the rate, from the console, made while the system is held (its
    // process stopped): each leaves in a write of its own, and the system, let go, takes them in
    // order and reports each back before the next one's report, all of them after the last change.
    struct Control {
      const char* id;
      const char* address;
      double first, step;
    };
    for (const Control& c : {Control{"ZGL_X", "MatrixRow Trajectory TimeBase", Normalised(40), 0.02},
                             Control{"ZGL_Rate", "MatrixRow Trajectory Rate", 0.55, 0.02}}) {
      SCOPED_TRACE(c.id);
      const size_t mark = record.Count();
      const size_t logMark = system.Log().size();
      auto since = [&] { return system.Log().substr(logMark); };
      ASSERT_EQ(kill(system.Pid(), SIGSTOP), 0);
      for (int i = 0; i < 10; i++) {
        Update(*instance, c.id, c.first + c.step * i);
        host.Pump(20);  // the message thread hands the write over to the connection
      }
      ASSERT_EQ(kill(system.Pid(), SIGCONT), 0);
      ASSERT_TRUE(PumpUntil([&] { return LinesWith(since(), {"recv cp#", "'qnt4'", c.address}) == 10; })) << since();
      host.Pump(500);
      EXPECT_EQ(LinesWith(since(), {"send cp#", "'qnr1'", c.address}), reportWritesBack ? 10 : 0) << since();
      std::vector<double> shown;
      for (const ParameterEvent& e : record.EventsSince(mark))
        if ((e.kind == ParameterEvent::kValue) && (e.id == c.id)) shown.push_back(e.value);
      EXPECT_TRUE(shown.empty()) << "the host's value stepped back " << shown.size() << " times, first to "
                                 << (shown.empty() ? 0.0 : shown[0]);
    }

    // Twenty times ten changes of X back to back from a console's thread, each burst taken by the
    // system before the next: the host's X never steps back.
    const size_t mark = record.Count();
    for (int burst = 0; burst < 20; burst++) {
      const int first = 100 + 20 * burst;
      ASSERT_TRUE(host.RunOn("automation", [&] {
        for (int i = 0; i < 10; i++) Update(*instance, "ZGL_X", Normalised(first + i));
      }));
      const std::string last = "pt=(" + std::to_string(first + 9) + ".000000,";
      ASSERT_TRUE(PumpUntil([&] { return LinesWith(system.Log(), {"recv cp#", "'qnt4'", last}) >= 1; })) << burst;
      host.Pump(50);  // the reports of the burst come back meanwhile
    }
    host.Pump(300);
    std::vector<double> shown;
    for (const ParameterEvent& e : record.EventsSince(mark))
      if ((e.kind == ParameterEvent::kValue) && (e.id == "ZGL_X")) shown.push_back(e.value);
    EXPECT_TRUE(shown.empty()) << "the host's X stepped back " << shown.size() << " times, first to "
                               << (shown.empty() ? 0.0 : shown[0]);

    // The system's own changes, right after the instance wrote the rates 2 and then 3 (each in a
    // write of its own, the editor closed): a new value, and back to 2, which reaches the host
    // though the instance wrote it a moment ago.
    EXPECT_EQ(instance->CloseView(), AAX_SUCCESS);
    Update(*instance, "ZGL_Rate", RateNormalised(2));
    host.Pump(20);
    Update(*instance, "ZGL_Rate", RateNormalised(3));
    ASSERT_TRUE(PumpUntil([&] {
      return LinesWith(system.Log(), {"recv cp#", "'qnt4'", "MatrixRow Trajectory Rate", "value(f)=3"}) >= 1;
    })) << system.Log();
    kill(system.Pid(), SIGUSR1);
    EXPECT_TRUE(Shows(*instance, "ZGL_Rate", RateNormalised(5))) << system.Log();
    kill(system.Pid(), SIGUSR1);
    EXPECT_TRUE(Shows(*instance, "ZGL_Rate", RateNormalised(2))) << system.Log();
    host.DestroyInstance(instance->Name());
    inserted.pop_back();
  }
}

TEST_F(ShowThroughHost, AnAxisWrittenRightAfterAChannelChangeKeepsTheNewRowsOtherAxis) {
  // Channel 4 is selected and X written while the system is held (its process stopped), so that
  // row 3 cannot have answered before X: one step at a time on the message thread, in one burst
  // there, and in one burst from a host thread. Row 3 must keep its own Y (500), not take channel
  // 1's (-500).
  struct Case {
    const char* name;
    std::function<void(ShowThroughHost&, HostInstance&, double x)> writes;
  };
  const Case cases[] = {
      {"one step at a time",
       [](ShowThroughHost& t, HostInstance& i, double x) {
         t.Update(i, "ZGL_SelectedChannelIndex", 4.0 / 32.0);
         t.host.Pump(50);
         t.Update(i, "ZGL_X", x);
         t.host.Pump(50);
       }},
      {"in one burst on the message thread",
       [](ShowThroughHost& t, HostInstance& i, double x) {
         t.Update(i, "ZGL_SelectedChannelIndex", 4.0 / 32.0);
         t.Update(i, "ZGL_X", x);
       }},
      {"in one burst from a host thread",
       [](ShowThroughHost& t, HostInstance& i, double x) {
         EXPECT_TRUE(t.host.RunOn("automation", [&] {
           t.Update(i, "ZGL_SelectedChannelIndex", 4.0 / 32.0);
           t.Update(i, "ZGL_X", x);
         }));
       }},
  };
  for (const bool reportWritesBack : {true, false}) {
    SCOPED_TRACE(reportWritesBack ? "a system that reports writes back" : "a system that does not");
    aaxhosttest::SystemOnVeth system(TwoRowsOf("Stage", reportWritesBack));
    ASSERT_TRUE(system.Ready()) << system.Error();
    HostInstance* instance = InsertOn(reportWritesBack ? "back" : "plain", "Stage");
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(Shows(*instance, "ZGL_X", Normalised(250))) << system.Log();
    int x = 100;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      x += 100;
      const std::string written = "pt=(" + std::to_string(x) + ".000000,";
      const size_t mark = system.Log().size();
      auto since = [&] { return system.Log().substr(mark); };
      ASSERT_EQ(kill(system.Pid(), SIGSTOP), 0);
      c.writes(*this, *instance, Normalised(x));
      ASSERT_EQ(kill(system.Pid(), SIGCONT), 0);
      ASSERT_TRUE(PumpUntil([&] { return LinesWith(since(), {"recv cp#", "'qnt4'", written}) >= 1; })) << since();
      host.Pump(300);
      EXPECT_EQ(LinesWith(since(), {"recv cp#", "'qnt4'"}), 1) << since();
      EXPECT_EQ(LinesWith(since(), {"recv cp#", "'qnt4'", "MatrixRow Trajectory TimeBase 3", written + "500.000000)"}), 1)
          << since();
      EXPECT_TRUE(Shows(*instance, "ZGL_Y", Normalised(500)));
      double shownX = -1.0;
      instance->Effect().GetParameterNormalizedValue("ZGL_X", &shownX);
      EXPECT_NEAR(shownX, Normalised(x), 1e-4) << "the host's X stays";

      // Back to channel 1, given time to answer: then X keeps row 0's Y.
      Update(*instance, "ZGL_SelectedChannelIndex", 1.0 / 32.0);
      ASSERT_TRUE(Shows(*instance, "ZGL_Y", Normalised(-500)));
      host.Pump(50);
      const size_t back = system.Log().size();
      Update(*instance, "ZGL_X", Normalised(-x));
      ASSERT_TRUE(PumpUntil([&] {
        return LinesWith(system.Log().substr(back), {"recv cp#", "'qnt4'", "pt=(-" + std::to_string(x) + ".000000,-500.000000)"}) == 1;
      })) << system.Log().substr(back);
    }
    host.DestroyInstance(instance->Name());
    inserted.pop_back();
  }
}

TEST_F(ShowThroughHost, ARestoreWhoseSystemCannotTakeItsValuesEndsItsHoldWithOneWarningAndTheInstanceWrites) {
  // The show sets X back to what it was and names its system with an address that does not parse, or the
  // system connected now with a channel it has no row for (whose position never answers). Either
  // way the restored X reaches no system, the end is logged once, and the instance writes again.
  struct Case {
    const char* name;
    int channel;  // of the show, counted from 1, in both its chunks
    std::string state;
    std::string warning;
  };
  const Case cases[] = {
      {"an address that does not parse", 1, SavedStateWriter::ChannelOfAddress("10.0.0.5:38002", 0),
       "Restored values for [10.0.0.5:38002] not sent: no connection to it is being made"},
      {"a channel the system has no row for", 6, SavedStateWriter::ChannelOfSystem("Stage", 5),
       "Restored values for [Stage] not sent: it has not answered channel 6 within 3000 ms of connecting"},
  };
  for (const bool reportWritesBack : {true, false}) {
    SCOPED_TRACE(reportWritesBack ? "a system that reports writes back" : "a system that does not");
    aaxhosttest::SystemOnVeth system(TwoRowsOf("Stage", reportWritesBack));
    ASSERT_TRUE(system.Ready()) << system.Error();
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Row 0's X is what the case before left it at: the Y shows the instance connected.
      const int movedX = 100 + 10 * n;
      HostInstance* instance = InsertOn("r" + std::to_string(n++) + (reportWritesBack ? "b" : "p"), "Stage");
      ASSERT_NE(instance, nullptr);
      ASSERT_TRUE(Shows(*instance, "ZGL_Y", Normalised(-500))) << system.Log();
      host.Pump(100);
      Update(*instance, "ZGL_SelectedChannelIndex", c.channel / 32.0);
      host.Pump(300);
      std::vector<SavedChunk> show = Save(*instance);
      ASSERT_EQ(show.size(), 2u);
      for (SavedChunk& chunk : show)
        if (chunk.chunkId == kStateChunk) chunk.data = Bytes(c.state);
      // Back on channel 1, X moves on, so that the show's X is news.
      Update(*instance, "ZGL_SelectedChannelIndex", 1.0 / 32.0);
      ASSERT_TRUE(Shows(*instance, "ZGL_Y", Normalised(-500)));
      const size_t moved = system.Log().size();
      Update(*instance, "ZGL_X", Normalised(movedX));
      ASSERT_TRUE(PumpUntil([&] {
        return LinesWith(system.Log().substr(moved),
                         {"recv cp#", "'qnt4'", "pt=(" + std::to_string(movedX) + ".000000,-500.000000)"}) == 1;
      })) << system.Log().substr(moved);
      host.Pump(300);
      const size_t mark = system.Log().size();
      const size_t logMark = PlugInLog().size();
      auto since = [&] { return system.Log().substr(mark); };

      EXPECT_EQ(Recall(*instance, show), AAX_SUCCESS);
      ASSERT_TRUE(PumpUntil([&] { return PlugInLog(logMark).find(c.warning) != std::string::npos; }))
          << PlugInLog(logMark);
      host.Pump(1500);  // the log is flushed every second
      EXPECT_EQ(LinesWith(PlugInLog(logMark), {"Restored values for"}), 1) << PlugInLog(logMark);
      EXPECT_EQ(LinesWith(since(), {"recv cp#", "'qnt4'"}), 0) << "the restored X went nowhere: " << since();

      // The instance writes again.
      Update(*instance, "ZGL_Rate", 0.7);
      EXPECT_TRUE(PumpUntil([&] {
        return LinesWith(since(), {"recv cp#", "'qnt4'", "MatrixRow Trajectory Rate"}) == 1;
      })) << since();
      host.DestroyInstance(instance->Name());
      inserted.pop_back();
    }
  }
}

TEST_F(ShowThroughHost, AStateFarWiderThanThePlugInWritesIsRefusedAndTheChunkAnsweredAsTaken) {
  aaxhosttest::SystemOnVeth system(System("Stage", 250, -500));
  ASSERT_TRUE(system.Ready()) << system.Error();
  HostInstance* instance = InsertOn("a", "Stage");
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(Shows(*instance, "ZGL_X", Normalised(250))) << system.Log();
  const std::vector<SavedChunk> before = Save(*instance);
  std::string wide = "ZonegramControllerState";
  wide.push_back('\0');
  wide += SavedStateWriter::CompressedInt(80000);
  for (int i = 0; i < 80000; i++) {
    wide += "p" + std::to_string(i);
    wide.push_back('\0');
    wide += SavedStateWriter::CompressedInt(0);
  }
  wide += SavedStateWriter::CompressedInt(0);
  EXPECT_EQ(Recall(*instance, {{kStateChunk, Bytes(wide)}}), AAX_SUCCESS);
  host.Pump(300);
  // Refused as damaged, in the log, which writes error lines at once.
  EXPECT_NE(PlugInLog().find("Restored state invalid"), std::string::npos) << PlugInLog();
  const std::vector<SavedChunk> after = Save(*instance);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.back().data, before.back().data) << "the state is as it was";
}

}  // namespace
