/*
 * Links one button to the window context and draws the titled pane around it. The constructor
 * styles the button first and subscribes to the system name last, because subscribing runs the
 * callback straight away. From then on data flows two ways: a published name becomes the button's
 * text, and a click writes the Discovery page into the context. Painting and layout both read the
 * header height from EditorStyle, which keeps the title band above the button.
 */
#include "gui/views/SystemConfigPaneView.h"

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorStyle.h"

namespace {
constexpr char kPlaceholderName[] = "Virtual-Zonegram";
constexpr float kTextHeight = 17.0f;
constexpr int kInset = 8;
}  // namespace

const char* const SystemConfigPaneView::title = "Zonegram System";

SystemConfigPaneView::SystemConfigPaneView(WindowContext& contextToUse) : context(&contextToUse) {
  const auto& style = EditorStyle::get();
  CustomTextButton::Style buttonStyle;
  buttonStyle.justification = juce::Justification::centred;
  buttonStyle.font = juce::Font();
  buttonStyle.textColour = style.palette.text;
  buttonStyle.backgroundColour = style.palette.controlBackground;
  buttonStyle.backgroundColourDown = style.palette.controlBackgroundDown;
  buttonStyle.cornerSize = style.cornerSize;
  buttonStyle.roundedCorners = {true, true, true, true};
  systemButton.setStyle(buttonStyle);
  systemButton.setText(kPlaceholderName);
  systemButton.onClick = [this] { context->selectedPage.set(WindowContext::SelectedPage::Discovery); };
  addAndMakeVisible(systemButton);
  // The observable calls the new callback at once: until a name is published the button shows
  // the current, empty one.
  nameSubscription = context->connectedSystemName.add([this](juce::String name) { systemButton.setText(name); });
}

void SystemConfigPaneView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.paneBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
  const juce::Rectangle<int> header =
      getLocalBounds().removeFromTop(juce::jmin(getHeight(), style.headerHeight)).reduced(kInset);
  g.setColour(style.palette.text);
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  // A band lower than the text lets the text run below it.
  g.drawFittedText(title, header, juce::Justification::topLeft, 1, 0.0f);
}

void SystemConfigPaneView::resized() {
  // In a pane 100 high with a header height of 30, the inset leaves y 8 to 92 and the header takes
  // 30 of that, so the button runs from y 38 to 92. The jmin stops a low pane from giving up more
  // than it has.
  juce::Rectangle<int> area = getLocalBounds().reduced(kInset);
  area.removeFromTop(juce::jmin(area.getHeight(), EditorStyle::get().headerHeight));
  systemButton.setBounds(area);
}

void SystemConfigPaneView::describeFacts(ViewFacts& facts) const { facts.text("title", title); }
