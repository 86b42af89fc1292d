#include "gui/views/RootView.h"

#include "automation/IAutomationUpdateGateway.h"
#include "controlpoints/gateways/IControlPointValueUpdateGateway.h"
#include "gui/views/EditorStyle.h"
#include "net/IPAddress.h"
#include "util/ZorbelStringConversion.h"

const char* const RootView::noDisplayName = "n/a";

RootView::RootView(PluginParametersBase& parameters, ZonegramClient& clientToUse)
    : client(clientToUse),
      discoveryView(clientToUse, context),
      singleChannelView(parameters, clientToUse, context) {
  const auto& style = EditorStyle::get();
  setSize(style.width, style.height);
  setLookAndFeel(&lookAndFeel);
  addAndMakeVisible(discoveryView);
  addChildComponent(singleChannelView);

  client.addListener(this);
  if (client.isConnected()) context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);

  // Called at once with the selected page, so the visible page matches it from the start.
  pageSubscription = context.selectedPage.add([this](WindowContext::SelectedPage page) {
    discoveryView.setVisible(page == WindowContext::SelectedPage::Discovery);
    singleChannelView.setVisible(page == WindowContext::SelectedPage::SingleChannel);
  });
}

RootView::~RootView() {
  setLookAndFeel(nullptr);
  client.removeListener(this);
  pageSubscription.release();
  // The members go next (pages, look and feel, context); then the automation and the value
  // subscriber bases leave their gateways.
}

void RootView::coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) {
  ChangeAutomationGateway(module.GetAutomationGateway());
  ChangeGateway(module.GetMixerGateway(), false);
  context.connectedSystemName.set(displayNameOf(module));
  context.selectedPage.set(WindowContext::SelectedPage::SingleChannel);
}

void RootView::updatePageFromConnectionState() {
  const bool connected = GetAutomationGateway()->IsConnected() && GetGateway()->IsConnected();
  context.selectedPage.set(connected ? WindowContext::SelectedPage::SingleChannel
                                     : WindowContext::SelectedPage::Discovery);
}

juce::String RootView::displayNameOf(const orvacommon::CoreConnectionModule& module) {
  // A name from the network is shown as outside text is (shownText), on one line.
  const juce::String name = shownText(toJuceString(module.GetSystemName()));
  if (name.isNotEmpty()) return name;
  // A module made for a name carries the invalid address: it has no address to show.
  const orvacommon::CoreConnectionTarget& target = module.GetTarget();
  if (target.IsValid()) {
    // The endpoint's own text: the port is the low 16 bits of the target's word, shown when not 0.
    const zorbel::IPAddressAndPort endpoint(target.GetAddress(), zorbel::uint16(target.GetPortWord() & 0xFFFF));
    if (endpoint.ToString(false).HasChars()) return toJuceString(endpoint.ToString(true));
  }
  return noDisplayName;
}

void RootView::paint(juce::Graphics& g) { g.fillAll(EditorStyle::get().palette.paneBackground); }

void RootView::resized() {
  discoveryView.setBounds(getLocalBounds());
  singleChannelView.setBounds(getLocalBounds());
}
