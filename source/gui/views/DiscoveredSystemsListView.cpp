#include "gui/views/DiscoveredSystemsListView.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <new>

#include "gui/views/EditorStyle.h"

namespace {

constexpr int kTitleHeight = 40;
constexpr int kRowHeight = 80;
constexpr int kRowInset = 10;
constexpr int kBottomStripHeight = 60;
constexpr int kBottomStripInset = 10;
constexpr int kLabelIndent = 20;
constexpr int kLabelTop = 2;
constexpr int kLabelShrink = 4;
/** The function the error line names (the compiler's own name would lack the class). */
constexpr char kCoreSystemDiscoveredFunction[] = "DiscoveredSystemsListView::coreSystemDiscovered";

}  // namespace

const char* const DiscoveredSystemsListView::Row::componentName = "DiscoveredSystemsListView::Row";
const char* const DiscoveredSystemsListView::titleText = "Connect to a Zonegram System";
const char* const DiscoveredSystemsListView::connectManuallyText = "Connect manually";
const char* const DiscoveredSystemsListView::addressPrompt = "Please enter an address:";
const char* const DiscoveredSystemsListView::failedToCreateRowText = "Failed to create system row";

// ======== Row

DiscoveredSystemsListView::Row::Row() : juce::Button(componentName) {}

void DiscoveredSystemsListView::Row::paintButton(juce::Graphics& g, bool, bool) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.controlBackgroundDown);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
}

void DiscoveredSystemsListView::Row::resized() {
  const int h = getHeight();
  // Half the height, rounded to the nearest with halves to even.
  const int half = juce::jmin(h, int(std::nearbyint(double(h) * 0.5)));
  const int width = juce::jmax(0, getWidth() - 2 * kLabelIndent);
  nameLabel.setBounds(kLabelIndent, kLabelTop, width, juce::jmax(0, half - kLabelShrink));
  modelLabel.setBounds(kLabelIndent, kLabelTop + half, width, juce::jmax(0, h - half - kLabelShrink));
}

// ======== List

DiscoveredSystemsListView::DiscoveredSystemsListView(ZonegramClient& clientToUse, WindowContext& contextToUse)
    : client(clientToUse), context(contextToUse), addressBox(addressPrompt) {
  const auto& palette = EditorStyle::get().palette;

  titleLabel.setText(titleText, juce::dontSendNotification);
  titleLabel.setJustificationType(juce::Justification::centred);
  titleLabel.setColour(juce::Label::textColourId, palette.text);
  addAndMakeVisible(titleLabel);

  for (Row* row : rows) addAndMakeVisible(row);

  connectManuallyButton.onClick = [this] {
    addressBox.setVisible(true);
    addressBox.getEditor().grabKeyboardFocus();
  };
  connectManuallyButton.setText(connectManuallyText);
  connectManuallyButton.setRoundedCorners(false, false, true, true);
  addAndMakeVisible(connectManuallyButton);

  TextBox::Style boxStyle;
  boxStyle.promptJustification = juce::Justification::left;
  boxStyle.textJustification = juce::Justification::centred;
  boxStyle.hidePromptWhenFilled = false;
  addressBox.setStyle(boxStyle);
  addressBox.onCancel = [this] { addressBox.setVisible(false); };
  addressBox.onSubmit = [this](const juce::String& text) { connectManually(text); };
  addChildComponent(addressBox);

  client.addListener(this);
}

DiscoveredSystemsListView::~DiscoveredSystemsListView() { client.removeListener(this); }

DiscoveredSystemsListView::Row* DiscoveredSystemsListView::createRow(const juce::String& systemName,
                                                                     const juce::String& modelName) {
  Row* row = new (std::nothrow) Row();
  if (row == nullptr) return nullptr;
  StaticLabel::Style nameStyle;
  nameStyle.justification = juce::Justification::bottomLeft;
  nameStyle.colour = juce::Colours::white;
  StaticLabel::Style modelStyle;
  modelStyle.justification = juce::Justification::topLeft;
  modelStyle.colour = EditorStyle::get().palette.text;
  row->nameLabel.setStyle(nameStyle);
  row->modelLabel.setStyle(modelStyle);
  row->nameLabel.setText(systemName);
  row->modelLabel.setText(modelName);
  row->nameLabel.setInterceptsMouseClicks(false, false);
  row->modelLabel.setInterceptsMouseClicks(false, false);
  row->addAndMakeVisible(row->nameLabel);
  row->addAndMakeVisible(row->modelLabel);
  return row;
}

void DiscoveredSystemsListView::coreSystemDiscovered(const juce::String& systemName, const juce::String& modelName) {
  for (Row* row : rows) {
    if (row->nameLabel.getText() == systemName) {
      row->modelLabel.setText(modelName);
      return;
    }
  }
  Row* row = createRow(systemName, modelName);
  if (row == nullptr) {
    spdlog::default_logger_raw()->log(spdlog::source_loc{__FILE__, __LINE__, kCoreSystemDiscoveredFunction},
                                      spdlog::level::err, failedToCreateRowText);
    return;
  }
  rows.add(row);
  const juce::String name = systemName;  // the row's own copy, whatever happens to the argument
  row->onClick = [this, name] {
    client.connectWithSystemName(name);
    context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
  };
  addAndMakeVisible(row);
  resized();
}

void DiscoveredSystemsListView::coreSystemLost(const juce::String& systemName) {
  for (int i = 0; i < rows.size(); i++) {
    if (rows.getUnchecked(i)->nameLabel.getText() != systemName) continue;
    rows.remove(i);  // deletes the row, which leaves this component as it goes
    resized();
    return;
  }
}

void DiscoveredSystemsListView::connectManually(const juce::String& text) {
  if (text.isEmpty()) return;
  // As typed: the client parses the address and logs what it cannot read.
  if (!client.connectWithIpAddress(text)) {
    addressBox.getEditor().setText(juce::String(), true);
    return;
  }
  context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
}

void DiscoveredSystemsListView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.controlBackgroundOver);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
}

void DiscoveredSystemsListView::resized() {
  juce::Rectangle<int> b = getLocalBounds();
  titleLabel.setBounds(b.removeFromTop(juce::jmin(kTitleHeight, b.getHeight())));
  for (Row* row : rows) row->setBounds(b.removeFromTop(juce::jmin(kRowHeight, b.getHeight())).reduced(kRowInset));
  const juce::Rectangle<int> strip = b.removeFromBottom(juce::jmin(kBottomStripHeight, b.getHeight()));
  addressBox.setBounds(strip.reduced(kBottomStripInset));
  connectManuallyButton.setBounds(strip);
}
