/*
 * Turns the framework's drawing calls into a list of operations that tests can query. A stack of
 * states holds the transform, clip, fill, font and layer opacity; saving pushes a copy and
 * restoring pops it. Drawing calls convert their shape to a device-space path and hand it to
 * record(), which adds the current state's colour and clip. The clip is only noted, so a shape
 * outside it is logged all the same. The queries work on the finished list: fills are filtered by
 * kind and colour, and glyphs are joined into texts by their positions.
 */
#include "RecordingGraphicsContext.h"

#include <cmath>
#include <sstream>

namespace guitest {

namespace {

juce::Path rectanglePath(juce::Rectangle<float> r) {
  juce::Path p;
  p.addRectangle(r);
  return p;
}

std::string describeRect(juce::Rectangle<float> r) {
  std::ostringstream s;
  s << r.getX() << "," << r.getY() << "," << r.getWidth() << "," << r.getHeight();
  return s.str();
}

/** The linear scale of a transform without shear (what the framework's renderers use). */
float scaleOf(const juce::AffineTransform& t) { return std::sqrt(std::abs(t.getDeterminant())); }

}  // namespace

// A blank is only remembered when seen and written just before the next visible character, so a
// run of any length gives one space: "a", tab, two spaces, "b" becomes "a b".
juce::String collapseBlanks(const juce::String& text) {
  juce::String out;
  bool blank = false;
  for (auto c : text.trim()) {
    if (juce::CharacterFunctions::isWhitespace(c)) {
      blank = true;
      continue;
    }
    if (blank) out << " ";
    out << juce::String::charToString(c);
    blank = false;
  }
  return out;
}

// Pushes the bottom state, which state() relies on: it reads the last element without checking.
// Its clip is the whole device area and its transform the identity.
RecordingGraphicsContext::RecordingGraphicsContext(juce::Rectangle<int> deviceArea) {
  State initial;
  initial.clip = juce::RectangleList<int>(deviceArea);
  mStates.push_back(initial);
}

void RecordingGraphicsContext::paint(juce::Component& component) {
  juce::Graphics g(*this);
  // False means the component's own alpha is not ignored, so a translucent component arrives here
  // as a transparency layer.
  component.paintEntireComponent(g, false);
}

void RecordingGraphicsContext::setOrigin(juce::Point<int> origin) {
  // The new offset is applied first and the existing transform after it, so it counts in local
  // units: under a scale of 2, an origin of 10, 5 moves the device position by 20, 10.
  state().transform = juce::AffineTransform::translation(origin.toFloat()).followedBy(state().transform);
}

void RecordingGraphicsContext::addTransform(const juce::AffineTransform& t) {
  state().transform = t.followedBy(state().transform);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor() { return scaleOf(state().transform); }

juce::Rectangle<int> RecordingGraphicsContext::toDevice(juce::Rectangle<int> r) const {
  // Rounds outwards to whole pixels: at a scale of 1.5, x from 1 to 2 becomes 1.5 to 3 and is
  // widened to 1 to 3.
  return r.toFloat().transformedBy(state().transform).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::clipToRectangle(const juce::Rectangle<int>& r) {
  state().clip.clipTo(toDevice(r));
  return !state().clip.isEmpty();
}

// Each rectangle is converted on its own, so the clip stays a region with its gaps and does not
// become one bounding box.
bool RecordingGraphicsContext::clipToRectangleList(const juce::RectangleList<int>& list) {
  juce::RectangleList<int> device;
  for (const auto& r : list) device.addWithoutMerging(toDevice(r));
  state().clip.clipTo(device);
  return !state().clip.isEmpty();
}

// A hole cut in the middle does not show in an operation's clip, because record() stores only the
// region's bounds.
void RecordingGraphicsContext::excludeClipRectangle(const juce::Rectangle<int>& r) {
  state().clip.subtract(toDevice(r));
}

void RecordingGraphicsContext::clipToPath(const juce::Path& path, const juce::AffineTransform& t) {
  juce::Path device(path);
  device.applyTransform(t.followedBy(state().transform));
  // Logged before the clip is narrowed, so the entry carries the clip that was in force up to
  // then.
  record(Kind::Clip, "clip", device);
  state().clip.clipTo(device.getBounds().getSmallestIntegerContainer());
}

// Only the transformed outline of the image narrows the clip; its alpha values are not looked at,
// and nothing is logged.
void RecordingGraphicsContext::clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t) {
  state().clip.clipTo(image.getBounds().toFloat().transformedBy(t.followedBy(state().transform)).getSmallestIntegerContainer());
}

bool RecordingGraphicsContext::clipRegionIntersects(const juce::Rectangle<int>& r) {
  return state().clip.intersectsRectangle(toDevice(r));
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const {
  // The clip is kept in device pixels but callers expect local coordinates, hence the inverse;
  // rounding outwards can make the answer slightly larger than the clip.
  return state().clip.getBounds().toFloat().transformedBy(state().transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const { return state().clip.isEmpty(); }

void RecordingGraphicsContext::saveState() {
  State copy = state();
  copy.isLayer = false;
  mStates.push_back(copy);
}

void RecordingGraphicsContext::restoreState() {
  // The bottom state is never popped, so a surplus restore does nothing instead of leaving state()
  // without an element.
  if (mStates.size() > 1) mStates.pop_back();
}

void RecordingGraphicsContext::beginTransparencyLayer(float opacity) {
  // Saved first so that the opacity set below ends with the layer. Opacities multiply when nested:
  // 0.5 inside 0.8 gives 0.4.
  saveState();
  state().isLayer = true;
  state().layerOpacity *= opacity;
}

void RecordingGraphicsContext::endTransparencyLayer() { restoreState(); }

void RecordingGraphicsContext::setFill(const juce::FillType& fill) { state().fill = fill; }

void RecordingGraphicsContext::setOpacity(float opacity) { state().fill.setOpacity(opacity); }

// Expects a path already in device coordinates; each caller applies the transform itself. Adds
// exactly one operation, which drawGlyph() depends on.
void RecordingGraphicsContext::record(Kind kind, const juce::String& shape, juce::Path devicePath) {
  Operation op;
  op.kind = kind;
  op.shape = shape;
  // Has to be read before the path is moved away on the next line.
  op.bounds = devicePath.getBounds();
  op.path = std::move(devicePath);
  const juce::FillType& fill = state().fill;
  op.fillKind = fill.isColour() ? FillKind::Colour : fill.isGradient() ? FillKind::Gradient : FillKind::Image;
  juce::Colour colour = fill.isGradient() ? fill.gradient->getColour(0) : fill.colour;
  // A plain colour already carries the opacity in its alpha, so applying it again would count it
  // twice; the first stop of a gradient does not, and gets it here.
  if (!fill.isColour()) colour = colour.withMultipliedAlpha(fill.getOpacity());
  op.layerOpacity = state().layerOpacity;
  // An alpha of 0.5 drawn in a layer of 0.8 is therefore logged as 0.4, and that is what fillsOf()
  // compares with.
  op.colour = colour.withMultipliedAlpha(state().layerOpacity);
  op.clip = state().clip.getBounds();
  mOperations.push_back(std::move(op));
}

void RecordingGraphicsContext::fillRect(const juce::Rectangle<int>& r, bool) { fillRect(r.toFloat()); }

void RecordingGraphicsContext::fillRect(const juce::Rectangle<float>& r) {
  juce::Path p = rectanglePath(r);
  p.applyTransform(state().transform);
  record(Kind::Fill, "rect", p);
}

// The whole list becomes one operation whose bounds enclose all its rectangles, so a test counts
// it as one fill.
void RecordingGraphicsContext::fillRectList(const juce::RectangleList<float>& list) {
  juce::Path p;
  for (const auto& r : list) p.addRectangle(r);
  p.applyTransform(state().transform);
  record(Kind::Fill, "rects", p);
}

void RecordingGraphicsContext::fillPath(const juce::Path& path, const juce::AffineTransform& t) {
  juce::Path p(path);
  p.applyTransform(t.followedBy(state().transform));
  record(Kind::Fill, "path", p);
}

void RecordingGraphicsContext::drawImage(const juce::Image& image, const juce::AffineTransform& t) {
  juce::Path p = rectanglePath(image.getBounds().toFloat());
  p.applyTransform(t.followedBy(state().transform));
  // The fill kind and colour of this entry come from the current state's fill, not from the image.
  record(Kind::Image, "image", p);
}

void RecordingGraphicsContext::drawLine(const juce::Line<float>& line) {
  juce::Path p;
  // The thickness of 1 is given before the transform, so at a scale of 2 the logged line is 2
  // device pixels wide.
  p.addLineSegment(line, 1.0f);
  p.applyTransform(state().transform);
  record(Kind::Fill, "line", p);
}

void RecordingGraphicsContext::setFont(const juce::Font& font) { state().font = font; }

const juce::Font& RecordingGraphicsContext::getFont() { return state().font; }

void RecordingGraphicsContext::drawGlyph(int glyphNumber, const juce::AffineTransform& t) {
  const juce::Font& font = state().font;
  const juce::AffineTransform toDeviceSpace = t.followedBy(state().transform);
  // The typefaces of this platform number their glyphs by character.
  const auto character = juce::juce_wchar(glyphNumber);
  juce::Path outline;
  // Without a typeface the outline stays empty, but the glyph is still logged with its character
  // and position, so text can be found regardless.
  if (auto typeface = font.getTypefacePtr()) {
    typeface->getOutlineForGlyph(glyphNumber, outline);
    // Typeface outlines are in units of a font height of 1, so they are scaled to the font's size
    // first and then placed on the device.
    outline.applyTransform(juce::AffineTransform::scale(font.getHeight() * font.getHorizontalScale(), font.getHeight())
                               .followedBy(toDeviceSpace));
  }
  record(Kind::Glyph, "glyph", outline);
  // Completes the entry that record() has just appended; nothing may be recorded in between.
  Operation& op = mOperations.back();
  op.character = character;
  op.origin = juce::Point<float>(0.0f, 0.0f).transformedBy(toDeviceSpace);
  op.fontHeight = font.getHeight();
  // Scaled to device units because textRuns() adds it to the device origin: a width of 6 at a
  // scale of 2 is stored as 12.
  op.advance = font.getStringWidthFloat(juce::String::charToString(character)) * scaleOf(state().transform);
  op.typefaceName = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getName() : font.getTypefaceName();
}

//==============================================================================
std::vector<const RecordingGraphicsContext::Operation*> RecordingGraphicsContext::fills() const {
  // The pointers refer to elements of mOperations, so they hold only until something more is
  // recorded or the context is destroyed.
  std::vector<const Operation*> out;
  for (const Operation& op : mOperations)
    if (op.kind == Kind::Fill) out.push_back(&op);
  return out;
}

std::vector<const RecordingGraphicsContext::Operation*> RecordingGraphicsContext::fillsOf(juce::Colour colour) const {
  std::vector<const Operation*> out;
  for (const Operation* op : fills())
    if (op->colour.getARGB() == colour.getARGB()) out.push_back(op);
  return out;
}

std::vector<RecordingGraphicsContext::TextRun> RecordingGraphicsContext::textRuns() const {
  std::vector<TextRun> runs;
  const Operation* previous = nullptr;
  for (const Operation& op : mOperations) {
    // Other operations are passed over without ending a run, so a fill drawn between two glyphs
    // does not split the text.
    if (op.kind != Kind::Glyph) continue;
    const bool sameLine = previous != nullptr && previous->origin.y == op.origin.y &&
                          previous->fontHeight == op.fontHeight && previous->colour == op.colour &&
                          previous->typefaceName == op.typefaceName;
    // The distance from the end of the previous glyph to the start of this one: origin 100 with
    // advance 8 and a next origin of 113 leave a gap of 5.
    const float gap = previous != nullptr ? op.origin.x - (previous->origin.x + previous->advance) : 0.0f;
    // A gap wider than a few blanks starts another text (a title and a value on one header
    // line); kerning may pull a glyph a little into the one before it.
    const bool continues = sameLine && gap > -op.fontHeight * 0.3f && gap < op.fontHeight * 1.5f;
    if (!continues) {
      // Starts with no width, its top one font height above the baseline; the right edge is moved
      // out below as each glyph is added.
      runs.push_back({{}, op.colour, op.fontHeight, op.typefaceName, {op.origin.x, op.origin.y - op.fontHeight, 0.0f, op.fontHeight}});
    } else if (gap > op.fontHeight * 0.15f) {
      runs.back().text << " ";
    }
    TextRun& run = runs.back();
    run.text << juce::String::charToString(op.character);
    run.bounds.setRight(op.origin.x + op.advance);
    previous = &op;
  }
  return runs;
}

// Returns a copy of the first match in drawing order. It has to be a copy, since the list of runs
// exists only during this call.
std::optional<RecordingGraphicsContext::TextRun> RecordingGraphicsContext::findText(const juce::String& text) const {
  const juce::String wanted = collapseBlanks(text);
  for (const TextRun& run : textRuns())
    if (collapseBlanks(run.text) == wanted) return run;
  return std::nullopt;
}

bool RecordingGraphicsContext::hasText(const juce::String& text) const { return findText(text).has_value(); }

std::string RecordingGraphicsContext::log() const {
  std::ostringstream s;
  for (const Operation& op : mOperations) {
    s << op.shape << " bounds=" << describeRect(op.bounds) << " colour=" << op.colour.toDisplayString(true);
    if (op.kind == Kind::Glyph)
      s << " char='" << juce::String::charToString(op.character) << "' height=" << op.fontHeight << " typeface="
        << op.typefaceName;
    s << "\n";
  }
  // The joined texts follow the single glyphs, so a failed text lookup shows how the glyphs were
  // grouped.
  for (const TextRun& run : textRuns())
    s << "text \"" << run.text << "\" bounds=" << describeRect(run.bounds) << " colour=" << run.colour.toDisplayString(true)
      << " height=" << run.fontHeight << "\n";
  return s.str();
}

}  // namespace guitest
