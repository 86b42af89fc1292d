// demosummary::HostTranscript: the test host's output read back: its steps ("step N TEXT: STATE
// DETAIL (t=CALL..END)") with the lines printed under each ("  | ..."), grouped by the section
// steps that head them, and the events of the host's parameter record those lines carry.
//
//   HostTranscript host;
//   host.Read(lines);
//   for (const HostStep* s : host.StepsOf("connect")) ...
//
// Plain values; built and read on one thread.
#ifndef DEMOSUMMARY_HOSTTRANSCRIPT_H
#define DEMOSUMMARY_HOSTTRANSCRIPT_H

#include <map>
#include <string>
#include <vector>

namespace demosummary {

/** One event of the host record, from an events step ("value ZGL_X 0.55 at T on main"). */
struct HostEvent {
  std::string kind;  // "value", "touch" or "release"
  std::string id;
  double value = 0.0;
  double time = 0.0;  // seconds of the steady clock
  std::string thread;
};

struct HostStep {
  int number = 0;
  std::string text;
  /** The verb and the arguments of the text, as the host's script reader reads them (quotes
   *  dropped), options apart. */
  std::vector<std::string> words;
  /** name=value words of the text. */
  std::map<std::string, std::string> options;
  std::string state;  // "ok", "FAILED" or "skipped"
  std::string detail;
  /** When its plug-in call began and when it ended (seconds of the steady clock); 0 when the
   *  host printed no times. */
  double callTime = 0.0;
  double endTime = 0.0;
  /** The section it stands in ("" before the first). */
  std::string section;
  std::vector<std::string> lines;
  std::vector<HostEvent> events;

  const std::string& Verb() const;
  bool IsOk() const { return state == "ok"; }
  /** The i-th word after the verb; empty when there is none. */
  std::string Argument(size_t i) const;
  std::string Option(const std::string& name) const;
};

class HostTranscript {
 public:
  /** Reads the output's lines; lines of other kinds (the plug-in's console) are passed over. */
  void Read(const std::vector<std::string>& lines);

  const std::vector<HostStep>& Steps() const { return mSteps; }
  /** The steps of a section, heading excluded, in order. */
  std::vector<const HostStep*> StepsOf(const std::string& section) const;
  bool HasSection(const std::string& section) const;
  /** The title its heading gave the section ("section NAME TITLE ..."); empty when none. */
  std::string SectionTitle(const std::string& section) const;
  /** The host's own count line was read ("steps: N passed, ..."). */
  bool Finished() const { return mFinished; }

 private:
  std::vector<HostStep> mSteps;
  std::map<std::string, std::string> mTitles;
  bool mFinished = false;
};

}  // namespace demosummary

#endif
