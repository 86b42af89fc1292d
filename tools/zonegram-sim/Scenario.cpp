/*
 * Maps action kinds to their scenario file names and back through one table indexed by the kind's
 * value, so the table must keep the order of the Kind enum.
 */
#include "Scenario.h"

#include <cstring>

namespace zonegramsim {

namespace {

const char* const kActionNames[ScenarioAction::kNumKinds] = {
    "setValue", "rename", "dropSessions", "refuseSessions", "pings", "discovery",
    "silent",   "event",  "setEntry",     "removeEntry",    "stop",      "meters",
    "lookups",  "movePositions",
};

}  // namespace

const char* GetScenarioActionName(ScenarioAction::Kind kind) {
  return (kind < ScenarioAction::kNumKinds) ? kActionNames[kind] : "?";
}

// A case-sensitive search; retKind stays untouched when no name matches.
bool ParseScenarioActionName(const char* name, ScenarioAction::Kind& retKind) {
  for (zorbel::uint32 k = 0; k < ScenarioAction::kNumKinds; k++) {
    if (strcmp(name, kActionNames[k]) == 0) {
      retKind = static_cast<ScenarioAction::Kind>(k);
      return true;
    }
  }
  return false;
}

}  // namespace zonegramsim
