/*
 * Lays out the page as a list beside a column of three panes, with the title painted behind them.
 * The constructor loads both logos from the embedded bytes, gives each its own margins and adds
 * the children without sizes. Those come from resized(), which carves one shrinking rectangle, so
 * the order of its cuts decides where each child lands.
 */
#include "gui/views/DiscoveryView.h"

#include <cmath>

#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/EditorResources.h"

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 10;
constexpr float kListShare = 0.7f;  // of the page's full width
constexpr float kTextHeight = 17.0f;
constexpr juce::Point<float> kMakerLogoMargins{0.2f, 0.0f};
constexpr juce::Point<float> kConsoleMakerLogoMargins{0.12f, 0.0f};

}  // namespace

const char* const DiscoveryView::pageText = "Discovery";

DiscoveryView::DiscoveryView(ZonegramClient& client, WindowContext& context) : list(client, context) {
  addAndMakeVisible(list);

  makerLogo.setImage(
      juce::ImageFileFormat::loadFrom(EditorResources::logoOrvane_png, EditorResources::logoOrvane_pngSize));
  makerLogo.setMargins(kMakerLogoMargins);
  addAndMakeVisible(makerLogo);

  consoleMakerLogo.setImage(
      juce::ImageFileFormat::loadFrom(EditorResources::logoAvid_png, EditorResources::logoAvid_pngSize));
  consoleMakerLogo.setMargins(kConsoleMakerLogoMargins);
  addAndMakeVisible(consoleMakerLogo);

  addAndMakeVisible(placeholder);
}

void DiscoveryView::paint(juce::Graphics& g) {
  g.setFont(CustomLookAndFeel::getCustomFont(kTextHeight));
  g.setColour(juce::Colours::white);
  g.drawFittedText(pageText, getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void DiscoveryView::resized() {
  juce::Rectangle<int> inner = getLocalBounds().reduced(kMargin);
  // The share is taken of the whole page, not of the inset area: a width of 800 gives 560, where
  // the inset 780 would give 546.
  list.setBounds(inner.removeFromLeft(proportionOfWidth(kListShare)));
  inner.removeFromLeft(kGap);
  juce::Rectangle<int> column = inner;
  // A third of what the two gaps leave, rounded to the nearest with halves to even.
  const int h = juce::jmax(0, int(std::nearbyint(double(column.getHeight() - 2 * kGap) / 3.0)));
  consoleMakerLogo.setBounds(column.removeFromTop(h));
  column.removeFromTop(juce::jmin(kGap, column.getHeight()));
  placeholder.setBounds(column.removeFromTop(juce::jmin(h, column.getHeight())));
  column.removeFromTop(juce::jmin(kGap, column.getHeight()));
  // The last pane takes the remainder, so rounding leaves no strip: 492 high splits into 157, 157
  // and 158.
  makerLogo.setBounds(column);
}
