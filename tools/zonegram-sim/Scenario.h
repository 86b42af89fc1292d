// zonegramsim::Scenario: everything a simulated system starts from: its identity, where it listens,
// the control point values, meter geometry and automation database entries it serves, the meter
// streams it sends, and its scripted actions.
//
// Plain values, filled by ScenarioReader from a scenario file and by the command line, then handed
// to the Simulator, which copies what it needs. Built and read on one thread.
#ifndef ZONEGRAMSIM_SCENARIO_H
#define ZONEGRAMSIM_SCENARIO_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/MeterGeometry.h"
#include "iogateway/AbstractMessageIOGateway.h"
#include "message/Message.h"
#include "util/CoreNetworkUtilityFunctions.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zonegramsim {

/** The two TCP sessions a client keeps with a system. */
enum SimChannel : zorbel::uint32 {
  kControlPointChannel = 0,  // port 38002 + 100 x processor index
  kAutomationChannel,        // port 38001 + 100 x processor index
  kNumSimChannels,
  kAllChannels = kNumSimChannels  // an action's target: both
};

/** Standard ports, each plus 100 x processor index (discovery: orvacommon::kDiscoveryPort). */
constexpr zorbel::uint16 kControlPointBasePort = 38002;
constexpr zorbel::uint16 kAutomationBasePort = 38001;
constexpr zorbel::uint16 kPingBasePort = 37000;
/** A port setting that means "the standard port of the processor index". */
constexpr zorbel::int32 kStandardPort = -1;

/** One module of the system: one discovery reply each. */
struct ScenarioModule {
  zorbel::int32 serialNumber = 0;
  zorbel::String moduleName;  // "mlname"
  /** More fields for the reply (what code ignored); null for none. */
  zorbel::MessageRef extraFields;
};

/** One served control point and its value at start. */
struct ScenarioValue {
  orvacommon::ControlPointAddress address;
  orvacommon::ControlPointValue value;
};

/** One automation database entry; the path is relative to the cue project ("default/maps/1"). */
struct ScenarioEntry {
  zorbel::String path;
  zorbel::MessageRef data;
};

/** The ordered index of an entry: its children's names in order ("I1", "I2"). */
struct ScenarioIndex {
  zorbel::String path;
  zorbel::Queue<zorbel::String> keys;
};

/** One scripted action. */
struct ScenarioAction {
  enum Kind : zorbel::uint32 {
    kSetValue = 0,   // address, value: stored and sent to its subscribers
    kRename,         // text: the new system name
    kDropSessions,   // channel: closes the sessions open now
    kRefuseSessions, // channel, enabled: stops (true) or resumes (false) accepting connections
    kAnswerPings,    // channel, enabled: UDP pings (kAllChannels) and TCP '!Pc9' answers
    kAnswerDiscovery,// enabled: discovery and lookup answers
    kSilent,         // enabled: sends nothing at all while true
    kEvent,          // text: an event for the sessions whose patterns match
    kSetEntry,       // path, data: an automation entry stored and published
    kRemoveEntry,    // path: entries matching the path pattern removed and published
    kStop,           // the simulator ends
    kMeters,         // enabled: sends the meter streams (true) or stops them (false)
    kLookups,        // enabled, wrongTag: lookup-by-name answers (module discovery unaffected)
    kMovePositions,  // firstChannel, channels: each row's position (MatrixRow Position n) one step on
    kNumKinds
  };

  Kind kind = kStop;
  /** When: microseconds after the start; or (when triggerCount is above 0) delayMicros after the
   *  triggerCount-th connection of triggerChannel; or (when signalCount is above 0) delayMicros
   *  after the signalCount-th signal (Simulator::RaiseSignal, SIGUSR1 to the program), which lets
   *  whoever drives a client cue the system's next change at a moment of its choosing. */
  zorbel::uint64 atMicros = 0;
  zorbel::uint32 triggerCount = 0;
  zorbel::uint32 triggerChannel = kControlPointChannel;
  zorbel::uint32 signalCount = 0;
  zorbel::uint64 delayMicros = 0;
  /** Runs again every repeatMicros after each run (0: once), repeatCount runs in all (0: without
   *  end), so that a scenario keeps a system busy for as long as a soak or a burst lasts. */
  zorbel::uint64 repeatMicros = 0;
  zorbel::uint32 repeatCount = 0;

  zorbel::uint32 channel = kAllChannels;
  bool enabled = true;
  orvacommon::ControlPointAddress address;
  orvacommon::ControlPointValue value;
  zorbel::String text;  // name, event or path
  /** kLookups: answers echo a tag other than the query's (so that no client takes them). */
  bool wrongTag = false;
  zorbel::MessageRef data;
  /** kMovePositions: the rows moved, from firstChannel (zero-based) on. Run k puts row n at
   *  x = -1000 + ((k + 37 n) mod 2000), y = yOffset + n, so that a reader of the log tells each
   *  value of a row apart from every other one of the last 2000 runs. */
  zorbel::uint32 firstChannel = 0;
  zorbel::uint32 numChannels = 1;
  float yOffset = 0.0f;
};

/** The name of an action kind in scenario files and log lines ("setValue", "rename", ...). */
const char* GetScenarioActionName(ScenarioAction::Kind kind);
/** The kind of that name; false for an unknown name. */
bool ParseScenarioActionName(const char* name, ScenarioAction::Kind& retKind);

/** How one meter stream (a group of the meter geometry) is sent. */
struct ScenarioMeterStream {
  zorbel::uint8 group = 0;
  /** 'Z' packets (the data as one zlib stream) instead of 'G' packets. */
  bool compressed = false;
  /** Milliseconds between packets, also the packets' period field; 0: the meters' period. */
  zorbel::uint16 periodMillis = 0;
  /** The packets' configID. */
  zorbel::uint8 configID = 0;
};

/** The system's meters: the geometry it serves as (System Meter Geometry) and the streams it sends
 *  the values of the geometry's blocks in. */
struct ScenarioMeters {
  /** Whether the scenario has meters at all (without, (System Meter Geometry) has its default). */
  bool enabled = false;
  orvacommon::MeterGeometry geometry;
  /** Milliseconds between the packets of a stream without a period of its own. */
  zorbel::uint16 periodMillis = 50;
  /** Groups of the geometry not named here are sent plain, with the meters' period, configID 0. */
  zorbel::Queue<ScenarioMeterStream> streams;
};

struct Scenario {
  zorbel::String systemName = "Zonegram Simulator";
  zorbel::uint32 processorIndex = 0;
  zorbel::Queue<ScenarioModule> modules;  // none: one module, serial number 1, named after the system
  /** A write ('qnt4') is reported to its writer too when it subscribed to the address, as to every
   *  other subscriber: a system that tells every subscriber of every change. */
  bool reportWritesBack = false;

  /** Listen on every address (only inside a private network namespace) instead of loopback. */
  bool bindAny = false;
  /** Answer discovery and lookup on the discovery group (only inside a private namespace). */
  bool discovery = false;
  /** Interface names for discovery and the meter streams, among those the library chooses for
   *  multicast; empty: all of those. */
  zorbel::Queue<zorbel::String> interfaces;
  /** kStandardPort, 0 (any free port) or the port. */
  zorbel::int32 controlPointPort = kStandardPort;
  zorbel::int32 automationPort = kStandardPort;
  zorbel::int32 pingPort = kStandardPort;
  zorbel::uint16 discoveryPort = orvacommon::kDiscoveryPort;
  /** Bytes of answers a TCP session may hold unsent; a client that leaves more unread loses its
   *  session. */
  zorbel::uint32 maxOutgoingBytes = zorbel::AbstractMessageIOGateway::kDefaultMaxOutgoingBytes;

  /** The simulated system clock (nanoseconds) at start, and how often its sample
   *  (System LowLevel TimeBase) goes to its subscribers (0: only on request). */
  zorbel::int64 clockStartNanos = 1000000000000ll;
  zorbel::uint64 clockPushMicros = 1000000;

  /** The automation database: paths of results begin with the root, then the project node. */
  zorbel::String databaseRoot = "/zonegram/db";
  zorbel::String projectNode = "kqproj";

  ScenarioMeters meters;

  zorbel::Queue<ScenarioValue> values;
  zorbel::Queue<ScenarioEntry> entries;
  zorbel::Queue<ScenarioIndex> indexes;
  zorbel::Queue<ScenarioAction> actions;
};

}  // namespace zonegramsim

#endif
