// demo-summary: the demonstration's summary from the test host's transcript and the simulated
// system's log (DemoSummary), with where the results are.
//
//   demo-summary --host HOST.LOG --system SYSTEM.LOG [--results DIR] [--host-status N]
//
// Prints one line per step with its result and figures, the measured figures, and the files in
// DIR (the logs, the plug-in's log file under DIR/home, the snapshots). Exit status: 0 when every
// step passed (and the test host ended with status 0), 1 otherwise, 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoSummary.h"

namespace {

constexpr char kUsage[] = "usage: demo-summary --host HOST.LOG --system SYSTEM.LOG [--results DIR] [--host-status N]\n";

bool ReadLines(const std::string& path, std::vector<std::string>& out) {
  std::ifstream in(path);
  // Only a failure to open counts as an error; an empty file gives true and no lines.
  if (!in) return false;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return true;
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f ms", seconds * 1000.0);
  return text;
}

/** The plug-in's log files below the folder, relative to it. */
std::vector<std::string> LogFilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  // The calls that take an error code report through it instead of throwing, so a missing folder
  // simply yields an empty list, and an error while walking ends the loop with what was found so
  // far.
  if (!std::filesystem::is_directory(folder, error)) return found;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && (it != std::filesystem::recursive_directory_iterator()); it.increment(error))
    if (it->is_regular_file(error) && (it->path().extension() == ".log"))
      found.push_back(std::filesystem::relative(it->path(), folder.parent_path(), error).string());
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  std::string hostPath, systemPath, results;
  int hostStatus = 0;
  for (int i = 1; i < argc; i++) {
    // Each option consumes the next argument as its value. An unknown option, or a known one at
    // the end with no value, falls through to the usage text and status 2.
    const std::string arg = argv[i];
    const bool hasValue = (i + 1 < argc);
    if ((arg == "--host") && hasValue) {
      hostPath = argv[++i];
    } else if ((arg == "--system") && hasValue) {
      systemPath = argv[++i];
    } else if ((arg == "--results") && hasValue) {
      results = argv[++i];
    } else if ((arg == "--host-status") && hasValue) {
      hostStatus = std::atoi(argv[++i]);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::vector<std::string> hostLines, systemLines;
  // The empty-path tests come first, so an option left out ends here without an attempt to open a
  // file.
  if (hostPath.empty() || systemPath.empty() || !ReadLines(hostPath, hostLines) || !ReadLines(systemPath, systemLines)) {
    std::fprintf(stderr, "demo-summary: cannot read %s or %s\n%s", hostPath.c_str(), systemPath.c_str(), kUsage);
    return 2;
  }
  demosummary::HostTranscript host;
  host.Read(hostLines);
  demosummary::SystemLog system;
  system.Read(systemLines);
  // The summary keeps references to both logs, so they must be filled before this line and outlive
  // it.
  const demosummary::DemoSummary summary(host, system);

  std::printf("The demonstration: the plug-in in the test host against the simulated system\n\n");
  int passed = 0;
  int number = 0;
  for (const demosummary::SummaryRow& row : summary.Rows()) {
    passed += row.passed ? 1 : 0;
    std::printf("%3d  %-6s %s: %s\n", ++number, row.passed ? "ok" : "FAILED", row.title.c_str(), row.text.c_str());
  }
  // Passing rows alone are not enough: a host that stopped before its count line, or ended with a
  // nonzero status, still makes the run fail.
  const bool allPassed = summary.Passed() && host.Finished() && (hostStatus == 0);
  std::printf("\n");
  if (allPassed) {
    std::printf("All %d steps passed.\n", number);
  } else {
    // The count can read as complete, say 13 of 13, and the run still have failed, so the reason
    // is appended; a nonzero status takes precedence over an unfinished script. The temporary
    // string behind c_str() lives until the printf call is done.
    std::printf("%d of %d steps passed%s.\n", passed, number,
                hostStatus != 0 ? (", the test host ended with status " + std::to_string(hostStatus)).c_str()
                                : (!host.Finished() ? ", the test host did not finish its script" : ""));
  }

  // Figures that were not measured are left out: an empty list of latencies has no text, and the
  // two single durations start at -1.0, so a negative value means nothing was recorded while 0
  // would still be printed.
  const demosummary::Measurements& figures = summary.Figures();
  std::printf("\nMeasured:\n");
  if (!figures.hostToSystem.Empty())
    std::printf("  host change to bytes at the system:     %s\n", figures.hostToSystem.Text("writes").c_str());
  if (!figures.systemToHost.Empty())
    std::printf("  system change to host parameter:        %s\n", figures.systemToHost.Text("changes").c_str());
  if (figures.discoveryToListed >= 0.0)
    std::printf("  discovery to listed row:                %s (one query interval: 500 ms)\n",
                Milliseconds(figures.discoveryToListed).c_str());
  if (figures.restoreToReconnected >= 0.0)
    std::printf("  chunk restore to reconnected:           %s\n", Milliseconds(figures.restoreToReconnected).c_str());

  // The three file names below are fixed text printed whenever a folder is given; only the
  // plug-in's logs are looked up on disk, and the snapshot names come from the summary.
  if (!results.empty()) {
    std::printf("\nResults in %s:\n", results.c_str());
    std::printf("  summary.txt   this summary\n");
    std::printf("  host.log      the test host's steps with their times\n");
    std::printf("  system.log    every Message the simulated system received and sent\n");
    for (const std::string& log : LogFilesBelow(std::filesystem::path(results) / "home"))
      std::printf("  %s   the plug-in's log file\n", log.c_str());
    std::string snapshots;
    // The separator goes in front of every name but the first, so no comma is left at the end.
    for (const std::string& file : summary.SnapshotFiles()) snapshots += (snapshots.empty() ? "" : ", ") + file;
    if (!snapshots.empty()) std::printf("  snapshots/    %s\n", snapshots.c_str());
  }
  // The exit status uses the same verdict as the printed text, so a calling script and a reader
  // get the same answer.
  return allPassed ? 0 : 1;
}
