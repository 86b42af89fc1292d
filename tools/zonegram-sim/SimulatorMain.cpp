// zonegram-sim: runs one simulated Zonegram system until SIGINT, SIGTERM or a stop action; SIGUSR1
// is a signal for the scenario's actions that wait for one.
#include <csignal>
#include <cstdio>

#include "NetworkSafetyCheck.h"
#include "SimCommandLine.h"
#include "Simulator.h"
#include "syslog/SysLog.h"
#include "system/SetupSystem.h"

using namespace zonegramsim;

namespace {

Simulator* gSimulator = nullptr;  // the one the signal handler stops

void StopOnSignal(int) {
  if (gSimulator) gSimulator->RequestStop();
}

void CountSignal(int) {
  if (gSimulator) gSimulator->RaiseSignal();
}

}  // namespace

int main(int argc, char** argv) {
  zorbel::CompleteSetupSystem setup;
  SimOptions options;
  zorbel::String error;
  if (SimCommandLine::Parse(argc, argv, options, error).IsError()) {
    fprintf(stderr, "zonegram-sim: %s (see zonegram-sim --help)\n", error.GetChars());
    return kExitUsage;
  }
  if (options.showHelp) {
    fputs(SimCommandLine::GetHelpText(), stdout);
    return kExitOK;
  }
  (void)zorbel::SetConsoleLogLevel(options.verbose ? zorbel::ZORBEL_LOG_INFO : zorbel::ZORBEL_LOG_WARNING);

  FILE* logFile = stdout;
  if (options.logPath == "none") {
    logFile = nullptr;
  } else if (options.logPath != "-") {
    logFile = fopen(options.logPath.GetChars(), "w");
    if (logFile == nullptr) {
      fprintf(stderr, "zonegram-sim: cannot write the log file %s\n", options.logPath.GetChars());
      return kExitUsage;
    }
  }

  int code = kExitOK;
  {
    Simulator sim(options.scenario);
    sim.GetLog().SetFile(logFile);
    if (options.logMonotonicClock) sim.GetLog().SetClock(SimLog::Clock::kMonotonic);
    // The handlers come before the set-up, whose log lines tell a driver that the system is up:
    // a signal sent as soon as it reads them is already counted (or stops the loop before it runs).
    gSimulator = &sim;
    struct sigaction action = {};
    action.sa_handler = StopOnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction count = {};
    count.sa_handler = CountSignal;
    sigaction(SIGUSR1, &count, nullptr);
    const zorbel::status_t r = sim.Setup(error);
    if (r.IsError()) {
      fprintf(stderr, "zonegram-sim: %s\n", error.GetChars());
      code = (r == kNotInPrivateNamespace) ? kExitUnsafeNetwork : kExitSetupFailed;
    } else if (sim.Run().IsError()) {
      code = kExitSetupFailed;
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGUSR1, SIG_IGN);
    gSimulator = nullptr;
  }
  if (logFile && (logFile != stdout)) fclose(logFile);
  return code;
}
