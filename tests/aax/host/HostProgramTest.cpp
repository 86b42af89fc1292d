// The program aax-test-host: a script of steps against the fake plug-in library, the summary it
// prints, and its exit status when a step fails or the library cannot be loaded.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "HostScript.h"
#include "HostTestSupport.h"
#include "ScriptRunner.h"
#include "TestHost.h"

namespace {

/** A script in a temporary file, removed at the end. */
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    // A writable array, because mkstemp puts the name it chose in place of the X characters.
    char path[] = "/tmp/aax-host-script-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
      mPath = path;
      if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) mPath.clear();
      close(fd);
    }
  }
  ~ScriptFile() {
    if (!mPath.empty()) std::remove(mPath.c_str());
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

// Runs the program to its end and gives back its output and exit status. The script file is a
// local, so it is removed only after RunCommand has returned. The options are pasted in as they
// stand, so one string may carry several, separated by spaces.
aaxhosttest::ProgramRun RunProgram(const std::string& script, const std::string& library = AAX_FAKE_PLUGIN_PATH,
                                   const std::string& options = std::string()) {
  ScriptFile file(script);
  return aaxhosttest::RunCommand(std::string(AAX_TEST_HOST_PROGRAM) + " --no-transcript " + options + " --script " +
                                 file.Path() + " " + library);
}

// Atomic because the handler may interrupt the test at any point and on any of its threads.
std::atomic<int> gSignalsReceived{0};
void CountSignal(int) { gSignalsReceived++; }

// On Linux the steady clock has the same origin in every process, which is what allows times
// printed by the program to be compared with times taken here.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The line of the output that begins with start; empty when none does. */
std::string LineStarting(const std::string& output, const std::string& start) {
  // The search includes the line break before the line, so the very first line of the output is
  // never found. For "a\nstep 1\nb" and "step" the break is at 1 and the next at 8, which gives 8
  // - 1 - 1 = 6 characters, "step 1". Without a next break the length is huge and substr cuts it
  // at the end of the text.
  const size_t at = output.find("\n" + start);
  if (at == std::string::npos) return std::string();
  return output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

// Steps are numbered by their place in the script, from 1, and echoed with their words, so adding
// a line to the script moves the numbers in the expected lines after it. A step with expect=
// passes when the call gives that very result, which is how a refused initialisation counts among
// the 20 passed.
TEST(HostProgram, RunsAScriptAndSummarisesItsSteps) {
  REQUIRE_PRIVATE_NETWORK();
  // The chunk sizes depend on the steps before: the plug-in's own chunk holds the track name, so
  // "Drums" from the notify step makes the 5 bytes expected of 'fkst'.
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\n"
      "register\n"
      "create a\n"
      "init mono stereo expect=-20009\n"
      "uninit\n"
      "init stereo stereo\n"
      "update Gain 0.25 thread=automation\n"
      "wait Echo 0.25 timeout=10000\n"
      "notify AXtn text=Drums\n"
      "chunk save thread=host\n"
      "create b\n"
      "init stereo stereo\n"
      "chunk restore thread=other\n"
      "view open\n"
      "render 64\n"
      "view close\n"
      "destroy\n"
      "register ifeffect feature=nohost\n"
      "memory\n"
      "shutdown\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const char* const expectedLines[] = {
      "step 1 startup: ok result 0, message-loop service 0\n",
      "step 2 register: ok result 0, 1 effect(s), 3 component(s)\n",
      "step 4 init mono stereo expect=-20009: ok result -20009, mono -> stereo, no component for these formats\n",
      "step 6 init stereo stereo: ok result 0, stereo -> stereo, field resets 0, latency 64\n",
      "step 7 update Gain 0.25 thread=automation: ok result 0, on automation\n",
      "step 10 chunk save thread=host: ok result 0, 'prmv' 62 bytes, 'fkst' 5 bytes\n",
      "step 14 view open: ok result 0, view 400 x 300\n",
      "step 15 render 64: ok 64 samples\n",
      "steps: 20 passed, 0 failed, 0 skipped\n",
  };
  for (const char* line : expectedLines) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  // The process's own figures, as a soak reads them at its start and end.
  const std::string memory = LineStarting(run.output, "step 19 memory: ");
  // regex_match must match the whole line, which LineStarting returns without its line break. The
  // first digit may not be 0, so a figure that could not be read and came out as zero fails.
  EXPECT_TRUE(std::regex_match(memory, std::regex("step 19 memory: ok resident [1-9][0-9]* kB, peak [1-9][0-9]* kB, "
                                                  "[1-9][0-9]* threads")))
      << run.output;
}

// The program is given this test's own process id to signal. Its printed times are then checked
// against two readings of the clock taken here, around the whole run.
TEST(HostProgram, StepsShowTheirTimesTheRecordsEventsAndSignalTheNamedProcess) {
  REQUIRE_PRIVATE_NETWORK();
  struct sigaction count = {};
  count.sa_handler = CountSignal;
  struct sigaction previous = {};
  // The handler has to be in place before the program starts, because the default action of
  // SIGUSR1 would end the test process.
  ASSERT_EQ(sigaction(SIGUSR1, &count, &previous), 0);
  gSignalsReceived = 0;
  const double before = SteadySeconds();
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\n"
      "register\n"
      "section start Start and insert\n"
      "create a\n"
      "init stereo stereo\n"
      "update Gain 0.25 thread=automation\n"
      "wait Echo 0.25 timeout=10000\n"
      "events\n"
      "events Echo\n"
      "update Gain 0.5 thread=automation\n"
      "wait Echo 0.5 timeout=10000\n"
      "events Gain\n"
      "signal\n"
      "shutdown\n",
      AAX_FAKE_PLUGIN_PATH, "--times --signal-pid " + std::to_string(getpid()));
  const double after = SteadySeconds();
  // The previous handler comes back before any check, so a failing check cannot leave this one
  // installed for other tests.
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(gSignalsReceived.load(), 1);

  EXPECT_NE(run.output.find("step 3 section start Start and insert: ok (t="), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("step 13 signal: ok signal 1 to process " + std::to_string(getpid()) + " (t="),
            std::string::npos)
      << run.output;
  // The echo the fake plug-in pushes: touch, value and release, each once; the next events step
  // starts after them, and one naming a parameter shows only its events.
  EXPECT_NE(run.output.find("step 8 events: ok 3 event(s)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("step 9 events Echo: ok 0 event(s)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("step 12 events Gain: ok 0 event(s)"), std::string::npos) << run.output;
  const std::string echo = LineStarting(run.output, "  | value Echo 0.25 at ");
  // An ASSERT, since the positions searched for below mean nothing in an empty line.
  ASSERT_FALSE(echo.empty()) << run.output;
  EXPECT_NE(echo.find(" on main"), std::string::npos) << echo;

  // The update's call began on its thread after the step began, and the echo came after the call.
  // The echo is posted to the main thread at the end of the call, so it may run in a later step's
  // pumping than the update's own: it comes before the program's end, not necessarily the step's.
  const std::string update = LineStarting(run.output, "step 6 update Gain 0.25 thread=automation: ok");
  const size_t times = update.find(" (t=");
  ASSERT_NE(times, std::string::npos) << update;
  // The times stand as "(t=begin..end". The mark found is 4 characters long, so adding 4 lands on
  // the first number, and atof stops by itself at the second dot of "..".
  const double called = atof(update.c_str() + times + 4);
  const double ended = atof(update.c_str() + update.find("..", times) + 2);
  // Here " at " is the mark, again 4 characters, and atof stops at the space before the thread's
  // name.
  const double echoed = atof(echo.c_str() + echo.find(" at ") + 4);
  EXPECT_LE(before, called);
  EXPECT_LE(called, echoed);
  EXPECT_LE(called, ended);
  EXPECT_LE(echoed, after);
  EXPECT_LE(ended, after);

  // A signal step without the option fails as a step and gives status 1. The script needs no
  // start-up for that, and the run also shows that times are left out by default.
  const aaxhosttest::ProgramRun nowhere = RunProgram("signal\n");
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_NE(nowhere.output.find("step 1 signal: FAILED no process to signal (--signal-pid)\n"), std::string::npos)
      << nowhere.output;
  EXPECT_EQ(nowhere.output.find("(t="), std::string::npos) << "times only when asked for";
}

// Waits need only the newest value of a parameter, so they work in both modes, while the events
// step needs the full record. The last but one step is wrong on purpose.
TEST(HostProgram, ARecordOfLatestValuesKeepsNoEventsButStillAnswersWaits) {
  REQUIRE_PRIVATE_NETWORK();
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\n"
      "register\n"
      "create a\n"
      "init stereo stereo\n"
      "update Gain 0.25 thread=automation\n"
      "wait Echo 0.25 timeout=10000\n"
      "record latest\n"
      "update Gain 0.5 thread=automation\n"
      "wait Echo 0.5 timeout=10000\n"
      "events\n"
      "record all\n"
      "update Gain 0.75 thread=automation\n"
      "wait Echo 0.75 timeout=10000\n"
      "events\n"
      "record sometimes\n"
      "shutdown\n");
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  // The three events of the first update were never listed, yet the count is 0: changing to the
  // latest values drops the events already kept as well as new ones.
  EXPECT_NE(run.output.find("step 10 events: ok 0 event(s)"), std::string::npos) << run.output;
  // Only the touch, value and release of the update to 0.75 are counted; the update made in
  // between is not recovered.
  EXPECT_NE(run.output.find("step 14 events: ok 3 event(s)"), std::string::npos) << run.output;
  // A bad argument to a known step is a failed step, with status 1, and not a script that cannot
  // be read, which gives status 2.
  EXPECT_NE(run.output.find("step 15 record sometimes: FAILED usage: record all|latest"), std::string::npos)
      << run.output;
}

// Status 1 means that the script ran and a step failed; status 2 means that the library did not
// load or the script was not understood.
TEST(HostProgram, AFailedStepOrALibraryThatDoesNotLoadEndsWithAStatus) {
  REQUIRE_PRIVATE_NETWORK();
  // The effect is registered only after "create a", so the creation fails. The registration itself
  // succeeds, but its result is not the 5 asked for, so it fails too. A failure does not end the
  // run: start-up and shut-down make up the two that passed.
  const aaxhosttest::ProgramRun failing = RunProgram("startup\ncreate a\nregister expect=5\nshutdown\n");
  EXPECT_EQ(failing.exitStatus, 1) << failing.output;
  EXPECT_NE(failing.output.find("step 2 create a: FAILED no effect registered\n"), std::string::npos) << failing.output;
  EXPECT_NE(failing.output.find("(expected 5)"), std::string::npos) << failing.output;
  EXPECT_NE(failing.output.find("steps: 2 passed, 2 failed, 0 skipped\n"), std::string::npos) << failing.output;

  const aaxhosttest::ProgramRun missing = RunProgram("startup\n", "/nonexistent/library.so");
  EXPECT_EQ(missing.exitStatus, 2) << missing.output;
  EXPECT_NE(missing.output.find("cannot load /nonexistent/library.so"), std::string::npos) << missing.output;

  const aaxhosttest::ProgramRun unknown = RunProgram("startup\nlaunch\n");
  EXPECT_EQ(unknown.exitStatus, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("line 2: unknown step \"launch\""), std::string::npos) << unknown.output;
}

// Runs the script inside the test, not through the program, so that the instance can be questioned
// afterwards. For this reason the script has no destroy or shutdown step.
TEST(HostProgram, TheControllersAndTransportsFactsComeFromTheScript) {
  REQUIRE_PRIVATE_NETWORK();
  aaxhost::TestHost host;
  std::string error;
  ASSERT_TRUE(host.Load(AAX_FAKE_PLUGIN_PATH, error)) << error;
  std::vector<aaxhost::ScriptStep> steps;
  ASSERT_TRUE(aaxhost::ParseHostScript(
      "startup\nregister\ncreate a\nsamplerate 96000\naudiosuite on\n"
      "transport tempo=96.5 meter=3/4 playing=on sample=480 selection=96000 ticks=1920000 loop=0:960000 "
      "timecode=4:-48000\n"
      "transport selection=none timecode=none\n",
      steps, error))
      << error;
  // The runner writes its step lines to this stream, so it may be closed only when Run has
  // returned.
  FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  aaxhost::ScriptRunner runner(host, sink);
  EXPECT_TRUE(runner.Run(steps));
  std::fclose(sink);
  aaxhost::HostInstance* instance = host.Instance("a");
  ASSERT_NE(instance, nullptr);
  float rate = 0;
  int32_t audioSuite = 0;
  EXPECT_EQ(instance->Controller().GetSampleRate(&rate), AAX_SUCCESS);
  EXPECT_EQ(rate, 96000.0f);
  EXPECT_EQ(instance->Controller().GetIsAudioSuite(&audioSuite), AAX_SUCCESS);
  EXPECT_GT(audioSuite, 0);
  const AAX_ITransport& transport = instance->Controller().GetTransport();
  double tempo = 0;
  int32_t numerator = 0, denominator = 0, timeCodeRate = 0;
  bool playing = false, looping = false;
  // Each variable starts at something other than its expected value, so a getter that reports
  // success without writing is noticed. The loop's start is expected at 0 and therefore begins at
  // -1.
  int64_t sample = 0, ticks = 0, loopStart = -1, loopEnd = 0, origin = 0;
  // The tempo, meter, play state and positions come from the first transport step and must survive
  // the second: a transport step changes only the facts it names.
  EXPECT_EQ(transport.GetCurrentTempo(&tempo), AAX_SUCCESS);
  EXPECT_EQ(tempo, 96.5);
  EXPECT_EQ(transport.GetCurrentMeter(&numerator, &denominator), AAX_SUCCESS);
  EXPECT_EQ(numerator, 3);
  EXPECT_EQ(denominator, 4);
  EXPECT_EQ(transport.IsTransportPlaying(&playing), AAX_SUCCESS);
  EXPECT_TRUE(playing);
  EXPECT_EQ(transport.GetCurrentNativeSampleLocation(&sample), AAX_SUCCESS);
  EXPECT_EQ(sample, 480);
  EXPECT_EQ(transport.GetCurrentTickPosition(&ticks), AAX_SUCCESS);
  // The script's 1920000 ticks are two quarters of 960000 each, and the loop's end at 960000 is
  // one quarter.
  EXPECT_EQ(ticks, 2 * AAX_kTicksPerQuarter);
  EXPECT_EQ(transport.GetCurrentLoopPosition(&looping, &loopStart, &loopEnd), AAX_SUCCESS);
  EXPECT_TRUE(looping);
  EXPECT_EQ(loopStart, 0);
  EXPECT_EQ(loopEnd, AAX_kTicksPerQuarter);
  // The second transport step took the selection and the time code away again.
  EXPECT_EQ(transport.GetTimelineSelectionStartPosition(&sample), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(transport.GetTimeCodeInfo(&timeCodeRate, &origin), AAX_ERROR_UNIMPLEMENTED);
}

// Goes through describing, scaling, clicking, typing, waiting and taking snapshots on the fake
// view, and through the refusals of each. The codes tell the cases apart: -20004 without an open
// view, -20907 for a name with no fitting control, -20908 for a hidden one and -20910 for a scale
// that is not accepted.
TEST(HostProgram, TheViewStepsGoThroughTheLibrarysDiagnosticsService) {
  REQUIRE_PRIVATE_NETWORK();
  char folder[] = "/tmp/aax-host-view-XXXXXX";
  // mkdtemp fills in the name within the array, so the paths below can be built only after this
  // call.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string snapshot = std::string(folder) + "/view.png";
  const std::string described = std::string(folder) + "/view.txt";
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\nregister\ncreate a\ninit stereo stereo\n"
      "view describe expect=-20004\n"  // no view yet
      "view open\n"
      "view size\n"
      "view scale 2\n"
      "view size\n"
      "view scale 9 expect=-20910\n"
      "view scale 1\n"
      "view describe\n"
      "view click ok\n"
      "view wait ok clicks=1 timeout=2000\n"
      "view type field hello\n"
      "view wait field text=hello returns=1 timeout=2000\n"
      "view wait field text=other timeout=100 expect=any\n"
      "view click hidden expect=-20908\n"
      "view click nothing expect=-20907\n"
      "view type ok text expect=-20907\n"
      "view snapshot " + snapshot + " scale=2\n"
      "view snapshot " + snapshot + " scale=3 expect=-20910\n"
      "view describe " + described + "\n"
      "view close\n"
      "view click ok expect=-20004\n"
      "destroy\nshutdown\n",
      AAX_FAKE_PLUGIN_PATH, std::string("--snapshots ") + folder);
  // The wait for text=other runs into its timeout, and expect=any does not turn that into a pass.
  // It is the single failure among the 27 steps and the reason for status 1.
  EXPECT_EQ(run.exitStatus, 1) << "the one wait that must fail" << run.output;
  const char* const expectedLines[] = {
      "step 5 view describe expect=-20004: ok result -20004",
      "step 6 view open: ok result 0, view 400 x 300\n",
      "step 7 view size: ok result 0, view 400 x 300\n",
      "step 9 view size: ok result 0, view 800 x 600\n",
      "step 10 view scale 9 expect=-20910: ok result -20910\n",
      "step 12 view describe: ok result 0, 4 line(s)\n"
      "  | FakeGUI \"\" bounds=0,0,400,300 visible=1 enabled=1\n"
      "  |   FakeButton \"ok\" bounds=10,10,80,20 visible=1 enabled=1 clicks=0\n",
      "step 13 view click ok: ok result 0\n",
      "step 14 view wait ok clicks=1 timeout=2000: ok after ",
      "step 16 view wait field text=hello returns=1 timeout=2000: ok after ",
      "step 17 view wait field text=other timeout=100 expect=any: FAILED not shown within 100 ms\n",
      "step 18 view click hidden expect=-20908: ok result -20908\n",
      "step 19 view click nothing expect=-20907: ok result -20907\n",
      "step 20 view type ok text expect=-20907: ok result -20907\n",
      "step 25 view click ok expect=-20004: ok result -20004\n",
      "steps: 26 passed, 1 failed, 0 skipped\n",
  };
  for (const char* line : expectedLines) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  std::ifstream picture(snapshot);
  std::string first;
  std::getline(picture, first);
  // The fake library writes a line of text where a real one would write a picture: 400 x 300 at
  // scale 2. The refused snapshot at scale 3 named the same file, so this line also shows that it
  // left the file alone.
  EXPECT_EQ(first, "fake view 800 x 600");
  std::ifstream text(described);
  std::getline(text, first);
  // Given a path, the describe step writes to that file the same description that step 12 printed.
  EXPECT_EQ(first, "FakeGUI \"\" bounds=0,0,400,300 visible=1 enabled=1");
  // The checks before it are EXPECTs, which do not leave the test, so the folder is removed even
  // when they fail.
  aaxhosttest::RunCommand(std::string("rm -rf ") + folder);
}

// The same view steps against the real library, where a control is named by its path through the
// views. The order matters: the text box cannot be typed into until the button has been clicked,
// and the single-channel view is waited for before its content is.
TEST(HostProgram, AScriptDrivesThePlugInsEditor) {
  REQUIRE_PRIVATE_NETWORK();
  char folder[] = "/tmp/aax-host-editor-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string snapshot = std::string(folder) + "/editor.png";
  // The common beginning of the paths to the button and the text box, which both lie in this list
  // view.
  const std::string list = "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView";
  // What is typed is the IPv6 loopback address, so the editor is pointed at the machine itself.
  // The wait steps give no timeout and rely on the program's default.
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\nregister\ncreate a\ninit stereo stereo\n"
      "view open\n"
      "view scale 2\n"
      "view size\n"
      "view scale 1\n"
      "view wait PluginEditor/RootView/DiscoveryView visible=1\n"
      "view type " + list + "/TextBox ::1 expect=-20908\n"  // hidden until asked for
      "view click " + list + "/CustomTextButton\n"
      "view type " + list + "/TextBox ::1\n"
      "view wait PluginEditor/RootView/SingleChannelView visible=1\n"
      "view wait PluginEditor/RootView/SingleChannelView/SystemConfigPaneView/CustomTextButton text=::1\n"
      "view snapshot " + snapshot + " scale=2\n"
      "view close\ndestroy\nshutdown\n",
      AAX_REAL_PLUGIN_PATH, std::string("--snapshots ") + folder);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const char* const expectedLines[] = {
      "step 5 view open: ok result 0, view 800 x 512\n",
      "step 7 view size: ok result 0, view 1600 x 1024\n",
      "steps: 18 passed, 0 failed, 0 skipped\n",
  };
  // The view doubles from 800 x 512 to 1600 x 1024 at scale 2. The script goes back to scale 1
  // before it uses the controls.
  for (const char* line : expectedLines) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  std::ifstream png(snapshot, std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof(signature));
  // A PNG file begins with eight signature bytes, of which the second to fourth are these letters.
  // If the file is missing, the array keeps its zeros and the comparison fails.
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  aaxhosttest::RunCommand(std::string("rm -rf ") + folder);
}

}  // namespace
