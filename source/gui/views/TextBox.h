// TextBox: one line of text entry on a rounded panel: a prompt, the editor over the same area and
// a round close icon at the right end. Return submits the text (and takes the keyboard focus away,
// so the caret stops blinking in a box the user is done with); the close icon empties the box,
// submits the empty text and then cancels. The owner sets onSubmit and onCancel.
//
//   TextBox box("Please enter an address:");
//   box.onSubmit = [](const juce::String& text) { ... };   // Return, and the close icon with ""
//   box.onCancel = [&box] { box.setVisible(false); };       // the close icon, after onSubmit
//
// The prompt lies above the editor and takes the mouse clicks over it, so the editor gets the
// keyboard focus only from its owner (grabKeyboardFocus on getEditor()). While the prompt shows,
// the editor takes only the part of the area that the prompt's text leaves free, so a long text
// scrolls inside it (as text editors do) instead of running under the prompt. The typed text is
// drawn in the prompt's font on the prompt's baseline, a few pixels in from the field's sides, and
// a side that the text runs past fades out. The close icon takes clicks in a square of at least 24
// pixels around its drawing, so that the small icon of a low box is easy to hit. Message thread
// only.
#ifndef GUI_VIEWS_TEXTBOX_H
#define GUI_VIEWS_TEXTBOX_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "gui/views/IconButton.h"
#include "gui/views/StaticLabel.h"

class TextBox : public juce::Component, public DescribedView {
 public:
  struct Style {
    juce::Justification promptJustification{juce::Justification::left};
    juce::Justification textJustification{juce::Justification::right};
    /** Hide the prompt while the editor holds text. */
    bool hidePromptWhenFilled = false;
  };

  /** Called with the editor's text on Return, and with an empty text by the close icon. */
  std::function<void(const juce::String& text)> onSubmit;
  /** Called by the close icon, after onSubmit. */
  std::function<void()> onCancel;

  explicit TextBox(const juce::String& promptText);

  /** Stores the style and applies both justifications at once. */
  void setStyle(const Style& style);
  const Style& getStyle() const { return style; }

  juce::TextEditor& getEditor() { return editor; }
  const juce::TextEditor& getEditor() const { return editor; }

  void paint(juce::Graphics&) override;
  /** Fades a side of the field where the text runs past it. */
  void paintOverChildren(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  void updatePromptVisibility();
  /** Of the area the prompt and the editor share: the editor's part (see the class comment). */
  juce::Rectangle<int> editorArea(juce::Rectangle<int> area) const;
  /** The editor's bounds in that part: one line high, with its baseline on the prompt's. */
  juce::Rectangle<int> editorBounds(juce::Rectangle<int> area) const;
  /** How far around the drawn close icon it still takes clicks: up to a square of 24 pixels,
   *  inside the box and clear of the editor. */
  int closeHitMargin(juce::Rectangle<int> disc) const;

  Style style;
  StaticLabel promptLabel;
  juce::TextEditor editor;
  IconButton closeButton;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextBox)
};

#endif
