// StaticLabel: one line of text that the user cannot edit, drawn with the editor font at height 17
// in its colour and justification. Lighter than a juce::Label (no editor, no listeners).
// Message thread only.
#ifndef GUI_VIEWS_STATICLABEL_H
#define GUI_VIEWS_STATICLABEL_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class StaticLabel : public juce::Component, public DescribedView {
 public:
  struct Style {
    juce::Justification justification{juce::Justification::left};
    juce::Font font;  // stored only: the label draws with the editor font at height 17
    juce::Colour colour{juce::Colours::white};
  };

  /** The height every label draws its text at, whatever font its style names. */
  static constexpr float kTextHeight = 17.0f;

  StaticLabel() = default;

  /** Sets the text and repaints. */
  void setText(const juce::String& text);
  const juce::String& getText() const { return mText; }
  /** The width in pixels the text takes when drawn unsquashed (rounded up). */
  int getTextWidth() const;
  /** The y of the text's baseline in the label's coordinates: paint centres the line in the
   *  label's height. */
  float getBaseline() const;
  /** These two set the fields without repainting. */
  void setJustification(juce::Justification justification) { mStyle.justification = justification; }
  void setStyle(const Style& style) { mStyle = style; }
  const Style& getStyle() const { return mStyle; }

  void paint(juce::Graphics&) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  Style mStyle;
  juce::String mText;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StaticLabel)
};

#endif
