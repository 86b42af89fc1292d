/*
 * Turns the indented text of a view tree into nested nodes and looks nodes up by path. Parse takes
 * the text line by line: the indent gives the depth, ParseLine fills one node with the help of
 * ReadQuoted, and the node is then moved under the last node one level up. The result goes into
 * mRoots at the very end, so after a failure Root and Find give null.
 */
#include "ViewDescription.h"

#include <cstdlib>
#include <sstream>

namespace aaxhost {

namespace {

/** Reads a quoted text at text[at] (the opening quote) into out; the index after the closing
 *  quote, or npos when it is not closed. */
size_t ReadQuoted(const std::string& text, size_t at, std::string& out) {
  out.clear();
  for (size_t i = at + 1; i < text.size(); i++) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::string::npos;
    // Only n has a meaning of its own after a backslash; any other character stands for itself,
    // which covers \" and \\.
    out += (text[i] == 'n') ? '\n' : text[i];
  }
  return std::string::npos;
}

bool ParseLine(const std::string& line, size_t indent, ViewDescription::Node& node) {
  size_t at = line.find(' ', indent);
  if ((at == std::string::npos) || (at == indent)) return false;
  node.className = line.substr(indent, at - indent);
  if ((at + 1 >= line.size()) || (line[at + 1] != '"')) return false;
  at = ReadQuoted(line, at + 1, node.name);
  while (at != std::string::npos && at < line.size()) {
    if (line[at] != ' ') return false;
    const size_t equals = line.find('=', at + 1);
    if (equals == std::string::npos) return false;
    const std::string key = line.substr(at + 1, equals - at - 1);
    std::string value;
    if ((equals + 1 < line.size()) && (line[equals + 1] == '"')) {
      at = ReadQuoted(line, equals + 1, value);
    } else {
      const size_t end = line.find(' ', equals + 1);
      value = line.substr(equals + 1, end == std::string::npos ? std::string::npos : end - equals - 1);
      at = end == std::string::npos ? line.size() : end;
    }
    node.fields[key] = value;
  }
  // ReadQuoted leaves npos here when a name or a text value was not closed, and that makes the
  // whole line invalid.
  return at != std::string::npos;
}

}  // namespace

std::string ViewDescription::Node::Field(const std::string& key) const {
  const auto found = fields.find(key);
  return (found == fields.end()) ? std::string() : found->second;
}

bool ViewDescription::Parse(const std::string& text) {
  mRoots.clear();
  std::vector<Node> roots;
  std::vector<Node*> open;  // the last node of each depth so far
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const size_t indent = line.find_first_not_of(' ');
    if ((indent == std::string::npos) || (indent % 2 != 0)) return false;
    const size_t depth = indent / 2;
    Node node;
    if (!ParseLine(line, indent, node)) return false;
    if (depth == 0) {
      if (!roots.empty()) return false;  // one root only
      roots.push_back(std::move(node));
      open.assign(1, &roots.back());
      continue;
    }
    if (depth > open.size()) return false;  // deeper than a child of the last node
    // Cutting the list before the push matters: adding a sibling may move the children vector, and
    // the pointers into it are the ones dropped here. After depths 0, 1, 2, a line at depth 1
    // leaves just the root open.
    open.resize(depth);
    open.back()->children.push_back(std::move(node));
    open.push_back(&open.back()->children.back());
  }
  if (roots.empty()) return false;
  mRoots = std::move(roots);
  return true;
}

const ViewDescription::Node* ViewDescription::Find(const std::string& path) const {
  const Node* node = Root();
  std::istringstream steps(path);
  std::string step;
  while (node != nullptr && std::getline(steps, step, '/')) {
    if (step.empty()) continue;
    const size_t hash = step.rfind('#');
    const std::string key = (hash == std::string::npos) ? step : step.substr(0, hash);
    long wanted = (hash == std::string::npos) ? 0 : std::strtol(step.c_str() + hash + 1, nullptr, 10);
    const Node* found = nullptr;
    for (const Node& child : node->children) {
      if ((child.name != key) && (child.className != key)) continue;
      // Compares before counting down, so the index starts at 0: for Row#1 the first match lowers
      // wanted from 1 to 0 and the second is taken.
      if (wanted-- == 0) {
        found = &child;
        break;
      }
    }
    node = found;
  }
  return node;
}

}  // namespace aaxhost
