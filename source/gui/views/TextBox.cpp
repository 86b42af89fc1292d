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
}

void TextBox::updatePromptVisibility() {
  promptLabel.setVisible(!(style.hidePromptWhenFilled && !editor.isEmpty()));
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
  editor.setBounds(inner);
  promptLabel.setBounds(inner);
}

void TextBox::describeFacts(ViewFacts& facts) const {
  facts.number("promptJustification", style.promptJustification.getFlags());
  facts.number("textJustification", style.textJustification.getFlags());
  facts.flag("hidePromptWhenFilled", style.hidePromptWhenFilled);
}
