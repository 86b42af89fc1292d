// The zonegram-sim program itself: its options, and runs of the real binary.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "../SimTestSupport.h"
#include "NetworkSafetyCheck.h"
#include "SimCommandLine.h"

using namespace simtest;

namespace {

// The program, started with its standard output and error on pipes.
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& args) {
    int out[2], err[2];
    // Without pipes no child is started: mPid stays -1, and Wait and the destructor then have no
    // process to deal with.
    if ((pipe(out) != 0) || (pipe(err) != 0)) return;
    // Writes out buffered output first, so that the child does not inherit a copy of unwritten
    // text.
    fflush(nullptr);
    mPid = fork();
    // Only the child runs this block. It puts the write ends of the pipes in place of its standard
    // output and error, then becomes the program; the lines after the block belong to the parent.
    if (mPid == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char*> argv{const_cast<char*>(ZONEGRAM_SIM_PROGRAM)};
      // execv wants pointers to non-const char but does not change the text. The strings belong to
      // args, which outlives the call, and the list must end with a null pointer.
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(ZONEGRAM_SIM_PROGRAM, argv.data());
      // Reached only if execv fails. _exit leaves at once, without running the exit handlers of
      // the test program copied by fork; Wait then answers 127.
      _exit(127);
    }
    // The parent must give up its own write ends, or reading would not come to an end of file when
    // the program exits.
    close(out[1]);
    close(err[1]);
    mOut = out[0];
    mErr = err[0];
  }
  ~ChildProgram() {
    // True only if the child has not been collected yet, as Wait resets mPid. This keeps a test
    // that failed early from leaving a running program behind, and a process id already given back
    // from being signalled.
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      (void)Wait();
    }
    if (mOut >= 0) close(mOut);
    if (mErr >= 0) close(mErr);
  }

  /** Reads the standard output until a line holds the text (true) or the time is up. */
  bool ReadLineWith(const std::string& text, std::string& line, int timeoutMillis = 3000) {
    // Lines without the text are read and dropped, so calls must ask for lines in the order the
    // program prints them. The time-out applies to each wait for more output, not to the whole
    // search.
    while (true) {
      const size_t eol = mOutBuffer.find('\n');
      if (eol != std::string::npos) {
        line = mOutBuffer.substr(0, eol);
        // Removes the line with its end and keeps the rest, as one read may bring several lines or
        // half of one. What is left serves the next call or Wait.
        mOutBuffer.erase(0, eol + 1);
        if (line.find(text) != std::string::npos) return true;
        continue;
      }
      if (!ReadSome(mOut, mOutBuffer, timeoutMillis)) return false;
    }
  }

  /** Waits for the exit and answers the exit code (-1 for a signal or a time-out); the rest of both
   *  outputs goes to out and err. */
  int Wait(std::string* out = nullptr, std::string* err = nullptr) {
    // Starts with what ReadLineWith had read but not used, so that no output between the last
    // matched line and the exit is lost.
    std::string o = mOutBuffer, e;
    // The outputs are read before waitpid because a pipe holds a limited amount: a program blocked
    // on a full pipe would never exit. The loop ends at end of file or after three silent seconds.
    while (ReadSome(mOut, o, 3000)) {}
    while (ReadSome(mErr, e, 100)) {}
    if (out) *out = o;
    if (err) *err = e;
    int status = 0;
    if ((mPid <= 0) || (waitpid(mPid, &status, 0) != mPid)) return -1;
    // The process id is free for reuse once collected, so it is forgotten here. A second Wait
    // answers -1 and the destructor sends no signal.
    mPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void Signal(int sig) { kill(mPid, sig); }

 private:
  static bool ReadSome(int fd, std::string& into, int timeoutMillis) {
    pollfd p{fd, POLLIN, 0};
    // A pipe whose writers are all gone also counts as ready; the read below then returns 0. So
    // false stands for a time-out, an error or the end of the output, and callers treat them
    // alike.
    if (poll(&p, 1, timeoutMillis) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) return false;
    into.append(buf, size_t(n));
    return true;
  }

  pid_t mPid = -1;
  int mOut = -1, mErr = -1;
  std::string mOutBuffer;
};

// The port of a "listen <tag> [::1]:<port>" line.
zorbel::uint16 PortOf(const std::string& listenLine) {
  // Searches from the right because an IPv6 address has colons of its own: "[::1]:37300" gives
  // "37300".
  return zorbel::uint16(atoi(listenLine.substr(listenLine.rfind(':') + 1).c_str()));
}

}  // namespace

// A real file supplies some settings and the command line others. The name is set by both, to show
// which wins; the index and ping port come only from the file, the control point port only from
// the line.
TEST(ProgramTest, OptionsOverrideTheScenarioFileAndBadOnesAreRefused) {
  // A writable array, because mkstemp replaces the six X with the characters that make the name
  // unique.
  char path[] = "/tmp/zonegram-sim-scenario-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string json = R"({"system": {"name": "From File", "processorIndex": 1}, "network": {"pingPort": 40000}})";
  ASSERT_EQ(write(fd, json.data(), json.size()), ssize_t(json.size()));
  close(fd);

  SimOptions options;
  zorbel::String error;
  // --name stands before --scenario on purpose: if options were simply applied in order, the file
  // read later would overwrite the name.
  const char* argv[] = {"zonegram-sim", "--name", "From Line", "--scenario", path, "--cp-port", "0", "--log", "none"};
  ASSERT_EQ(SimCommandLine::Parse(9, argv, options, error), zorbel::kOK) << error.GetChars();
  EXPECT_STREQ(options.scenario.systemName.GetChars(), "From Line") << "the option wins wherever it stands";
  EXPECT_EQ(options.scenario.processorIndex, 1u);
  EXPECT_EQ(options.scenario.pingPort, 40000);
  EXPECT_EQ(options.scenario.controlPointPort, 0);
  EXPECT_STREQ(options.logPath.GetChars(), "none");
  unlink(path);

  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // 65536 is one more than a 16-bit port can hold. --index is the last argument, so there is
  // nothing left to take as its value.
  const Case cases[] = {
      {{"--cp-port", "65536"}, "bad value for --cp-port"},
      {{"--bind", "lan"}, "bad value for --bind"},
      {{"--index"}, "--index needs a value"},
      {{"--jump"}, "unknown option --jump"},
      {{"--scenario", "/nonexistent/scenario.json"}, "no such file"},
  };
  for (const Case& tc : cases) {
    std::vector<const char*> args{"zonegram-sim"};
    args.insert(args.end(), tc.args.begin(), tc.args.end());
    SimOptions o;
    zorbel::String e;
    EXPECT_NE(SimCommandLine::Parse(int(args.size()), args.data(), o, e), zorbel::kOK) << tc.error;
    EXPECT_NE(std::string(e.GetChars()).find(tc.error), std::string::npos) << e.GetChars();
  }
}

TEST(ProgramTest, HelpIsPrinted) {
  ChildProgram program({"--help"});
  std::string out;
  EXPECT_EQ(program.Wait(&out), kExitOK);
  EXPECT_NE(out.find("Usage: zonegram-sim"), std::string::npos);
  EXPECT_NE(out.find("private"), std::string::npos) << "the help names the network rule";
}

TEST(ProgramTest, RunsOnLoopbackLogsWhatItServesAndStopsOnSigterm) {
  // Port 0 lets the system choose free ports, so the test cannot clash with a running simulator;
  // the chosen ones are learned from the listen lines.
  ChildProgram program({"--cp-port", "0", "--automation-port", "0", "--ping-port", "0", "--name", "Probe"});
  std::string line;
  // Besides giving the port, this line shows that the program is ready, so the connect below
  // cannot come too early.
  ASSERT_TRUE(program.ReadLineWith("listen cp 127.0.0.1:", line));
  FramedMessageClient c;
  ASSERT_EQ(c.Connect(zorbel::kLocalhostIPv4Address, PortOf(line)), zorbel::kOK) << "IPv4 loopback is served too";
  ASSERT_EQ(c.Send(AddressesRequest(FourCC("qnt1"), {ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Level, 1)})),
            zorbel::kOK);
  EXPECT_NE(c.ReceiveWhat(FourCC("qnr1"), kReplyWait)(), nullptr);
  EXPECT_TRUE(program.ReadLineWith("send cp#", line));
  // The log prints the index as it was sent, zero-based: the request for index 1 reads "Input
  // Level 1".
  EXPECT_NE(line.find("'qnr1' a=[Input Level 1](1) v=["), std::string::npos) << line;

  // Left to its default action, SIGTERM would kill the program and Wait would answer -1. The OK
  // code and the final log line prove an orderly stop.
  program.Signal(SIGTERM);
  std::string out;
  EXPECT_EQ(program.Wait(&out), kExitOK);
  EXPECT_NE(out.find("info stopped"), std::string::npos);
}

// The simulator closes the sessions first, so the system keeps their TCP state on its ports for a
// while. An ordinary bind to such a port is refused as in use; the second simulator must get the
// same ports all the same.
TEST(ProgramTest, RestartsAtOnceOnItsPortsWhileItsOldSessionsClose) {
  Scenario s;
  s.clockPushMicros = 0;
  auto first = std::make_unique<RunningSimulator>(s);
  ASSERT_EQ(first->setupStatus, zorbel::kOK) << first->setupError.GetChars();
  // Takes over the ports the first simulator really got, which must be read before it is
  // destroyed.
  s.controlPointPort = first->Sim().GetControlPointPort();
  s.automationPort = first->Sim().GetAutomationPort();
  s.pingPort = 0;
  // Both clients live until the end of the test, so their ends of the old sessions are still open
  // when the second simulator starts.
  auto controlPoints = first->Connect(kControlPointChannel);
  auto automation = first->Connect(kAutomationChannel);
  // A connect can succeed before the simulator has accepted the session. Waiting for both log
  // lines makes sure there are sessions to close.
  ASSERT_TRUE(first->WaitForLog("open cp#") && first->WaitForLog("open auto#")) << first->AllLog();
  first.reset();  // it closes its end of both sessions; the clients have not closed theirs

  RunningSimulator again(s, false);
  ASSERT_EQ(again.setupStatus, zorbel::kOK) << again.setupError.GetChars();
  auto c = again.Connect(kControlPointChannel);
  ASSERT_EQ(c->Send(AddressesRequest(FourCC("qnt1"), {ControlPointAddress(orvacommon::CPK_Input, orvacommon::CPK_Level, 1)})),
            zorbel::kOK);
  EXPECT_NE(c->ReceiveWhat(FourCC("qnr1"), kReplyWait)(), nullptr);
}

TEST(ProgramTest, SignalsCueTheActionsWaitingForThemAndTheLogReadsTheMonotonicClock) {
  char path[] = "/tmp/zonegram-sim-signals-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The action for the second signal is listed first, so the order in the file cannot produce the
  // expected order by chance. An empty afterSignal means the first signal.
  const std::string json = R"({"actions": [
      {"afterSignal": {"count": 2}, "delay": 0.2, "do": "rename", "name": "Second"},
      {"afterSignal": {}, "do": "rename", "name": "First"}]})";
  ASSERT_EQ(write(fd, json.data(), json.size()), ssize_t(json.size()));
  close(fd);
  auto steadySeconds = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  // A log line begins with its time in seconds, and atof stops at the first character after the
  // number.
  auto timeOf = [](const std::string& line) { return atof(line.c_str()); };

  // Together with the time taken after the listen line, this encloses the logged time. The
  // comparison works across processes because both read the system's monotonic clock; 0.001 allows
  // for rounding in the log.
  const double before = steadySeconds();
  ChildProgram program({"--scenario", path, "--cp-port", "0", "--automation-port", "0", "--ping-port", "0",
                        "--log-clock", "monotonic"});
  std::string line;
  // Has to come before the first signal: until the program handles SIGUSR1, the default action
  // would end it.
  ASSERT_TRUE(program.ReadLineWith("listen cp", line));
  unlink(path);
  EXPECT_GE(timeOf(line), before - 0.001) << line;
  EXPECT_LE(timeOf(line), steadySeconds() + 0.001) << line;
  EXPECT_NE(line.find('.'), std::string::npos);

  program.Signal(SIGUSR1);
  ASSERT_TRUE(program.ReadLineWith("info signal 1", line));
  ASSERT_TRUE(program.ReadLineWith("action ", line));
  EXPECT_NE(line.find("rename \"First\""), std::string::npos) << "the first signal cues only its own action";
  // Sent only after the first signal has been logged. Pending signals of the same kind are merged,
  // so two in quick succession could be counted as one.
  program.Signal(SIGUSR1);
  ASSERT_TRUE(program.ReadLineWith("info signal 2", line));
  // The start is taken from the log and not from this process, so the time a line spends in the
  // pipe does not count.
  const double second = timeOf(line);
  ASSERT_TRUE(program.ReadLineWith("action ", line));
  EXPECT_NE(line.find("rename \"Second\""), std::string::npos) << line;
  // The action timer counts whole milliseconds.
  EXPECT_GE(timeOf(line) - second, 0.199) << "the delay counts from the signal";

  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(), kExitOK);
}

// The reason is expected on standard error, apart from the log on standard output, and the exit
// code tells a usage error from the other ends.
TEST(ProgramTest, BadScenarioFileExitsWithItsReason) {
  ChildProgram program({"--scenario", "/nonexistent/scenario.json"});
  std::string err;
  EXPECT_EQ(program.Wait(nullptr, &err), kExitUsage);
  EXPECT_NE(err.find("no such file: /nonexistent/scenario.json"), std::string::npos) << err;
}

TEST(ProgramTest, DiscoveryOutsideAPrivateNamespaceIsRefusedWithAClearMessage) {
  zorbel::String reason;
  // In a private namespace the options below are allowed, and the program would run on instead of
  // refusing. The test asks the same check as the program to find out.
  if (CheckPrivateNetworkNamespace(GetSystemHostNetworkFacts(), reason).IsOK())
    GTEST_SKIP() << "this test runs in a private network namespace already";
  // Each option alone must be enough for a refusal. --bind needs a value and gets "any";
  // --discovery takes none.
  for (const char* option : {"--discovery", "--bind"}) {
    std::vector<std::string> args{option};
    if (std::string(option) == "--bind") args.push_back("any");
    ChildProgram program(args);
    std::string out, err;
    EXPECT_EQ(program.Wait(&out, &err), kExitUnsafeNetwork) << option;
    EXPECT_NE(err.find("private network namespace"), std::string::npos) << err;
    EXPECT_EQ(out.find("listen"), std::string::npos) << "nothing was opened";
  }
}
