// CustomTextButton: a text button with its own colours and a rounded shape whose corners can be
// rounded one by one (buttons that sit edge to edge round only their outer corners). Its colours
// change only between up and down: the mouse passing over it changes nothing.
//
//   CustomTextButton left;
//   left.setRoundedCorners(true, false, false, true);  // top left and bottom left only
//   left.setText("Mix");
//
// Message thread only.
#ifndef GUI_VIEWS_CUSTOMTEXTBUTTON_H
#define GUI_VIEWS_CUSTOMTEXTBUTTON_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class CustomTextButton : public juce::TextButton, public DescribedView {
 public:
  struct Style {
    Style();

    juce::Justification justification{juce::Justification::centred};
    juce::Font font;  // stored only: the button draws with the editor font at height 17
    juce::Colour textColour;
    juce::Colour backgroundColour;
    juce::Colour backgroundColourDown;
    float cornerSize;  // stored only: the button rounds with the editor style's corner size
    struct Corners {
      bool topLeft = true;
      bool topRight = true;
      bool bottomRight = true;
      bool bottomLeft = true;
    } roundedCorners;
  };

  CustomTextButton() = default;

  /** Copies the whole style; no repaint. */
  void setStyle(const Style& style) { mStyle = style; }
  const Style& getStyle() const { return mStyle; }
  /** Which corners are rounded; repaints. */
  void setRoundedCorners(bool topLeft, bool topRight, bool bottomRight, bool bottomLeft);
  /** Sets the button text and repaints. */
  void setText(const juce::String& text);

  void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  Style mStyle;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomTextButton)
};

#endif
