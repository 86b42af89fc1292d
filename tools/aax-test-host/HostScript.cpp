#include "HostScript.h"

#include <set>
#include <sstream>

namespace aaxhost {

namespace {

// Verbs that are plain flags when written alone (no '=').
const std::set<std::string> kFlags = {"throw", "ifeffect"};

const std::set<std::string> kVerbs = {"startup", "register", "create",  "select",  "samplerate", "audiosuite", "transport",
                                      "init",    "set",      "update",  "wait",    "notify",     "coefficients",
                                      "render",  "chunk",    "view",    "pump",    "uninit",     "destroy",
                                      "events",  "section",  "signal",  "shutdown"};

}  // namespace

const char kDefaultHostScript[] =
    "startup\n"
    "register expect=any\n"
    "create a ifeffect\n"
    "init stereo stereo ifeffect\n"
    "view open ifeffect\n"
    "pump 100 ifeffect\n"
    "chunk save thread=host ifeffect\n"
    "chunk restore thread=host ifeffect\n"
    "view close ifeffect\n"
    "destroy ifeffect\n"
    "shutdown\n";

std::string ScriptStep::Option(const std::string& option, const std::string& fallback) const {
  const auto found = options.find(option);
  return (found == options.end()) ? fallback : found->second;
}

bool ParseHostScript(const std::string& text, std::vector<ScriptStep>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.resize(comment);
    std::istringstream words(line);
    std::string word;
    ScriptStep step{number, std::string(), std::string(), {}, {}};
    while (words >> word) {
      if (step.verb.empty()) {
        step.verb = word;
        continue;
      }
      const size_t equals = word.find('=');
      if (equals != std::string::npos) {
        const std::string name = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        // property= may repeat: the values gather, separated by commas.
        auto& slot = step.options[name];
        slot = slot.empty() ? value : slot + "," + value;
      } else if (kFlags.count(word) != 0) {
        step.options[word];
      } else {
        step.arguments.push_back(word);
      }
    }
    if (step.verb.empty()) continue;
    if (kVerbs.count(step.verb) == 0) {
      error = "line " + std::to_string(number) + ": unknown step \"" + step.verb + "\"";
      return false;
    }
    std::ostringstream joined;
    std::istringstream again(line);
    std::string part;
    bool first = true;
    while (again >> part) {
      joined << (first ? "" : " ") << part;
      first = false;
    }
    step.text = joined.str();
    out.push_back(std::move(step));
  }
  return true;
}

}  // namespace aaxhost
