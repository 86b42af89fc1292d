/*
 * Turns the test host's printed output into steps that can be looked up by section. Read makes one
 * pass and carries two pieces of context from line to line: the current section name, which is
 * stamped on each step it stores, and the last stored step, which receives the indented lines that
 * follow. A step line is cut into number, text, state, detail and times, and its text then goes
 * through the host's own script reader to get the words. The lookups afterwards work on the stored
 * steps and titles, so Read has to come first.
 */
#include "HostTranscript.h"

#include <cstdlib>
#include <sstream>

#include "HostScript.h"

namespace demosummary {

namespace {

constexpr char kStepStart[] = "step ";
constexpr char kSubLineStart[] = "  | ";
constexpr char kCountLineStart[] = "steps: ";
constexpr char kTimesStart[] = " (t=";
constexpr char kTimesSeparator[] = "..";
constexpr char kSectionVerb[] = "section";
const char* const kStates[] = {"ok", "FAILED", "skipped"};

// A text shorter than the prefix compares unequal, so short and empty lines give false without a
// length check.
bool StartsWith(const std::string& text, const char* start) { return text.compare(0, std::char_traits<char>::length(start), start) == 0; }

/** "value ZGL_X 0.55 at 12.5 on main", "touch ZGL_X at 12.5 on host"; false for other lines. */
bool ParseEvent(const std::string& line, HostEvent& out) {
  std::istringstream words(line);
  std::string at, on;
  if (!(words >> out.kind >> out.id)) return false;
  if (out.kind == "value") {
    if (!(words >> out.value)) return false;
  } else if ((out.kind != "touch") && (out.kind != "release")) {
    return false;
  }
  if (!(words >> at >> out.time >> on) || (at != "at") || (on != "on")) return false;
  // The thread is the whole remainder of the line, so a name with blanks in it stays in one piece.
  std::getline(words >> std::ws, out.thread);
  return true;
}

/** "N TEXT: STATE DETAIL (t=A..B)" after "step "; false when the line is not of that form. */
bool ParseStep(const std::string& rest, HostStep& out) {
  // The end pointer tells a missing number from a real 0, and the blank after the digits must be
  // there for the body to start behind it.
  char* end = nullptr;
  out.number = static_cast<int>(std::strtol(rest.c_str(), &end, 10));
  if ((end == rest.c_str()) || (*end != ' ')) return false;
  const std::string body = end + 1;
  // The text ends at the first ": STATE" that is followed by the end or a blank.
  size_t cut = std::string::npos;
  // Each state is searched for separately and the smallest position wins, so a ": FAILED" inside
  // the detail cannot displace an earlier ": ok". A marker running on into a longer word, such as
  // ": okay", is passed over and the search continues behind it.
  for (const char* state : kStates) {
    const std::string marker = std::string(": ") + state;
    for (size_t at = body.find(marker); at != std::string::npos; at = body.find(marker, at + 1)) {
      const size_t after = at + marker.size();
      if ((after == body.size()) || (body[after] == ' ')) {
        if (at < cut) {
          cut = at;
          out.state = state;
        }
        break;
      }
    }
  }
  if (cut == std::string::npos) return false;
  out.text = body.substr(0, cut);
  // The 2 skips the colon and blank before the state. For "events: ok 2 lines (t=1.5..1.7)" the
  // cut is 6, so the detail starts at 10 as " 2 lines (t=1.5..1.7)" and ends up as "2 lines", with
  // times 1.5 and 1.7.
  std::string detail = body.substr(cut + 2 + out.state.size());
  // Searching from the back leaves an earlier " (t=" within the detail alone. The npos test must
  // stay first: it keeps back() from being called on an empty detail.
  const size_t times = detail.rfind(kTimesStart);
  if ((times != std::string::npos) && (detail.back() == ')')) {
    const std::string span = detail.substr(times + std::char_traits<char>::length(kTimesStart));
    const size_t dots = span.find(kTimesSeparator);
    if (dots != std::string::npos) {
      // atof stops at the first character that cannot continue the number, so the second dot of
      // the separator ends the call time and the closing bracket ends the end time.
      out.callTime = std::atof(span.c_str());
      out.endTime = std::atof(span.c_str() + dots + 2);
      detail.erase(times);
    }
  }
  if (!detail.empty() && (detail[0] == ' ')) detail.erase(0, 1);
  out.detail = detail;
  // The text is the script's line as written: read by the host's own reader, quotes and all.
  std::vector<aaxhost::ScriptStep> parsed;
  std::string error;
  if (!aaxhost::ParseHostScript(out.text, parsed, error) || (parsed.size() != 1)) return false;
  out.words.push_back(parsed[0].verb);
  out.words.insert(out.words.end(), parsed[0].arguments.begin(), parsed[0].arguments.end());
  out.options = parsed[0].options;
  return true;
}

}  // namespace

const std::string& HostStep::Verb() const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::string kNone;
  return words.empty() ? kNone : words[0];
}

std::string HostStep::Argument(size_t i) const { return (i + 1 < words.size()) ? words[i + 1] : std::string(); }

std::string HostStep::Option(const std::string& name) const {
  const auto found = options.find(name);
  return (found == options.end()) ? std::string() : found->second;
}

void HostTranscript::Read(const std::vector<std::string>& lines) {
  std::string section;
  for (const std::string& line : lines) {
    if (StartsWith(line, kStepStart)) {
      HostStep step;
      if (!ParseStep(line.substr(std::char_traits<char>::length(kStepStart)), step)) continue;
      if (step.Verb() == kSectionVerb) {
        // The heading is stored as a step too and belongs to the section it opens. A name that
        // occurs twice keeps the later title, and its steps are found together.
        section = step.Argument(0);
        // The title is the text after the name, as written (a word of it with '=' would read as an
        // option).
        const size_t verbEnd = step.text.find(' ');
        // For "section connect Open the page" the blanks are at 7 and 15 and the title is "Open
        // the page". Without the npos test, verbEnd + 1 would wrap to 0 and the search would
        // restart at the front of the text.
        const size_t nameEnd = (verbEnd == std::string::npos) ? verbEnd : step.text.find(' ', verbEnd + 1);
        mTitles[section] = (nameEnd == std::string::npos) ? std::string() : step.text.substr(nameEnd + 1);
      }
      step.section = section;
      mSteps.push_back(step);
    } else if (StartsWith(line, kSubLineStart) && !mSteps.empty()) {
      const std::string text = line.substr(std::char_traits<char>::length(kSubLineStart));
      mSteps.back().lines.push_back(text);
      HostEvent event;
      if ((mSteps.back().Verb() == "events") && ParseEvent(text, event)) mSteps.back().events.push_back(event);
    } else if (StartsWith(line, kCountLineStart)) {
      mFinished = true;
    }
  }
}

std::vector<const HostStep*> HostTranscript::StepsOf(const std::string& section) const {
  // The pointers refer into mSteps, so they hold only while the transcript lives and no further
  // Read adds steps.
  std::vector<const HostStep*> steps;
  for (const HostStep& step : mSteps)
    if ((step.section == section) && (step.Verb() != kSectionVerb)) steps.push_back(&step);
  return steps;
}

bool HostTranscript::HasSection(const std::string& section) const { return mTitles.count(section) != 0; }

std::string HostTranscript::SectionTitle(const std::string& section) const {
  const auto found = mTitles.find(section);
  return (found == mTitles.end()) ? std::string() : found->second;
}

}  // namespace demosummary
