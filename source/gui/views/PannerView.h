// PannerView: the square position pad of the control pane. It draws a grid of lines and circles
// inside a coloured rim and carries a draggable marker, the bulls-eye, that stands for the selected
// channel's position. The user drags the bulls-eye (or presses anywhere on the pad and drags); the
// pad reports each new position normalised to -1..1 per axis, y pointing up, and the start and end
// of each drag. Positions set from outside move the bulls-eye and report nothing, so a position the
// system reports is never sent back.
//
//   panner.onPositionChanged = [this](juce::Point<float> p) { send(p.x * 1000, p.y * 1000); };
//   panner.onGestureChanged = [this](bool started) { started ? touch() : release(); };
//   panner.setPosition({0.5f, -0.25f});
//
// Every gesture start (true) is followed by exactly one end (false). Message thread only.
#ifndef GUI_VIEWS_PANNERVIEW_H
#define GUI_VIEWS_PANNERVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"

class PannerView : public juce::Component, public DescribedView {
 public:
  /** The marker. It reports where it was dragged (normalised) and its drag's start and end. */
  class BullsEye : public juce::Component {
   public:
    explicit BullsEye(PannerView& owner);

    std::function<void(juce::Point<float>)> onMoved;
    std::function<void(bool)> onGestureChanged;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

   private:
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;  // keeps the whole marker inside the pad
    PannerView* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BullsEye)
  };

  PannerView();

  /** The user moved the bulls-eye to this position, -1..1 per axis, y up. */
  std::function<void(juce::Point<float>)> onPositionChanged;
  /** The user's drag started (true) or ended (false). */
  std::function<void(bool)> onGestureChanged;
  /** A mouse button was released over the pad. */
  std::function<void()> onMouseUp;

  /** Stores p (-1..1 per axis, y up) and centres the bulls-eye on it; calls no callback. */
  void setPosition(juce::Point<float> p);
  juce::Point<float> getPosition() const { return position; }
  /** Stores the rim colour and repaints, when it differs from the stored one. */
  void setRimColour(juce::Colour colour);
  juce::Colour getRimColour() const { return rimColour; }
  void setBullsEyeVisible(bool visible);
  const BullsEye& getBullsEye() const { return bullsEye; }

  void mouseDown(const juce::MouseEvent&) override;
  void mouseDrag(const juce::MouseEvent&) override;
  void mouseUp(const juce::MouseEvent&) override;
  void paint(juce::Graphics&) override;
  void resized() override;

  void describeFacts(ViewFacts& facts) const override;

 private:
  void centreBullsEye();
  /** Repaints the pad around the bulls-eye, wide enough for its old place too. */
  void repaintAroundBullsEye();

  BullsEye bullsEye;
  juce::Point<float> position;
  juce::Colour rimColour{juce::Colours::transparentBlack};

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PannerView)
};

#endif
