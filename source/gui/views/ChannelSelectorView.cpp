/*
 * Fills a combo box once with "None" and the channels, then keeps the item texts, the box's
 * selection and selectedId in step. A choice in the box arrives in comboBoxChanged and goes out as
 * a zero-based channel; setSelectedChannel works the other way and notifies nobody. A name update
 * rewrites one item and, if that item is selected, the text the box shows.
 */
#include "gui/views/ChannelSelectorView.h"

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "gui/views/EditorStyle.h"
#include "util/ZorbelStringConversion.h"

namespace {

constexpr int kInset = 8;
constexpr char kSeparator[] = ": ";

// The channel's name comes from the system: shown as outside text is (shownText), on one line.
juce::String itemText(int id, const juce::String& name) {
  // The number in front keeps the texts distinct even when two channels share a name; the
  // selection by text in channelNameChanged relies on that.
  return juce::String(id) + kSeparator + shownText(name);
}

}  // namespace

const char* const ChannelSelectorView::noneText = "None";

ChannelSelectorView::ChannelSelectorView(ZonegramClient& client) : ZonegramMultiChannelSubscriber(client) {
  comboBox.addItem(noneText, noneId);
  for (int id = 1; id <= numChannels; id++) comboBox.addItem(itemText(id, {}), id);
  comboBox.setScrollWheelEnabled(true);
  const auto& palette = EditorStyle::get().palette;
  comboBox.setColour(juce::ComboBox::textColourId, palette.textOnLight);
  comboBox.setColour(juce::ComboBox::arrowColourId, palette.textOnLight);
  addAndMakeVisible(comboBox);
  comboBox.addListener(this);
  // Has to follow the loop above, because a name can only be put into an item that already exists.
  showHeldNames();
}

void ChannelSelectorView::showHeldNames() {
  for (int channel = 0; channel < numChannels; channel++) {
    const orvacommon::ControlPointAddress address(orvacommon::CPK_MatrixRow, orvacommon::CPK_Name,
                                                  zorbel::uint16(channel));
    const orvacommon::ControlPointValue* held = GetGateway()->GetCachedControlPointValue(address);
    if (held != nullptr && held->GetType() != orvacommon::CPV_TYPE_UNSET) ControlPointValueUpdated(address, *held);
  }
}

int ChannelSelectorView::getSelectedChannel() const {
  // "None" is item 0 and channel k is item k + 1, in the order the constructor added them, so
  // index 5 is channel 4. With nothing selected the index is -1, which also gives -1.
  const int index = comboBox.getSelectedItemIndex();
  return index > 0 ? index - 1 : -1;
}

void ChannelSelectorView::setSelectedChannel(int channel) {
  selectedId = channel < 0 ? noneId : channel + 1;
  comboBox.setSelectedId(selectedId, juce::dontSendNotification);
}

void ChannelSelectorView::comboBoxChanged(juce::ComboBox*) {
  const int id = comboBox.getSelectedId();
  selectedId = id;
  const int channel = id < 1 ? -1 : id - 1;
  if (onChannelSelected) onChannelSelected(channel);
}

void ChannelSelectorView::channelNameChanged(int channel, const juce::String& name) {
  if (channel < 0 || channel >= numChannels) return;  // no item of its own
  const int id = channel + 1;
  const juce::String text = itemText(id, name);
  // The item is renamed first: this leaves the text shown in the box as it was, and setText below
  // can only find the item once it carries the new text.
  comboBox.changeItemText(id, text);
  // The box finds the item by this text and selects its id again; the change it reports comes
  // later and passes on the same channel.
  if (selectedId == id) comboBox.setText(text, juce::sendNotificationAsync);
}

void ChannelSelectorView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  g.setColour(style.palette.selectorBackground);
  g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
}

void ChannelSelectorView::resized() { comboBox.setBounds(getLocalBounds().reduced(kInset)); }

void ChannelSelectorView::describeFacts(ViewFacts& facts) const {
  facts.number("selectedId", selectedId);
  facts.number("selectedChannel", getSelectedChannel());
}
