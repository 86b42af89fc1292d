// zonegramsim::ScenarioReader: reads a scenario file (JSON) into a Scenario.
//
// The file's form is in the README beside this program. Every key is checked: an unknown key, a
// value of the wrong kind or an unknown action fails the whole file with a sentence that names the
// place ("actions[2].do: unknown action \"jump\""). Keys the file does not name keep the values the
// Scenario held before, so the command line can set defaults first and override afterwards.
//
// Reads on the calling thread; keeps nothing between calls.
#ifndef ZONEGRAMSIM_SCENARIOREADER_H
#define ZONEGRAMSIM_SCENARIOREADER_H

#include "Scenario.h"

namespace zonegramsim {

class ScenarioReader {
 public:
  /** Reads the file at path (relative to the working folder, or absolute). */
  static zorbel::status_t ReadFile(const zorbel::String& path, Scenario& scenario, zorbel::String& retError);
  /** Reads JSON text. */
  static zorbel::status_t ReadText(const zorbel::String& json, Scenario& scenario, zorbel::String& retError);
};

}  // namespace zonegramsim

#endif
