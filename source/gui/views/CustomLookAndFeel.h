// CustomLookAndFeel: the editor's look. It draws text buttons, combo boxes, linear sliders, labels
// and text editors its own way on top of the framework's version-4 look, and makes the embedded
// typeface the default sans-serif face, so that every font made from a height alone is drawn with
// it. Constructing one also makes it the framework's process-wide default look and feel.
//
// The root view owns one for the lifetime of the view tree; views that draw their own text take
// the same face from getCustomFont:
//
//   g.setFont(CustomLookAndFeel::getCustomFont(17.0f));
//
// Message thread only (the typeface itself is made once, thread-safely, and shared by every editor
// of the process).
#ifndef GUI_VIEWS_CUSTOMLOOKANDFEEL_H
#define GUI_VIEWS_CUSTOMLOOKANDFEEL_H

#include <juce_gui_basics/juce_gui_basics.h>

class CustomLookAndFeel : public juce::LookAndFeel_V4 {
 public:
  /** Slider property (any value) that makes a single-value linear slider draw its value track from
   *  the middle of the slider towards the thumb, with a dot when the value sits at the middle. */
  static const juce::Identifier centreSliderProperty;
  /** Slider property (any value) that makes a single-value linear slider draw its value track at
   *  the maximum end, as long as the thumb's distance from the minimum end: on a slider between two
   *  things whose shares add up to the whole (the crossfade's maps), each share is drawn in its own
   *  colour at its own end, the background's at the minimum end and the track's at the maximum. */
  static const juce::Identifier maximumEndSliderProperty;

  CustomLookAndFeel();

  /** The embedded typeface, made on first call (thread-safe) and released when the framework
   *  shuts down; every call returns a new counted reference to the same typeface. */
  static juce::Typeface::Ptr getCustomTypeface();
  /** A font of the embedded typeface with the given height in pixels. */
  static juce::Font getCustomFont(float height);

  void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
  juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
  void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
  void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

  void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
  void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

  void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                    int buttonW, int buttonH, juce::ComboBox&) override;

  juce::Font getLabelFont(juce::Label&) override;

  void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                        juce::Slider&) override;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomLookAndFeel)
};

#endif
