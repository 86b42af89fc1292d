// The view-tree description's text form: the widget facts of the framework's components, escaping
// of texts, the order of children, and path look-ups.
#include <gtest/gtest.h>

#include "GuiTest.h"
#include "gui/views/DescribedView.h"
#include "gui/views/ViewTreeDescription.h"

namespace {

// The description prints the C++ type name, namespace included, so renaming or moving this type
// changes the first expected line.
struct Panel : juce::Component, DescribedView {
  void describeFacts(ViewFacts& facts) const override {
    // The caption holds a quote, a backslash and a line feed, the characters the text form has to
    // escape. The text shows them escaped, while fact() at the end of the test returns them as
    // given here.
    facts.text("caption", "say \"hi\"\\\n");
    facts.number("gain", -0.4);
    facts.colour("tint", juce::Colour(0x80102030));
  }
};

class ViewTreeDescriptionTest : public guitest::GuiTest {};

TEST_F(ViewTreeDescriptionTest, TextFormOfATree) {
  Panel panel;
  panel.setBounds(0, 0, 300, 200);
  juce::TextButton button("Connect");
  button.setBounds(10, 10, 80, 30);
  button.setToggleState(true, juce::dontSendNotification);
  button.setEnabled(false);
  juce::Label label("status", "n/a");
  label.setBounds(10, 50, 100, 20);
  label.setVisible(false);
  juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
  slider.setRange(-10, 10, 0.001);
  slider.setValue(2.5);
  slider.setBounds(10, 80, 200, 30);
  juce::ComboBox combo("channel");
  combo.addItem("1: Vocal", 2);
  combo.setSelectedId(2, juce::dontSendNotification);
  combo.setBounds(10, 120, 200, 30);
  juce::TextEditor editor;
  editor.setText("fe80::1", false);
  // addChildComponent does not make a child visible, hence visible=0 in the expected lines. The
  // order in this list is the order of the lines.
  for (juce::Component* c : std::initializer_list<juce::Component*>{&button, &label, &slider, &combo})
    panel.addChildComponent(c);
  combo.addChildComponent(editor);  // a grandchild, for the indentation

  const juce::String text = ViewTreeDescription::describeAsText(panel);
  const juce::StringArray lines = juce::StringArray::fromLines(text.trimEnd());
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0],
            "(anonymous namespace)::Panel \"\" bounds=0,0,300,200 visible=0 enabled=1 "
            "caption=\"say \\\"hi\\\"\\\\\\n\" gain=-0.4 tint=80102030");
  EXPECT_EQ(lines[1], "  juce::TextButton \"Connect\" bounds=10,10,80,30 visible=0 enabled=0 text=\"Connect\" toggle=1");
  EXPECT_EQ(lines[2], "  juce::Label \"status\" bounds=10,50,100,20 visible=0 enabled=1 text=\"n/a\"");
  EXPECT_EQ(lines[3], "  juce::Slider \"\" bounds=10,80,200,30 visible=0 enabled=1 value=2.5 min=-10 max=10");
  // Only the start of the line is compared, which leaves room for more facts after it. The
  // editor's line is likewise searched for in the whole text, because a JUCE combo box has an
  // inner label of its own that also takes a line.
  EXPECT_TRUE(lines[4].startsWith("  juce::ComboBox \"channel\" bounds=10,120,200,30 visible=0 enabled=1 "
                                  "text=\"1: Vocal\" selectedId=2"))
      << lines[4];
  EXPECT_TRUE(text.contains("\n    juce::TextEditor \"\" bounds=0,0,0,0 visible=0 enabled=1 text=\"fe80::1\"\n"))
      << text;

  const auto tree = ViewTreeDescription::describe(panel);
  ASSERT_NE(tree.find("status"), nullptr);
  EXPECT_EQ(tree.find("status")->fact("text"), "n/a");
  // The slider has no name, so it is found by its type; the label above is found by its name. A
  // slash steps down to a grandchild.
  EXPECT_EQ(tree.find("juce::Slider")->fact("value"), "2.5");
  EXPECT_NE(tree.find("channel/juce::TextEditor"), nullptr);
  // Indexes count from 0, so #1 asks for a second label, and the panel itself has just one.
  EXPECT_EQ(tree.find("juce::Label#1"), nullptr);
  EXPECT_EQ(tree.find("nothing"), nullptr);
  EXPECT_EQ(tree.fact("caption"), "say \"hi\"\\\n");
}

}  // namespace
