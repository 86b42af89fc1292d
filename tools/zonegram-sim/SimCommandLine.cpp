/*
 * Fills a SimOptions in two passes over the arguments: the first reads scenario files into
 * out.scenario, the second applies the other options to the same object, so their assignments win.
 * Parse stops at the first failure with a sentence in retError, and out may then be partly filled.
 * Numbers go through ParsePort, which bounds them to the port range. No socket is opened here, and
 * --help merely sets a flag, so a bad option after it is still reported.
 */
#include "SimCommandLine.h"

#include <cstdlib>
#include <cstring>

#include "ScenarioReader.h"

namespace zonegramsim {

using zorbel::status_t;
using zorbel::String;

namespace {

// Defaults, base ports and exit codes are spelled out here as plain text, so a change to the
// constants or to SimExitCode has to be repeated here by hand.
const char kHelpText[] =
    "zonegram-sim: a simulated Zonegram system, the other side of the plug-in's network protocols.\n"
    "\n"
    "Usage: zonegram-sim [options]\n"
    "\n"
    "  --scenario FILE        read the system's state and scripted actions from a JSON file (the\n"
    "                         README beside the program describes it); read first, the other\n"
    "                         options override it\n"
    "  --name TEXT            the system name (default \"Zonegram Simulator\")\n"
    "  --index N              the processor index: ports are 38002, 38001 and 37000 plus 100 x N\n"
    "  --bind loopback|any    listen on loopback only (default) or on every address\n"
    "  --discovery            answer discovery and lookup by name on ff12::bead:cede:deed:feed, port 36000\n"
    "  --cp-port N            control point session port (0: any free port)\n"
    "  --automation-port N    automation session port (0: any free port)\n"
    "  --ping-port N          UDP ping port (0: any free port)\n"
    "  --log FILE             where the Message log goes: a file, '-' for the standard output (default)\n"
    "                         or 'none'\n"
    "  --log-clock start|monotonic\n"
    "                         the log's first word: seconds since the start (default) or of the\n"
    "                         machine's monotonic clock (CLOCK_MONOTONIC, which other programs'\n"
    "                         steady clocks read, so that their times and the log's compare)\n"
    "  --verbose              also the networking library's informational lines (on standard error)\n"
    "  --help                 this text\n"
    "\n"
    "Meters: a scenario's \"meters\" section gives a meter geometry, served as the value of\n"
    "(System Meter Geometry) (its archive Message). When the geometry's target has an address and a\n"
    "port, the values held for its blocks go out as meter packets ('G' plain, 'Z' compressed), one per\n"
    "stream and role each period, to the stream's group (target + stream number, ff12 scope) on port\n"
    "20000 + ((target port + stream number) mod 45536), on every interface chosen for multicast.\n"
    "\n"
    "Network safety: --discovery, meter streams and --bind any are refused unless the program runs\n"
    "inside a private network namespace (no default route, no link but loopback and veth), for example\n"
    "  sudo unshare -n sh -c 'ip link set lo up; ip -6 route add local ff00::/8 dev lo table local;\n"
    "                         zonegram-sim --discovery'\n"
    "On loopback it needs no namespace.\n"
    "\n"
    "The log has one line per Message received or sent and per event:\n"
    "  <seconds> recv|send cp#<session>|auto#<session>|ping <peer>|disc <peer> '<what>' <fields>\n"
    "  <seconds> send meter#<stream> role <role> 'G'|'Z' seq=<n> clock=<ns> bytes=<n> data=<hex>\n"
    "            (only when a packet's data differ from the last of its stream and role)\n"
    "  <seconds> open|close|listen|action|info|warn <text>\n"
    "\n"
    "Exit codes: 0 stopped, 1 bad option or scenario, 2 a socket could not be opened,\n"
    "3 refused outside a private network namespace. SIGINT and SIGTERM stop it; SIGUSR1 counts as\n"
    "a signal for the scenario's actions that wait for one (\"afterSignal\").\n";

// Takes the text only when strtol consumed it to the end: "38002" passes, while "", "80x", "-1"
// and "65536" fail. Zero passes, since the port options use it for any free port. On failure out
// keeps its former value.
bool ParsePort(const char* text, zorbel::int32& out) {
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if ((end == text) || (*end != '\0') || (v < 0) || (v > 65535)) return false;
  out = zorbel::int32(v);
  return true;
}

}  // namespace

const char* SimCommandLine::GetHelpText() { return kHelpText; }

status_t SimCommandLine::Parse(int argc, const char* const* argv, SimOptions& out, String& retError) {
  // The scenario first, so that the options below override it.
  for (int i = 1; i < argc; i++) {
    // A --scenario that stands last has no value and is passed over here; the second pass reports
    // it. Several scenario files are read one after the other into the same object.
    if ((strcmp(argv[i], "--scenario") == 0) && (i + 1 < argc)) {
      ZRETURN_ON_ERROR(ScenarioReader::ReadFile(argv[i + 1], out.scenario, retError));
      i++;
    }
  }
  for (int i = 1; i < argc; i++) {
    const char* option = argv[i];
    const char* value = (i + 1 < argc) ? argv[i + 1] : nullptr;
    // Each option whose branch below reads value must be in this list. It is what keeps value from
    // being null there and what makes the loop step over the value at the end.
    const bool takesValue = (strcmp(option, "--scenario") == 0) || (strcmp(option, "--name") == 0) ||
                            (strcmp(option, "--index") == 0) || (strcmp(option, "--bind") == 0) ||
                            (strcmp(option, "--cp-port") == 0) || (strcmp(option, "--automation-port") == 0) ||
                            (strcmp(option, "--ping-port") == 0) || (strcmp(option, "--log") == 0) ||
                            (strcmp(option, "--log-clock") == 0);
    if (takesValue && (value == nullptr)) {
      retError = String(option) + " needs a value";
      return zorbel::kBadArgument;
    }
    zorbel::int32 number = 0;
    bool ok = true;
    if (strcmp(option, "--help") == 0) {
      out.showHelp = true;
    } else if (strcmp(option, "--verbose") == 0) {
      out.verbose = true;
    } else if (strcmp(option, "--discovery") == 0) {
      out.scenario.discovery = true;
    } else if (strcmp(option, "--scenario") == 0) {
      // read above
    } else if (strcmp(option, "--name") == 0) {
      out.scenario.systemName = value;
    } else if (strcmp(option, "--index") == 0) {
      // With 254 the highest port of the help text's formula is 38002 + 25400 = 63402, still
      // within 16 bits; the next hundreds would soon pass 65535. The index is stored even when the
      // check fails, but Parse then returns an error.
      ok = ParsePort(value, number) && (number <= 254);
      out.scenario.processorIndex = zorbel::uint32(number);
    } else if (strcmp(option, "--bind") == 0) {
      ok = (strcmp(value, "loopback") == 0) || (strcmp(value, "any") == 0);
      // Assigned for both words, so that "loopback" also takes back an "any" set by the scenario
      // file.
      out.scenario.bindAny = (strcmp(value, "any") == 0);
    } else if (strcmp(option, "--cp-port") == 0) {
      // ParsePort writes straight into the scenario, so an option that is absent leaves the file's
      // port setting as it was.
      ok = ParsePort(value, out.scenario.controlPointPort);
    } else if (strcmp(option, "--automation-port") == 0) {
      ok = ParsePort(value, out.scenario.automationPort);
    } else if (strcmp(option, "--ping-port") == 0) {
      ok = ParsePort(value, out.scenario.pingPort);
    } else if (strcmp(option, "--log") == 0) {
      out.logPath = value;
    } else if (strcmp(option, "--log-clock") == 0) {
      // Both words are checked before the flag is derived, since a misspelt word would otherwise
      // count as "start".
      ok = (strcmp(value, "start") == 0) || (strcmp(value, "monotonic") == 0);
      out.logMonotonicClock = (strcmp(value, "monotonic") == 0);
    } else {
      retError = String("unknown option ") + option;
      return zorbel::kBadArgument;
    }
    // ok turns false only in branches of options that take a value, so value is not null when it
    // is joined to the text.
    if (!ok) {
      retError = String("bad value for ") + option + ": " + value;
      return zorbel::kBadArgument;
    }
    if (takesValue) i++;
  }
  return zorbel::kOK;
}

}  // namespace zonegramsim
