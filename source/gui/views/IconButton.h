// IconButton: a round button that draws one of four vector icons (play, stop, pause, close) in its
// icon colour on a disc of its circle colour; the disc brightens while the button is held down.
// Every icon button carries the component name "TransportButton".
//
//   IconButton play;
//   play.setIcon(IconButton::Icon::Play);
//   play.onClick = [this] { ... };
//
// Message thread only.
#ifndef GUI_VIEWS_ICONBUTTON_H
#define GUI_VIEWS_ICONBUTTON_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class IconButton : public juce::Button, public DescribedView {
 public:
  enum class Icon {
    Play = 0,   // a triangle pointing right
    Stop = 1,   // a bar and a triangle pointing left: back to the start
    Pause = 2,  // two bars
    Close = 3,  // a cross of two strokes
  };

  static const char* const componentName;

  IconButton();

  /** Sets the icon and repaints. */
  void setIcon(Icon newIcon);
  Icon getIcon() const { return icon; }
  void setCircleColour(juce::Colour colour) { circleColour = colour; }
  void setIconColour(juce::Colour colour) { iconColour = colour; }

  /** The icon's outline in its 20 x 20 design box, to be filled. */
  static juce::Path iconPath(Icon icon);
  /** The area of a w x h button that the icon is fitted into: inset by 0.3 w on every side. */
  static juce::Rectangle<float> iconArea(int w, int h);
  static const char* iconName(Icon icon);

  void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  Icon icon = Icon::Stop;
  juce::Colour circleColour;
  juce::Colour iconColour;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

#endif
