/*
 * Assembles the page from four panes and a version label, handing each pane the lent objects it
 * works with. The page passes no values between the panes; it paints their shared backdrop and
 * cuts its area into their places.
 */
#include "gui/views/SingleChannelView.h"

#include "gui/views/EditorStyle.h"

namespace {

constexpr int kMargin = 6;
constexpr int kVersionHeight = 20;
constexpr int kBottomRowHeight = 80;
constexpr int kSmallPaneWidth = 194;
constexpr int kSmallPaneGap = 6;
constexpr int kConfigPaneGap = 8;
constexpr int kRowGap = 6;
constexpr float kVersionFontHeight = 12.0f;  // the look and feel draws every label at 17

}  // namespace

const char* const SingleChannelView::versionText = " Version: v1.2.0, Build: 388168502";

SingleChannelView::SingleChannelView(PluginParametersBase& parameters, ZonegramClient& client, WindowContext& context)
    : controlPane(client, parameters),
      systemConfigPane(context),
      setlistControlsPane(parameters),
      systemControlsPane(parameters) {
  addAndMakeVisible(controlPane);
  addAndMakeVisible(systemConfigPane);
  addAndMakeVisible(setlistControlsPane);
  addAndMakeVisible(systemControlsPane);

  versionLabel.setText(versionText, juce::dontSendNotification);
  versionLabel.setJustificationType(juce::Justification::centredBottom);
  versionLabel.setFont(juce::Font(kVersionFontHeight, juce::Font::plain));
  versionLabel.setColour(juce::Label::textColourId, EditorStyle::get().palette.text);
  addAndMakeVisible(versionLabel);
}

void SingleChannelView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.background);
  // The corners cut off by the rounding keep whatever the parent painted behind the page.
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
}

// Each cut shrinks the rectangle, so the order decides the layout: the fixed strips go first and
// the control pane takes what is left. At 800 x 512 the row is 788 wide from x 6; the system
// controls land at x 600, the setlist controls at x 400, and the configuration pane keeps 788 -
// 194 - 6 - 194 - 8 = 386.
void SingleChannelView::resized() {
  juce::Rectangle<int> area = getLocalBounds().reduced(kMargin);
  versionLabel.setBounds(area.removeFromBottom(kVersionHeight));
  juce::Rectangle<int> row = area.removeFromBottom(kBottomRowHeight);
  systemControlsPane.setBounds(row.removeFromRight(kSmallPaneWidth));
  row.removeFromRight(kSmallPaneGap);
  setlistControlsPane.setBounds(row.removeFromRight(kSmallPaneWidth));
  row.removeFromRight(kConfigPaneGap);
  systemConfigPane.setBounds(row);
  area.removeFromBottom(kRowGap);
  controlPane.setBounds(area);
}
