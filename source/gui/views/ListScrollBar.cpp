#include "gui/views/ListScrollBar.h"

namespace {
/** The framework's own rule: a bar shorter than this plus the least thumb has no thumb. */
constexpr int kShortestWithThumb = 32;
/** The bar's rightmost column, left to the list: in the list's right margin it is the list's
 *  anti-aliased outline, which a thumb drawn over it would replace with its own edge. */
constexpr float kListEdge = 1.0f;
}  // namespace

ListScrollBar::ListScrollBar() : juce::ScrollBar(true) {}

juce::Rectangle<int> ListScrollBar::getThumbBounds() const {
  // The framework keeps the thumb it drags to itself; this is its arithmetic for a bar without
  // arrow buttons (which the editor's look and feel never shows), so what is drawn is what the
  // mouse takes hold of.
  const int length = getHeight();
  const int leastThumb = getLookAndFeel().getMinimumScrollbarThumbSize(const_cast<ListScrollBar&>(*this));
  if (length < kShortestWithThumb + leastThumb) return {};
  const juce::Range<double> total = getRangeLimit();
  const juce::Range<double> shown = getCurrentRange();
  int size =
      juce::roundToInt(total.getLength() > 0.0 ? shown.getLength() * length / total.getLength() : double(length));
  if (size < leastThumb) size = juce::jmin(leastThumb, length - 1);
  size = juce::jmin(size, length);
  int start = 0;
  if (total.getLength() > shown.getLength())
    start = juce::roundToInt((shown.getStart() - total.getStart()) * (length - size) /
                             (total.getLength() - shown.getLength()));
  return {0, start, getWidth(), size};
}

void ListScrollBar::paint(juce::Graphics& g) {
  const juce::Rectangle<float> track = getLocalBounds().toFloat().withTrimmedRight(kListEdge);
  const float radius = track.getWidth() * 0.5f;
  // Square at the bottom, where the track runs into the strip below the rows: a rounded end
  // there would leave a notch of the list's colour on each side.
  juce::Path trackShape;
  trackShape.addRoundedRectangle(track.getX(), track.getY(), track.getWidth(), track.getHeight(), radius, radius,
                                 true, true, false, false);
  g.setColour(findColour(juce::ScrollBar::trackColourId));
  g.fillPath(trackShape);
  const juce::Rectangle<int> thumb = getThumbBounds();
  if (thumb.isEmpty()) return;
  g.setColour(findColour(juce::ScrollBar::thumbColourId));
  g.fillRoundedRectangle(thumb.toFloat().withTrimmedRight(kListEdge), radius);
}

void ListScrollBar::describeFacts(ViewFacts& facts) const {
  facts.rectangle("thumb", getThumbBounds());
  facts.colour("thumbColour", findColour(juce::ScrollBar::thumbColourId));
  facts.colour("trackColour", findColour(juce::ScrollBar::trackColourId));
}
