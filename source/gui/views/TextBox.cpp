#include "gui/views/TextBox.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {
constexpr int kInset = 8;
constexpr int kGap = 8;
constexpr float kCloseCircleBrightening = 0.1f;
constexpr float kCloseIconBrightening = 0.5f;
constexpr int kTextMargin = 4;       // between the field's sides and what it draws of the text
constexpr int kLineMargin = 1;       // above and below the editor's one line
constexpr int kMinCloseTarget = 24;  // the least side of the square the close icon takes clicks in
constexpr int kFadeWidth = 12;       // of the fade at a side the text runs past
}  // namespace

TextBox::TextBox(const juce::String& promptText) {
  const auto& palette = EditorStyle::get().palette;

  // The typed text in the prompt's font; the sides of the border keep it off the field's edges
  // also while a long text scrolls, and the box places the line itself (no indents).
  editor.setFont(CustomLookAndFeel::getCustomFont(StaticLabel::kTextHeight));
  editor.setBorder(juce::BorderSize<int>(0, kTextMargin, 0, kTextMargin));
  editor.setIndents(0, 0);
  editor.onFocusLost = [this] { editor.setHighlightedRegion(juce::Range<int>(0, 0)); };
  editor.onReturnKey = [this] {
    juce::Component::unfocusAllComponents();
    if (onSubmit) {
      const juce::String text = editor.getText();
      onSubmit(text);
    }
  };
  editor.onTextChange = [this] { updatePromptVisibility(); };
  addAndMakeVisible(editor);

  closeButton.setIcon(IconButton::Icon::Close);
  closeButton.setCircleColour(palette.controlBackground.brighter(kCloseCircleBrightening));
  closeButton.setIconColour(palette.controlBackground.brighter(kCloseIconBrightening));
  closeButton.onClick = [this] {
    editor.setText(juce::String(), true);
    if (onSubmit) onSubmit(juce::String());
    if (onCancel) onCancel();
  };
  addAndMakeVisible(closeButton);

  StaticLabel::Style promptStyle;
  promptStyle.justification = juce::Justification::left;
  promptStyle.colour = palette.text;
  promptLabel.setStyle(promptStyle);
  promptLabel.setText(promptText);
  addAndMakeVisible(promptLabel);

  setStyle(style);
}

void TextBox::setStyle(const Style& newStyle) {
  style = newStyle;
  // Vertically the editor always centres its line: editorBounds relies on it.
  editor.setJustification(
      juce::Justification(style.textJustification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred));
  promptLabel.setJustification(style.promptJustification);
  promptLabel.repaint();
  updatePromptVisibility();
  resized();  // the prompt's justification decides the editor's part
}

void TextBox::updatePromptVisibility() {
  const bool visible = !(style.hidePromptWhenFilled && !editor.isEmpty());
  if (visible == promptLabel.isVisible()) return;
  promptLabel.setVisible(visible);
  resized();  // the editor's part of the area follows the prompt
}

juce::Rectangle<int> TextBox::editorArea(juce::Rectangle<int> area) const {
  if (!promptLabel.isVisible() || promptLabel.getText().isEmpty()) return area;
  const int textWidth = juce::jmin(area.getWidth(), promptLabel.getTextWidth());
  const int taken = juce::jmin(area.getWidth(), textWidth + kGap);
  const int flags = style.promptJustification.getOnlyHorizontalFlags();
  if ((flags & juce::Justification::right) != 0) return area.withTrimmedRight(taken);
  if ((flags & juce::Justification::horizontallyCentred) != 0)  // the side right of the text
    return area.withTrimmedLeft(juce::jmin(area.getWidth(), (area.getWidth() - textWidth) / 2 + taken));
  return area.withTrimmedLeft(taken);
}

juce::Rectangle<int> TextBox::editorBounds(juce::Rectangle<int> area) const {
  const juce::Font& font = editor.getFont();
  const float promptBaseline = float(promptLabel.getY()) + promptLabel.getBaseline();
  // The editor centres its line in its height and draws the baseline on a whole pixel.
  const int baselineInLine = juce::roundToInt(font.getHeight() - font.getDescent());
  const int top = juce::roundToInt(promptBaseline) - baselineInLine - kLineMargin;
  const int height = juce::roundToInt(font.getHeight()) + 2 * kLineMargin;
  return juce::Rectangle<int>(area.getX(), top, area.getWidth(), height).getIntersection(getLocalBounds());
}

int TextBox::closeHitMargin(juce::Rectangle<int> disc) const {
  if (disc.isEmpty()) return 0;
  const int wanted = juce::jmax(0, (kMinCloseTarget - juce::jmin(disc.getWidth(), disc.getHeight()) + 1) / 2);
  // Inside the box, and no further left than the gap before the editor.
  const int room = juce::jmin(juce::jmin(kGap, disc.getY()),
                              juce::jmin(getWidth() - disc.getRight(), getHeight() - disc.getBottom()));
  return juce::jlimit(0, juce::jmax(0, room), wanted);
}

void TextBox::paint(juce::Graphics& g) {
  const auto& s = EditorStyle::get();
  g.setColour(s.palette.controlBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), s.cornerSize);
}

void TextBox::paintOverChildren(juce::Graphics& g) {
  // Where the text runs past a side of the field, that side fades into the box's colour, so that
  // the letter the field cuts there reads as text going on rather than as a stray mark.
  if (!editor.isVisible() || editor.isEmpty()) return;
  const juce::Rectangle<int> field = editor.getBounds();
  const juce::Rectangle<int> text =
      editor.getTextBounds({0, editor.getTotalNumChars()}).getBounds() + field.getPosition();
  const juce::Colour colour = EditorStyle::get().palette.controlBackground;
  const float top = float(field.getY());
  const float height = float(field.getHeight());
  const float left = float(field.getX() + kTextMargin);
  const float right = float(field.getRight() - kTextMargin);
  if (float(text.getX()) < left) {
    g.setGradientFill(juce::ColourGradient::horizontal(colour, left, colour.withAlpha(0.0f), left + kFadeWidth));
    g.fillRect(juce::Rectangle<float>(left, top, float(kFadeWidth), height));
  }
  if (float(text.getRight()) > right) {
    g.setGradientFill(juce::ColourGradient::horizontal(colour.withAlpha(0.0f), right - kFadeWidth, colour, right));
    g.fillRect(juce::Rectangle<float>(right - kFadeWidth, top, float(kFadeWidth), height));
  }
}

void TextBox::resized() {
  juce::Rectangle<int> inner = getLocalBounds().reduced(kInset);
  // The icon is drawn on the square at the right end; it takes clicks a margin around it.
  const juce::Rectangle<int> disc = inner.removeFromRight(juce::jmin(inner.getWidth(), inner.getHeight()));
  closeButton.setHitMargin(closeHitMargin(disc));
  closeButton.setBounds(disc.expanded(closeButton.getHitMargin()));
  inner.removeFromRight(juce::jmin(kGap, inner.getWidth()));
  promptLabel.setBounds(inner);
  editor.setBounds(editorBounds(editorArea(inner)));
}

void TextBox::describeFacts(ViewFacts& facts) const {
  facts.number("promptJustification", style.promptJustification.getFlags());
  facts.number("textJustification", style.textJustification.getFlags());
  facts.flag("hidePromptWhenFilled", style.hidePromptWhenFilled);
}
