// IconButton: a round button that draws one of four vector icons (play, stop, pause, close) in its
// icon colour on a disc of its circle colour; the disc brightens while the button is held down.
// Every icon button carries the component name "TransportButton".
//
// The disc fills the button's bounds unless a hit margin is set: then the bounds are the area that
// takes clicks and the disc is drawn inside them, that margin in from every side, so that a small
// icon can still be hit with a finger or a quick mouse.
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
  /** Pixels on every side between the drawn disc and the edge of the area that takes clicks
   *  (0, the default: the disc fills the bounds). Repaints. */
  void setHitMargin(int pixels);
  int getHitMargin() const { return hitMargin; }
  /** Where the disc is drawn, in the button's coordinates. */
  juce::Rectangle<int> getDiscBounds() const;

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
  int hitMargin = 0;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

#endif
