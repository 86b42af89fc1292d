// ImagePaneView: a rounded panel that shows one image, scaled to fit inside the panel less its
// margins and centred, keeping its proportions. The margins are proportions of the panel's size
// (x of the width, y of the height) taken off each side. A click on the panel calls onClick when
// it is set; the image itself takes no clicks.
//
//   ImagePaneView logo;
//   logo.setImage(juce::ImageFileFormat::loadFrom(data, size));
//   logo.setMargins({0.2f, 0.0f});
//
// Message thread only.
#ifndef GUI_VIEWS_IMAGEPANEVIEW_H
#define GUI_VIEWS_IMAGEPANEVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"

class ImagePaneView : public juce::Component, public DescribedView {
 public:
  /** Empty unless set. */
  std::function<void()> onClick;

  ImagePaneView();

  void setImage(const juce::Image& image);
  /** Proportions of the width (x) and height (y), default (0, 0); lays the image out again. */
  void setMargins(juce::Point<float> margins);

  void paint(juce::Graphics&) override;
  void resized() override;
  void mouseUp(const juce::MouseEvent&) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  juce::ImageComponent imageComponent;
  juce::Point<float> margins;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImagePaneView)
};

#endif
