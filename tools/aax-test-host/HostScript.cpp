#include "HostScript.h"

#include <cctype>
#include <set>
#include <sstream>

namespace aaxhost {

namespace {

// Verbs that are plain flags when written alone (no '=').
const std::set<std::string> kFlags = {"throw", "ifeffect"};

const std::set<std::string> kVerbs = {"startup", "register", "create",  "select",  "samplerate", "audiosuite", "transport",
                                      "init",    "set",      "update",  "wait",    "notify",     "coefficients",
                                      "render",  "chunk",    "view",    "pump",    "uninit",     "destroy",
                                      "events",  "section",  "signal",  "memory",  "record",  "shutdown"};

/** The words of a line as the steps read them (quotes dropped) and as written; false for a quote
 *  left open. Blanks separate words; a '#' at the start of a word starts a comment (inside one, as
 *  in the view paths' "#i", it is text); double quotes keep blanks and '#' in a word, with \" and
 *  \\ for a quote and a backslash. */
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::vector<std::string>& written) {
  size_t i = 0;
  while (i < line.size()) {
    while ((i < line.size()) && std::isspace(static_cast<unsigned char>(line[i]))) i++;
    if ((i >= line.size()) || (line[i] == '#')) break;
    const size_t start = i;
    std::string word;
    bool quoted = false;
    for (; i < line.size(); i++) {
      const char c = line[i];
      if (quoted && (c == '\\') && (i + 1 < line.size()) && ((line[i + 1] == '"') || (line[i + 1] == '\\'))) {
        word += line[++i];
      } else if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
        break;
      } else {
        word += c;
      }
    }
    if (quoted) return false;
    words.push_back(word);
    written.push_back(line.substr(start, i - start));
  }
  return true;
}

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
    std::vector<std::string> words;
    std::vector<std::string> written;
    if (!SplitWords(line, words, written)) {
      error = "line " + std::to_string(number) + ": a quote is not closed";
      return false;
    }
    ScriptStep step{number, std::string(), std::string(), {}, {}};
    for (const std::string& word : words) {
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
    for (const std::string& word : written) step.text += (step.text.empty() ? "" : " ") + word;
    out.push_back(std::move(step));
  }
  return true;
}

}  // namespace aaxhost
