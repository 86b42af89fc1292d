// ViewTreeDescription: a structural description of a component and all its children, one node per
// component, for tests to compare and for diagnostics to print; no pixels. A node holds:
//   class     the component's C++ class, namespaces included ("juce::TextButton", "PannerView",
//             "PannerView::BullsEye")
//   name      the component name (often empty)
//   bounds    x, y, width, height relative to the parent (the root: its own bounds)
//   visible   the component's own visible flag (not whether its parents are)
//   enabled   its own enabled flag
//   facts     keys and values, first those read from framework widgets, then the view's own:
//               juce::Button     text="..." toggle=0|1
//               juce::Label      text="..."
//               juce::TextEditor text="..."
//               juce::ComboBox   text="..." selectedId=N
//               juce::Slider     value=V min=A max=B
//             and whatever a DescribedView adds (ViewFacts lists the value forms).
//   children  in the component's child order (back to front)
//
// The text form has one line per node, children indented two blanks deeper than their parent:
//
//   PannerView "" bounds=8,8,378,378 visible=1 enabled=1 rimColour=FF5984D6 position=0,0
//     PannerView::BullsEye "" bounds=174,174,30,30 visible=1 enabled=1
//
// The fields always appear in this order; texts are in double quotes with \" \\ and \n escaped,
// other values contain no blanks. Message thread only.
#ifndef GUI_VIEWS_VIEWTREEDESCRIPTION_H
#define GUI_VIEWS_VIEWTREEDESCRIPTION_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "gui/views/ViewFacts.h"

class ViewTreeDescription {
 public:
  struct Node {
    juce::String className;
    juce::String name;
    juce::Rectangle<int> bounds;
    bool visible = false;
    bool enabled = false;
    ViewFacts facts;
    std::vector<Node> children;

    /** The node at path below this one, or null. A path is a list of steps separated by "/"; a
     *  step names a child by component name or class name, with "#i" choosing the i-th (from 0)
     *  of the children that match: "panner/PannerView::BullsEye", "IconButton#1". */
    const Node* find(const juce::String& path) const;
    /** The value of a fact (without quotes); empty when there is none. */
    juce::String fact(const juce::String& key) const { return facts.get(key); }
  };

  static Node describe(const juce::Component& root);
  /** The component at path below root (the path form of Node::find), or null. */
  static juce::Component* findComponent(juce::Component& root, const juce::String& path);
  static juce::String toText(const Node& root);
  static juce::String describeAsText(const juce::Component& root) { return toText(describe(root)); }

  /** The class name as a description writes it. */
  static juce::String classNameOf(const juce::Component& component);
};

#endif
