#include "gui/views/TextBox.h"

#include "gui/views/EditorStyle.h"

namespace {
constexpr int kInset = 8;
constexpr int kGap = 8;
constexpr float kCloseCircleBrightening = 0.1f;
constexpr float kCloseIconBrightening = 0.5f;
}  // namespace

TextBox::TextBox(const juce::String& promptText) {
  const auto& palette = EditorStyle::get().palette;

  editor.setBorder(juce::BorderSize<int>(0));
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
  editor.setJustification(style.textJustification);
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

void TextBox::paint(juce::Graphics& g) {
  const auto& s = EditorStyle::get();
  g.setColour(s.palette.controlBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), s.cornerSize);
}

void TextBox::resized() {
  juce::Rectangle<int> inner = getLocalBounds().reduced(kInset);
  closeButton.setBounds(inner.removeFromRight(juce::jmin(inner.getWidth(), inner.getHeight())));
  inner.removeFromRight(juce::jmin(kGap, inner.getWidth()));
  promptLabel.setBounds(inner);
  editor.setBounds(editorArea(inner));
}

void TextBox::describeFacts(ViewFacts& facts) const {
  facts.number("promptJustification", style.promptJustification.getFlags());
  facts.number("textJustification", style.textJustification.getFlags());
  facts.flag("hidePromptWhenFilled", style.hidePromptWhenFilled);
}
