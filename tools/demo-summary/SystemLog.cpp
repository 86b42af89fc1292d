/*
 * Turns the simulated system's log into lines of time, kind and rest, and searches them. Read
 * splits off only the first two words; the channel, the what code and the position are worked out
 * of the rest each time they are asked for. The searches walk the lines in file order and hand out
 * pointers into the stored vector, which a later Read can invalidate.
 */
#include "SystemLog.h"

#include <cstdlib>

namespace demosummary {

namespace {

constexpr char kTimeBasePosition[] = "pt=(";
constexpr char kPointValue[] = "value(p)=";

/** Two numbers separated by a comma at text; none when they are not there. */
std::optional<std::pair<double, double>> PairAt(const char* text) {
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  // The comma must follow the first number directly; text after the second number, such as a
  // closing bracket, is ignored.
  if ((end == text) || (*end != ',')) return std::nullopt;
  const char* second = end + 1;
  const double y = std::strtod(second, &end);
  if (end == second) return std::nullopt;
  return std::make_pair(x, y);
}

}  // namespace

std::string SystemLine::FirstWord() const { return rest.substr(0, rest.find(' ')); }

std::string SystemLine::What() const {
  if ((kind != "recv") && (kind != "send")) return std::string();
  const size_t open = rest.find('\'');
  // The code is taken as exactly four characters between quotes. In "cp#7 'qnt4'" the opening
  // quote is at 5 and the closing one must be at 10; the size test comes first so that index is
  // never out of range.
  if ((open == std::string::npos) || (open + 5 >= rest.size()) || (rest[open + 5] != '\'')) return std::string();
  return rest.substr(open + 1, 4);
}

std::optional<std::pair<double, double>> SystemLine::Position() const {
  const size_t timeBase = rest.find(kTimeBasePosition);
  const size_t point = rest.find(kPointValue);
  if ((timeBase == std::string::npos) && (point == std::string::npos)) return std::nullopt;
  // Whichever marker stands first in the line decides. Since one of them is known to be present
  // here, a missing point means the time base is there.
  if ((point == std::string::npos) || ((timeBase != std::string::npos) && (timeBase < point)))
    return PairAt(rest.c_str() + timeBase + std::char_traits<char>::length(kTimeBasePosition));
  return PairAt(rest.c_str() + point + std::char_traits<char>::length(kPointValue));
}

void SystemLog::Read(const std::vector<std::string>& lines) {
  for (const std::string& text : lines) {
    char* end = nullptr;
    SystemLine line;
    line.time = std::strtod(text.c_str(), &end);
    // Lines that don't begin with a number and a blank are skipped, so other output mixed into the
    // log does no harm.
    if ((end == text.c_str()) || (*end != ' ')) continue;
    const std::string after = end + 1;
    const size_t blank = after.find(' ');
    line.kind = after.substr(0, blank);
    line.rest = (blank == std::string::npos) ? std::string() : after.substr(blank + 1);
    mLines.push_back(line);
  }
}

std::vector<const SystemLine*> SystemLog::Find(const std::string& kind, double from, const std::string& text) const {
  std::vector<const SystemLine*> found;
  for (const SystemLine& line : mLines)
    if ((line.kind == kind) && (line.time >= from) && (text.empty() || (line.rest.find(text) != std::string::npos)))
      found.push_back(&line);
  return found;
}

const SystemLine* SystemLog::First(const std::string& kind, double from, const std::string& text) const {
  for (const SystemLine& line : mLines)
    if ((line.kind == kind) && (line.time >= from) && (text.empty() || (line.rest.find(text) != std::string::npos)))
      return &line;
  return nullptr;
}

const SystemLine* SystemLog::FirstOn(const std::string& kind, double from, const std::string& word) const {
  // The whole first word is compared because a substring search for "cp#7" would also match
  // "cp#70".
  for (const SystemLine& line : mLines)
    if ((line.kind == kind) && (line.time >= from) && (line.FirstWord() == word)) return &line;
  return nullptr;
}

}  // namespace demosummary
