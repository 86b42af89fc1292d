// RecordingGraphicsContext: a graphics context that draws nothing and logs every fill instead, so
// that a test can check what a view or the look and feel draws without comparing pixels. Each
// operation keeps its kind, the filled area as a path in device coordinates, the fill's colour
// (opacity and transparency layers applied), the clip in force, and for text the character, its
// baseline origin, the font height and the typeface name.
//
//   RecordingGraphicsContext context(view.getLocalBounds());
//   context.paint(view);                      // the whole component and its children
//   auto fills = context.fillsOf(palette.mapA);
//   EXPECT_TRUE(context.hasText("Crossfade"));
//
// The framework turns a stroke into a fill of the stroke's outline before a context sees it, so a
// stroke appears as a fill whose path is the outline: a stroked ring does not contain its centre, a
// filled disc does; a stroked line's bounds are the line grown by half the stroke width. Text is
// drawn glyph by glyph and without its blanks; textRuns() joins the glyphs of one line of one font
// and colour back into texts, with one blank wherever there was a gap.
//
// Clipping is followed by bounding rectangles (a clip to a path clips to the path's bounds and is
// logged as an operation of its own). Message thread only.
#ifndef TESTS_PLUGIN_GUI_RECORDINGGRAPHICSCONTEXT_H
#define TESTS_PLUGIN_GUI_RECORDINGGRAPHICSCONTEXT_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>
#include <vector>

namespace guitest {

class RecordingGraphicsContext : public juce::LowLevelGraphicsContext {
 public:
  enum class Kind {
    Fill,   // a rectangle, a rectangle list, a path or a line (shape says which)
    Image,  // an image drawn (path: its transformed bounds)
    Glyph,  // one character of text
    Clip,   // the clip reduced to a path
  };
  enum class FillKind { Colour, Gradient, Image };

  struct Operation {
    Kind kind = Kind::Fill;
    juce::String shape;  // "rect", "rects", "path", "line", "image", "glyph", "clip"
    juce::Path path;     // device coordinates
    juce::Rectangle<float> bounds;
    FillKind fillKind = FillKind::Colour;
    juce::Colour colour;  // with opacity and layer opacity applied; for gradients the first stop
    float layerOpacity = 1.0f;
    juce::Rectangle<int> clip;  // device coordinates
    // Glyphs only:
    juce::juce_wchar character = 0;
    juce::Point<float> origin;  // baseline origin, device coordinates
    float fontHeight = 0.0f;
    float advance = 0.0f;  // the character's width in that font
    juce::String typefaceName;

    /** Whether the filled area covers the device point p. */
    bool covers(juce::Point<float> p) const { return path.contains(p); }
  };

  struct TextRun {
    juce::String text;
    juce::Colour colour;
    float fontHeight;
    juce::String typefaceName;
    juce::Rectangle<float> bounds;  // from the first glyph's origin to the last one's end, one line
  };

  explicit RecordingGraphicsContext(juce::Rectangle<int> deviceArea);

  /** Paints component (and its children, at their alpha) into this context. */
  void paint(juce::Component& component);

  const std::vector<Operation>& operations() const { return mOperations; }
  /** Fills (not glyphs, clips or images) in the given colour, compared by ARGB. */
  std::vector<const Operation*> fillsOf(juce::Colour colour) const;
  std::vector<const Operation*> fills() const;
  std::vector<TextRun> textRuns() const;
  /** Whether some text run reads text (blanks compared as one). */
  bool hasText(const juce::String& text) const;
  std::optional<TextRun> findText(const juce::String& text) const;
  /** One line per operation, for a failing test's message. */
  std::string log() const;

  // juce::LowLevelGraphicsContext
  bool isVectorDevice() const override { return false; }
  void setOrigin(juce::Point<int>) override;
  void addTransform(const juce::AffineTransform&) override;
  float getPhysicalPixelScaleFactor() override;
  bool clipToRectangle(const juce::Rectangle<int>&) override;
  bool clipToRectangleList(const juce::RectangleList<int>&) override;
  void excludeClipRectangle(const juce::Rectangle<int>&) override;
  void clipToPath(const juce::Path&, const juce::AffineTransform&) override;
  void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override;
  bool clipRegionIntersects(const juce::Rectangle<int>&) override;
  juce::Rectangle<int> getClipBounds() const override;
  bool isClipEmpty() const override;
  void saveState() override;
  void restoreState() override;
  void beginTransparencyLayer(float opacity) override;
  void endTransparencyLayer() override;
  void setFill(const juce::FillType&) override;
  void setOpacity(float) override;
  void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
  void fillRect(const juce::Rectangle<int>&, bool replaceExistingContents) override;
  void fillRect(const juce::Rectangle<float>&) override;
  void fillRectList(const juce::RectangleList<float>&) override;
  void fillPath(const juce::Path&, const juce::AffineTransform&) override;
  void drawImage(const juce::Image&, const juce::AffineTransform&) override;
  void drawLine(const juce::Line<float>&) override;
  void setFont(const juce::Font&) override;
  const juce::Font& getFont() override;
  void drawGlyph(int glyphNumber, const juce::AffineTransform&) override;

 private:
  struct State {
    juce::AffineTransform transform;
    juce::RectangleList<int> clip;  // device coordinates
    juce::FillType fill;
    juce::Font font;
    float layerOpacity = 1.0f;
    bool isLayer = false;
  };

  State& state() { return mStates.back(); }
  const State& state() const { return mStates.back(); }
  juce::Rectangle<int> toDevice(juce::Rectangle<int> r) const;
  void record(Kind kind, const juce::String& shape, juce::Path devicePath);

  std::vector<State> mStates;
  std::vector<Operation> mOperations;
};

/** The collapsed form used by text comparisons: runs of blanks become one blank, ends trimmed. */
juce::String collapseBlanks(const juce::String& text);

}  // namespace guitest

#endif
