/*
 * Keeps a scrolling list of discovered systems in step with the client and turns a row click or a
 * typed address into a connection. Client callbacks add, update or remove rows, and adding or
 * removing one ends in resized(), which alone decides which rows show, where they sit and what the
 * scroll bar covers. The scroll bar and mouse wheel feed back into firstShownRow and then run the
 * same layout. Connecting goes through the client first, after which the shared window context is
 * told to show the single-channel page.
 */
#include "gui/views/DiscoveredSystemsListView.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <new>

#include "gui/views/EditorStyle.h"
#include "util/ZorbelStringConversion.h"

namespace {

constexpr int kTitleHeight = 40;
constexpr int kRowHeight = 80;
// Besides the gap around each row, this is the width of the scroll bar, which fills the right-hand
// gap.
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

// Hover and press are ignored, so a row looks the same in every mouse state. The labels are
// children and draw themselves on top.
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
  // A row 60 high has a half of 30: the name takes y 2 to 28 and the model y 32 to 58. The jmax
  // calls keep sizes from going negative in a tiny row.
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
    // The box must be visible before its editor asks for focus, because a hidden component can't
    // take it.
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
  // Added hidden and after the button, so that once shown it lies in front of the button whose
  // strip it shares.
  addChildComponent(addressBox);

  // Visibility is decided in resized(); with auto-hide on, the bar would also make that choice
  // itself.
  rowsScrollBar.setAutoHide(false);
  rowsScrollBar.setSingleStepSize(1.0);  // the range is in rows
  rowsScrollBar.setColour(juce::ScrollBar::thumbColourId, palette.sliderTrack);
  rowsScrollBar.setColour(juce::ScrollBar::trackColourId, palette.controlBackground);
  rowsScrollBar.addListener(this);
  addChildComponent(rowsScrollBar);

  // Registering comes last because the client may call coreSystemDiscovered during this call,
  // which needs the children and scroll bar already set up.
  client.addListener(this);
}

// Unregistering first means no callback can arrive while the members are being destroyed.
DiscoveredSystemsListView::~DiscoveredSystemsListView() { client.removeListener(this); }

DiscoveredSystemsListView::Row* DiscoveredSystemsListView::createRow(const juce::String& systemName,
                                                                     const juce::String& modelName) {
  // The caller owns the returned row until it adds it to rows, which then deletes it.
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
  // The raw name is kept apart from the label's text because shownText may alter what is
  // displayed, and lookups compare the raw name.
  row->systemName = systemName;
  row->nameLabel.setText(shownText(systemName));
  row->modelLabel.setText(shownText(modelName));
  row->nameLabel.setInterceptsMouseClicks(false, false);
  row->modelLabel.setInterceptsMouseClicks(false, false);
  row->addAndMakeVisible(row->nameLabel);
  row->addAndMakeVisible(row->modelLabel);
  return row;
}

void DiscoveredSystemsListView::coreSystemDiscovered(const juce::String& systemName, const juce::String& modelName) {
  for (Row* row : rows) {
    if (row->systemName == systemName) {
      row->modelLabel.setText(shownText(modelName));
      return;
    }
  }
  Row* row = createRow(systemName, modelName);
  if (row == nullptr) {
    spdlog::default_logger_raw()->log(spdlog::source_loc{__FILE__, __LINE__, kCoreSystemDiscoveredFunction},
                                      spdlog::level::err, failedToCreateRowText);
    return;
  }
  // The row has to be in rows before resized() runs, since the layout goes through that array.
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
    if (rows.getUnchecked(i)->systemName != systemName) continue;
    // Indices shift after the removal, which is harmless because the loop returns straight away.
    rows.remove(i);  // deletes the row, which leaves this component as it goes
    resized();
    return;
  }
}

void DiscoveredSystemsListView::connectManually(const juce::String& text) {
  if (text.isEmpty()) return;
  // As typed: the client parses the address and logs what it cannot read.
  if (!client.connectWithIpAddress(text)) {
    // The box stays open for another try, and true makes the editor announce the change to its
    // listeners.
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

void DiscoveredSystemsListView::scrollBarMoved(juce::ScrollBar*, double newRangeStart) {
  // Dragging can stop between rows: 2.4 rounds to 2 and changes nothing if row 2 is already on
  // top, while 2.6 moves on to row 3.
  const int first = juce::roundToInt(newRangeStart);
  if (first == firstShownRow) return;
  firstShownRow = first;
  resized();
}

void DiscoveredSystemsListView::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
  // When all rows fit or the movement is purely sideways, the event goes to the base class, which
  // passes it to the parent.
  if (!rowsScrollBar.isVisible() || wheel.deltaY == 0.0f) {
    juce::Component::mouseWheelMove(e, wheel);
    return;
  }
  // Only the wheel's direction counts, not its size. Synchronous notification makes scrollBarMoved
  // lay out the rows before this call returns.
  rowsScrollBar.moveScrollbarInSteps(wheel.deltaY < 0.0f ? 1 : -1, juce::sendNotificationSync);
}

void DiscoveredSystemsListView::resized() {
  juce::Rectangle<int> b = getLocalBounds();
  titleLabel.setBounds(b.removeFromTop(juce::jmin(kTitleHeight, b.getHeight())));

  // All rows while they leave the strip its least height, else the whole rows that do.
  const int numRows = rows.size();
  // For example, at height 400 the title leaves 360 and the strip's minimum leaves 308: four rows
  // need 320, so the list scrolls and shows three.
  const bool scrolls = numRows * kRowHeight > juce::jmax(0, b.getHeight() - kMinStripHeight);
  const int shown = scrolls ? juce::jmax(0, b.getHeight() - kMinStripHeight) / kRowHeight : numRows;
  // Losing a row can leave the old position too far down: with 8 rows, 5 shown and row 3 on top,
  // dropping to 7 rows pulls it back to 2.
  firstShownRow = juce::jlimit(0, numRows - shown, firstShownRow);
  const juce::Rectangle<int> rowsArea = b.removeFromTop(shown * kRowHeight);
  for (int i = 0; i < numRows; i++) {
    Row* row = rows.getUnchecked(i);
    // With firstShownRow at 2, row 0 gets slot -2, which is 160 pixels above the first visible
    // place.
    const int slot = i - firstShownRow;  // rows scrolled away keep their place above or below, hidden
    const juce::Rectangle<int> slotBounds(0, rowsArea.getY() + slot * kRowHeight, getWidth(), kRowHeight);
    row->setBounds(slotBounds.reduced(kRowInset));
    row->setVisible(slot >= 0 && slot < shown);
  }
  // In the rows' right margin, beside them.
  rowsScrollBar.setBounds(rowsArea.withTrimmedLeft(juce::jmax(0, rowsArea.getWidth() - kRowInset)));
  // The limits go first because the current range is clipped to them. Neither call notifies, so
  // the layout doesn't trigger scrollBarMoved and call itself again.
  rowsScrollBar.setRangeLimits(0.0, double(numRows), juce::dontSendNotification);
  rowsScrollBar.setCurrentRange(double(firstShownRow), double(shown), juce::dontSendNotification);
  rowsScrollBar.setVisible(scrolls);

  // Taken from the bottom of what the rows left, so any spare height becomes a gap above the strip
  // rather than a taller button.
  const juce::Rectangle<int> strip = b.removeFromBottom(juce::jmin(kBottomStripHeight, b.getHeight()));
  addressBox.setBounds(strip.reduced(kBottomStripInset));
  connectManuallyButton.setBounds(strip);
}
