// zonegramsim::SimCommandLine: the program's options and its --help text.
//
// The scenario file (--scenario) is read first, wherever it stands; every other option then
// overrides what the file said. Parsed on the main thread at start.
#ifndef ZONEGRAMSIM_SIMCOMMANDLINE_H
#define ZONEGRAMSIM_SIMCOMMANDLINE_H

#include "Scenario.h"

namespace zonegramsim {

/** Exit codes of the program. */
enum SimExitCode : int {
  kExitOK = 0,
  kExitUsage = 1,          // bad option or scenario file
  kExitSetupFailed = 2,    // a socket could not be opened, or the loop failed
  kExitUnsafeNetwork = 3,  // discovery or non-loopback listening asked for outside a private namespace
};

struct SimOptions {
  Scenario scenario;
  /** "-": the standard output; "none": no log; else a file name. */
  zorbel::String logPath = "-";
  /** The log's times from the machine's monotonic clock rather than from the start. */
  bool logMonotonicClock = false;
  bool verbose = false;
  bool showHelp = false;
};

class SimCommandLine {
 public:
  /** The --help text. */
  static const char* GetHelpText();

  /** kOK, or kBadArgument (or the scenario file's failure) with a sentence in retError. */
  static zorbel::status_t Parse(int argc, const char* const* argv, SimOptions& out, zorbel::String& retError);
};

}  // namespace zonegramsim

#endif
