#include "gui/views/ListScrollBar.h"

namespace {
/** The framework's own rule: a bar shorter than this plus the least thumb has no thumb. */
constexpr int kShortestWithThumb = 32;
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
  const juce::Rectangle<float> track = getLocalBounds().toFloat();
  const float radius = track.getWidth() * 0.5f;
  g.setColour(findColour(juce::ScrollBar::trackColourId));
  g.fillRoundedRectangle(track, radius);
  const juce::Rectangle<int> thumb = getThumbBounds();
  if (thumb.isEmpty()) return;
  g.setColour(findColour(juce::ScrollBar::thumbColourId));
  g.fillRoundedRectangle(thumb.toFloat(), radius);
}

void ListScrollBar::describeFacts(ViewFacts& facts) const {
  facts.rectangle("thumb", getThumbBounds());
  facts.colour("thumbColour", findColour(juce::ScrollBar::thumbColourId));
  facts.colour("trackColour", findColour(juce::ScrollBar::trackColourId));
}
