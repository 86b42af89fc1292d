// ChannelSelectorView: the control pane's channel choice: a combo box with "None" (item id -1) and
// one item per input channel 0 to 31 (item id = channel + 1), whose texts "k: name" follow the
// channel names the connected system reports. The user's choice (a click or the mouse wheel over
// the box) goes out through onChannelSelected; a channel set from outside is shown without being
// reported.
//
// When the name of the selected channel changes, the box shows the new text and reports the same
// channel once more, later (the framework selects the item again by its text): the control pane
// stores it in the parameter store, which already holds it.
//
// Lives on the message thread. The client is lent and must outlive the view.
#ifndef GUI_VIEWS_CHANNELSELECTORVIEW_H
#define GUI_VIEWS_CHANNELSELECTORVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "gui/views/DescribedView.h"
#include "zonegram/ZonegramMultiChannelSubscriber.h"

class ChannelSelectorView : public juce::Component,
                            public juce::ComboBox::Listener,
                            public ZonegramMultiChannelSubscriber,
                            public DescribedView {
 public:
  /** The item id of "None". */
  static constexpr int noneId = -1;
  static const char* const noneText;

  explicit ChannelSelectorView(ZonegramClient& client);

  /** The channel the user chose, -1 for "None". */
  std::function<void(int)> onChannelSelected;

  /** The zero-based channel of the selected item, -1 for "None" or no item. */
  int getSelectedChannel() const;
  /** Selects the item of the channel ("None" for a negative one) without reporting it. */
  void setSelectedChannel(int channel);

  void comboBoxChanged(juce::ComboBox*) override;
  void channelNameChanged(int channel, const juce::String& name) override;

  void paint(juce::Graphics&) override;
  void resized() override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  /** Shows the names the value gateway already holds: they were delivered while this view's base
   *  was being built, before the view could take them. */
  void showHeldNames();

  const int numChannels = kNumChannels;
  juce::ComboBox comboBox;
  int selectedId = noneId;  // the item id last selected, by the user or from outside

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChannelSelectorView)
};

#endif
