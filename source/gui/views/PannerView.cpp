/*
 * Shows a square pad with a draggable marker and turns the marker's place into a position from -1
 * to 1 on each axis, with up positive. Positions set from outside go through setPosition(), which
 * moves the marker without calling onPositionChanged. Mouse movement goes the other way: the
 * marker is dragged, its place is normalised and the result is passed to the pad's callbacks. A
 * drag does not itself write the stored position, which is what resized() places the marker from.
 */
#include "gui/views/PannerView.h"

#include <limits>

#include "gui/views/EditorStyle.h"

namespace {

constexpr int kBullsEyeSize = 30;
constexpr float kBullsEyeAlpha = 0.8f;
constexpr int kRepaintMargin = 100;
// A press on the pad puts the marker's centre this far left of and above the pointer.
constexpr float kPressOffsetX = 1.0f;
constexpr float kPressOffsetY = 3.0f;

constexpr float kRimWidth = 1.4f;
constexpr float kFrameInset = 4.0f;
constexpr float kFrameLineWidth = 1.4f;
constexpr float kGridInset = 10.0f;
constexpr int kGridSteps = 8;
constexpr float kCircleLineWidth = 0.9f;
constexpr float kGridLineWidth = 1.0f;

constexpr float kThinLineWidth = 1.0f;
constexpr float kCentreDotSize = 4.0f;

/** -1 at 0, +1 at range; 0 when there is no range to move in (a pad no larger than the marker). */
float normalise(int offset, int range) { return range > 0 ? 2.0f * float(offset) / float(range) - 1.0f : 0.0f; }

}  // namespace

//==============================================================================
PannerView::BullsEye::BullsEye(PannerView& ownerToUse) : owner(&ownerToUse) {
  // Asking for more than the marker's size on every side keeps the whole marker inside the pad.
  constexpr int all = std::numeric_limits<int>::max();
  constrainer.setMinimumOnscreenAmounts(all, all, all, all);
}

void PannerView::BullsEye::mouseDown(const juce::MouseEvent& e) {
  // Reported before the marker moves, so a listener hears of the gesture ahead of its first
  // position.
  if (onGestureChanged) onGestureChanged(true);
  dragger.startDraggingComponent(this, e);
  // The pointer has not moved yet, but this runs the constrainer, which pulls back a marker that a
  // press near the pad's edge placed partly outside.
  dragger.dragComponent(this, e, &constrainer);
}

void PannerView::BullsEye::mouseDrag(const juce::MouseEvent& e) {
  dragger.dragComponent(this, e, &constrainer);
  // The marker's left edge travels over the pad's width less its own: in a pad of 230 with a
  // marker of 30, an x of 150 out of 200 gives 0.5.
  const float nx = normalise(getX(), owner->getWidth() - getWidth());
  // Component y grows downwards, so the sign is turned: a y of 50 out of 200 gives 0.5.
  const float ny = -normalise(getY(), owner->getHeight() - getHeight());
  if (onMoved) onMoved({nx, ny});
  owner->repaintAroundBullsEye();
}

void PannerView::BullsEye::mouseUp(const juce::MouseEvent&) {
  if (onGestureChanged) onGestureChanged(false);
}

void PannerView::BullsEye::paint(juce::Graphics& g) {
  const auto& palette = EditorStyle::get().palette;
  const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
  const float s = float(getWidth()) * 0.25f;
  g.setColour(palette.bullsEyeRing);
  // A stroke is centred on its ellipse, so insetting by half its width makes the ring fill the
  // outer quarter: 7.5 pixels of a 30 pixel marker. The thin lines below trace its two edges.
  g.drawEllipse(bounds.reduced(s * 0.5f), s);
  g.setColour(palette.bullsEyeLine);
  g.drawEllipse(bounds.reduced(0.5f), kThinLineWidth);
  g.drawEllipse(bounds.reduced(s), kThinLineWidth);
  g.drawEllipse((float(getWidth()) - kCentreDotSize) * 0.5f, (float(getHeight()) - kCentreDotSize) * 0.5f,
                kCentreDotSize, kCentreDotSize, kThinLineWidth);
}

//==============================================================================
PannerView::PannerView() : bullsEye(*this) {
  bullsEye.setBounds(0, 0, kBullsEyeSize, kBullsEyeSize);
  bullsEye.setAlpha(kBullsEyeAlpha);
  // The pad's callbacks are looked up at each call, so they may be set or replaced after
  // construction.
  bullsEye.onMoved = [this](juce::Point<float> p) {
    if (onPositionChanged) onPositionChanged(p);
  };
  bullsEye.onGestureChanged = [this](bool started) {
    if (onGestureChanged) onGestureChanged(started);
  };
  addAndMakeVisible(bullsEye);
}

void PannerView::setPosition(juce::Point<float> p) {
  position = p;
  centreBullsEye();
}

void PannerView::setRimColour(juce::Colour colour) {
  if (colour == rimColour) return;
  rimColour = colour;
  repaint();
}

void PannerView::setBullsEyeVisible(bool visible) { bullsEye.setVisible(visible); }

void PannerView::centreBullsEye() {
  const int half = bullsEye.getWidth() / 2;
  // The centre can move only within the pad less half a marker on each side, the inverse of what
  // mouseDrag() computes. In a 230 x 230 pad, (0.5, 0.5) gives the centre (165, 65), so the top
  // left is (150, 50), which normalises back to (0.5, 0.5).
  const juce::Rectangle<int> area = getLocalBounds().reduced(half);
  const float halfWidth = float(area.getWidth()) * 0.5f;
  const float halfHeight = float(area.getHeight()) * 0.5f;
  const float x = float(area.getX()) + halfWidth + halfWidth * position.x;
  const float y = float(area.getY()) + halfHeight - halfHeight * position.y;
  bullsEye.setCentrePosition(juce::roundToInt(x), juce::roundToInt(y));
  repaintAroundBullsEye();
}

void PannerView::repaintAroundBullsEye() { repaint(bullsEye.getBounds().expanded(kRepaintMargin)); }

void PannerView::mouseDown(const juce::MouseEvent& e) {
  const float w = float(bullsEye.getWidth()), h = float(bullsEye.getHeight());
  // Must come before the marker's mouseDown(), which records where the pointer holds it. A press
  // at (100, 100) puts the top left at (84, 82) and the centre at (99, 97).
  bullsEye.setTopLeftPosition(juce::roundToInt(e.position.x - w * 0.5f - kPressOffsetX),
                              juce::roundToInt(e.position.y - h * 0.5f - kPressOffsetY));
  bullsEye.mouseDown(e);
}

// The event is still in the pad's coordinates; the dragger converts it to the marker's.
void PannerView::mouseDrag(const juce::MouseEvent& e) { bullsEye.mouseDrag(e); }

// Ends a gesture begun on the pad. It reports the end itself instead of forwarding to the marker,
// so the end is reported once, after onMouseUp.
void PannerView::mouseUp(const juce::MouseEvent&) {
  if (onMouseUp) onMouseUp();
  if (onGestureChanged) onGestureChanged(false);
}

void PannerView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  const auto& palette = style.palette;
  const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
  g.setColour(rimColour);
  // The rim is a full panel that the next fill covers except for its outer 1.4 pixels.
  g.fillRoundedRectangle(bounds, style.cornerSize);

  const juce::Rectangle<float> inner = bounds.reduced(kRimWidth);
  g.setColour(palette.pannerBackground);
  g.fillRoundedRectangle(inner, style.cornerSize);

  const juce::Rectangle<float> frame = inner.reduced(kFrameInset);
  g.setColour(palette.pannerFrame);
  g.drawRect(frame, kFrameLineWidth);

  const juce::Rectangle<float> grid = frame.reduced(kGridInset);
  // Taken from the width and used for both directions, so the horizontal lines end at the grid's
  // bottom edge when the pad is square.
  const float step = grid.getWidth() / float(kGridSteps);
  g.setColour(palette.pannerGrid);
  // Each circle loses one step on every side, giving diameters of 8, 6, 4 and 2 steps that meet
  // the grid lines.
  for (int i = 0; i < 4; i++) g.drawEllipse(grid.reduced(float(i) * step), kCircleLineWidth);
  // The inclusive bound draws nine lines for eight steps, so both outer edges are closed.
  for (int i = 0; i <= kGridSteps; i++) {
    const float y = grid.getY() + float(i) * step;
    g.drawLine(grid.getX(), y, grid.getRight(), y, kGridLineWidth);
  }
  for (int i = 0; i <= kGridSteps; i++) {
    const float x = grid.getX() + float(i) * step;
    g.drawLine(x, grid.getY(), x, grid.getBottom(), kGridLineWidth);
  }
}

void PannerView::resized() { centreBullsEye(); }

void PannerView::describeFacts(ViewFacts& facts) const {
  facts.colour("rimColour", rimColour);
  facts.point("position", position);
}
