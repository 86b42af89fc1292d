/*
 * Takes a snapshot of a component tree as plain nodes, writes it as indented text and finds nodes
 * or live components by path. describe walks the tree depth first and gathers the framework's
 * state, then facts for known JUCE widgets, then those a DescribedView adds. toText writes one
 * line per node in that same order. Both searches share walkPath and match by name or class name,
 * so a path that finds a node also finds its component while the tree is unchanged.
 */
#include "gui/views/ViewTreeDescription.h"

#include <cstring>
#include <typeinfo>

#if defined(__GNUC__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "gui/views/DescribedView.h"

namespace {

void addWidgetFacts(const juce::Component& c, ViewFacts& facts) {
  // The first matching type decides, so a component gets the facts of one widget kind at most;
  // other components get none here.
  if (auto* button = dynamic_cast<const juce::Button*>(&c)) {
    facts.text("text", button->getButtonText());
    facts.flag("toggle", button->getToggleState());
  } else if (auto* label = dynamic_cast<const juce::Label*>(&c)) {
    facts.text("text", label->getText());
  } else if (auto* editor = dynamic_cast<const juce::TextEditor*>(&c)) {
    facts.text("text", editor->getText());
  } else if (auto* combo = dynamic_cast<const juce::ComboBox*>(&c)) {
    facts.text("text", combo->getText());
    facts.number("selectedId", combo->getSelectedId());
  } else if (auto* slider = dynamic_cast<const juce::Slider*>(&c)) {
    facts.number("value", slider->getValue());
    facts.number("min", slider->getMinimum());
    facts.number("max", slider->getMaximum());
  }
}

juce::String quote(const juce::String& text) {
  // Backslashes must be doubled first. Otherwise the ones added before quotes and for line breaks
  // would be doubled too, and a"b would come out as a\\"b instead of a\"b.
  return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\"";
}

// Writes a node before its children, indented two spaces per level, so the nesting can be read
// back from the indentation.
void appendText(const ViewTreeDescription::Node& node, int depth, juce::String& out) {
  out << juce::String::repeatedString("  ", depth) << node.className << " " << quote(node.name) << " bounds="
      << node.bounds.getX() << "," << node.bounds.getY() << "," << node.bounds.getWidth() << ","
      << node.bounds.getHeight() << " visible=" << (node.visible ? "1" : "0")
      << " enabled=" << (node.enabled ? "1" : "0");
  for (const ViewFacts::Fact& f : node.facts.all()) out << " " << f.key << "=" << (f.quoted ? quote(f.value) : f.value);
  out << "\n";
  for (const auto& child : node.children) appendText(child, depth + 1, out);
}

}  // namespace

juce::String ViewTreeDescription::classNameOf(const juce::Component& component) {
  const char* raw = typeid(component).name();
#if defined(__GNUC__)
  int status = 0;
  // The demangler allocates its result with malloc and returns null on failure, in which case the
  // raw name is used. The juce::String holds its own copy, so the buffer can be freed right after,
  // and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  juce::String name = (status == 0 && demangled != nullptr) ? juce::String(demangled) : juce::String(raw);
  std::free(demangled);
#else
  juce::String name(raw);
#endif
  // Some compilers put the kind of type before the name, as in "class StaticLabel"; removing it
  // gives the same class names, and so the same paths, on those platforms.
  for (const char* prefix : {"class ", "struct "})
    if (name.startsWith(prefix)) name = name.substring(int(std::strlen(prefix)));
  return name;
}

ViewTreeDescription::Node ViewTreeDescription::describe(const juce::Component& root) {
  Node node;
  node.className = classNameOf(root);
  node.name = root.getName();
  node.bounds = root.getBounds();
  // This is the component's own flag, so a child of a hidden parent can still show visible=1.
  // isEnabled differs: it is false as soon as a parent is disabled.
  node.visible = root.isVisible();
  node.enabled = root.isEnabled();
  // Widget facts go in before the view's own, so for a key that both add, ViewFacts::get returns
  // the widget's value.
  addWidgetFacts(root, node.facts);
  if (auto* described = dynamic_cast<const DescribedView*>(&root)) described->describeFacts(node.facts);
  for (int i = 0; i < root.getNumChildComponents(); i++) node.children.push_back(describe(*root.getChildComponent(i)));
  return node;
}

juce::String ViewTreeDescription::toText(const Node& root) {
  juce::String out;
  appendText(root, 0, out);
  return out;
}

namespace {

/** Walks path down from root: each step picks, among the children of the node reached so far, the
 *  i-th (from "#i", default 0) whose name or class name is the step's key. Null when a step finds
 *  none. One walk for description nodes and for components alike. */
template <typename T, typename Children, typename Matches>
T* walkPath(T* root, const juce::String& path, Children children, Matches matches) {
  T* node = root;
  for (const juce::String& step : juce::StringArray::fromTokens(path, "/", "")) {
    // Leading, doubled and trailing slashes give empty steps, which are skipped; an empty path
    // therefore returns the root itself.
    if (step.isEmpty()) continue;
    // Splitting at the last # lets a name contain one, provided the index is written out: "A#B#0"
    // looks for "A#B", while "A#B" looks for "A" with index 0.
    const int hash = step.lastIndexOfChar('#');
    const juce::String key = hash >= 0 ? step.substring(0, hash) : step;
    int wanted = hash >= 0 ? step.substring(hash + 1).getIntValue() : 0;
    T* found = nullptr;
    for (T* child : children(*node)) {
      if (!matches(*child, key)) continue;
      // Counts down over matching children only. For "Row#2" the first two matches lower wanted
      // from 2 to 0 and the third is taken; a negative index finds nothing.
      if (wanted-- == 0) {
        found = child;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    node = found;
  }
  return node;
}

}  // namespace

const ViewTreeDescription::Node* ViewTreeDescription::Node::find(const juce::String& path) const {
  return walkPath(
      this, path,
      [](const Node& n) {
        std::vector<const Node*> out;
        // Takes addresses inside the tree, not of copies, so the node that find returns is valid
        // only as long as the tree lives and its child lists stay unchanged.
        for (const Node& child : n.children) out.push_back(&child);
        return out;
      },
      [](const Node& n, const juce::String& key) { return n.name == key || n.className == key; });
}

juce::Component* ViewTreeDescription::findComponent(juce::Component& root, const juce::String& path) {
  // Names and classes are compared on the live components, so a path can stop matching once a
  // component is renamed or its siblings are reordered.
  return walkPath(
      &root, path, [](juce::Component& c) { return c.getChildren(); },
      [](const juce::Component& c, const juce::String& key) { return c.getName() == key || classNameOf(c) == key; });
}
