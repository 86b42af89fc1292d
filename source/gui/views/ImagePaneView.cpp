/*
 * Shows an image on a rounded panel, with the panel painted here and the image drawn by a child
 * component. New margins and new sizes both go through resized(), which places that child.
 */
#include "gui/views/ImagePaneView.h"

#include "gui/views/EditorStyle.h"

ImagePaneView::ImagePaneView() {
  // With clicks let through, a press on the image reaches the panel, whose mouseUp() calls
  // onClick.
  imageComponent.setInterceptsMouseClicks(false, false);
  addAndMakeVisible(imageComponent);
}

void ImagePaneView::setImage(const juce::Image& image) { imageComponent.setImage(image); }

void ImagePaneView::setMargins(juce::Point<float> newMargins) {
  margins = newMargins;
  resized();
}

void ImagePaneView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.controlBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
}

void ImagePaneView::resized() {
  // Each margin comes off both sides: at a width of 210, 0.2 gives 42 and leaves 126 for the
  // image. Margins of half or more leave a size of 0.
  const int mx = proportionOfWidth(margins.x);
  const int my = proportionOfHeight(margins.y);
  imageComponent.setBounds(mx, my, juce::jmax(0, getWidth() - 2 * mx), juce::jmax(0, getHeight() - 2 * my));
}

void ImagePaneView::mouseUp(const juce::MouseEvent& e) {
  // A press that turned into a drag is no click.
  if (e.mouseWasClicked() && onClick) onClick();
}

void ImagePaneView::describeFacts(ViewFacts& facts) const {
  const juce::Image& image = imageComponent.getImage();
  facts.word("image", juce::String(image.getWidth()) + "x" + juce::String(image.getHeight()));
  facts.point("margins", margins);
}
