// aaxhost::ViewDescription: the text form of a view-tree description, as the plug-in's diagnostics
// service gives it, read back into nodes: one line per component, children indented two blanks
// deeper than their parent,
//
//   RootView "" bounds=0,0,800,512 visible=1 enabled=1
//     DiscoveryView "" bounds=0,0,800,512 visible=1 enabled=1
//
// with the class, the name in double quotes and then key=value fields (texts in double quotes with
// \" \\ \n escaped). Find takes the diagnostics' path form: steps separated by "/" naming a child
// by name or class, "#i" choosing the i-th that matches. Plain values; any thread.
#ifndef AAXHOST_VIEWDESCRIPTION_H
#define AAXHOST_VIEWDESCRIPTION_H

#include <map>
#include <string>
#include <vector>

namespace aaxhost {

class ViewDescription {
 public:
  struct Node {
    std::string className;
    std::string name;
    /** bounds, visible, enabled and the facts, texts without their quotes and escapes. */
    std::map<std::string, std::string> fields;
    std::vector<Node> children;

    /** The field's value; empty when there is none. */
    std::string Field(const std::string& key) const;
  };

  /** Reads the text; false (and the description left empty) for a text that is not of this form. */
  bool Parse(const std::string& text);

  /** The root; null before a successful Parse. */
  const Node* Root() const { return mRoots.empty() ? nullptr : &mRoots.front(); }
  /** The node at path below the root (the root itself for an empty path); null when none. */
  const Node* Find(const std::string& path) const;

 private:
  std::vector<Node> mRoots;
};

}  // namespace aaxhost

#endif
