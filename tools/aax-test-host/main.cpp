// aax-test-host: loads a plug-in library and drives it the way the console does, from a script of
// host steps (HostScript.h) or the built-in demonstration.
//
//   aax-test-host [--script FILE] [--home DIR | --keep-home] [--snapshots DIR] [--no-transcript]
//                 [--times] [--signal-pid PID] LIBRARY
//
// --snapshots names the folder that the view snapshot steps write into (default: the current
// folder); the library's diagnostics service refuses files elsewhere.
// --times ends every step line in its times (steady clock); --signal-pid names the process that
// the script's signal steps send SIGUSR1 to (the simulated system, whose scripted changes wait
// for it).
//
// The library is loaded only inside a private network namespace (run the program under
// `unshare -n` or `ip netns exec`); HOME points at a temporary folder unless --home names one.
// Exit status: 0 when every step passed, 1 when one failed, 2 when the library was not loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostScript.h"
#include "ScriptRunner.h"
#include "TestHost.h"

namespace {

constexpr char kUsage[] =
    "usage: aax-test-host [--script FILE] [--home DIR | --keep-home] [--snapshots DIR] [--no-transcript] [--times] "
    "[--signal-pid PID] LIBRARY\n";

}  // namespace

int main(int argc, char** argv) {
  aaxhost::TestHostOptions options;
  std::string scriptFile;
  std::string library;
  bool transcripts = true;
  bool times = false;
  long signalPid = 0;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if ((arg == "--script") && (i + 1 < argc)) {
      scriptFile = argv[++i];
    } else if ((arg == "--home") && (i + 1 < argc)) {
      options.homeFolder = argv[++i];
    } else if ((arg == "--snapshots") && (i + 1 < argc)) {
      options.snapshotFolder = argv[++i];
    } else if (arg == "--keep-home") {
      options.keepHome = true;
    } else if (arg == "--no-transcript") {
      transcripts = false;
    } else if (arg == "--times") {
      times = true;
    } else if ((arg == "--signal-pid") && (i + 1 < argc)) {
      char* end = nullptr;
      signalPid = std::strtol(argv[++i], &end, 10);
      if ((*end != '\0') || (signalPid <= 0)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else if (!arg.empty() && (arg[0] != '-') && library.empty()) {
      library = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (library.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::string scriptText = aaxhost::kDefaultHostScript;
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile);
    if (!in) {
      std::fprintf(stderr, "aax-test-host: cannot read the script %s\n", scriptFile.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    scriptText = text.str();
  }
  std::vector<aaxhost::ScriptStep> steps;
  std::string error;
  if (!aaxhost::ParseHostScript(scriptText, steps, error)) {
    std::fprintf(stderr, "aax-test-host: %s\n", error.c_str());
    return 2;
  }

  aaxhost::TestHost host(options);
  if (!host.Load(library, error)) {
    std::fprintf(stderr, "aax-test-host: %s\n", error.c_str());
    return 2;
  }
  std::printf("loaded %s (HOME=%s)\n", library.c_str(), host.HomeFolder().c_str());
  for (const std::string& name : host.Library().ResolvedEntryPoints()) std::printf("  entry point %s\n", name.c_str());

  aaxhost::ScriptRunner runner(host, stdout, transcripts);
  runner.SetPrintTimes(times);
  runner.SetSignalTarget(static_cast<int>(signalPid));
  const bool passed = runner.Run(steps);
  std::printf("steps: %d passed, %d failed, %d skipped\n", runner.Passes(), runner.Failures(), runner.Skips());
  return passed ? 0 : 1;
}
