// RootView: the one child of the editor, filling it. It owns the editor's look and feel (set on
// this view, so the whole tree draws with it whatever the process default is), the two pages and
// the WindowContext through which the pages switch and learn the connected system's name. Exactly
// one page is visible: the one WindowContext::selectedPage names.
//
// The page follows the connection: a new connection module selects the single-channel page (the
// module's system name, else its address, else "n/a", becomes the context's system name), and
// every connection-state change of either gateway selects the single-channel page when both are
// connected and the discovery page otherwise. The list's row click, an accepted manual address
// and the system configuration pane's button set the page too. Changing the page never connects
// or disconnects anything.
//
// It registers with the client and with the module's two gateways only to hear their connection
// state (no subscriptions), at most one gateway of each kind at a time, and leaves all three in
// its destructor. Lives on the message thread; the parameter store and the client are lent and
// outlive the view.
#ifndef GUI_VIEWS_ROOTVIEW_H
#define GUI_VIEWS_ROOTVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "automation/IAutomationSubscriber.h"
#include "controlpoints/gateways/IControlPointValueSubscriber.h"
#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/DiscoveryView.h"
#include "gui/views/SingleChannelView.h"
#include "gui/views/WindowContext.h"
#include "plugin/PluginParametersBase.h"
#include "util/TouchHandle.h"
#include "zonegram/IZonegramClientSubscriber.h"
#include "zonegram/ZonegramClient.h"

class RootView : public juce::Component,
                 private IZonegramClientSubscriber,
                 private orvacommon::IControlPointValueSubscriber,
                 private orvacommon::IAutomationSubscriber {
 public:
  /** The display name of a module with neither a system name nor an address. */
  static const char* const noDisplayName;

  /** Builds the tree, sizes itself to the editor, registers with the client (which tells it of
   *  the current module at once) and shows the selected page. */
  RootView(PluginParametersBase& parameters, ZonegramClient& client);
  /** Leaves the look and feel, the client, the page callback; the pages go; last the automation
   *  and then the value gateway are left. */
  ~RootView() override;

  /** Moves to the module's gateways, publishes its display name and selects the single-channel
   *  page, whether or not the module is connected yet. */
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& module) override;
  /** SingleChannel when both registered gateways are connected, else Discovery; set (and every
   *  page callback called) also when the page stays the same. */
  void updatePageFromConnectionState();

  /** The system name (as outside text is shown: shownText), else the target as an endpoint text
   *  ("[address]:port" with the low 16 bits of its port word, the bare address when they are 0),
   *  else noDisplayName. */
  static juce::String displayNameOf(const orvacommon::CoreConnectionModule& module);

  WindowContext& getWindowContext() { return context; }
  DiscoveryView& getDiscoveryView() { return discoveryView; }
  SingleChannelView& getSingleChannelView() { return singleChannelView; }

  void paint(juce::Graphics&) override;
  void resized() override;

 private:
  void MixerGatewayConnectionStateChanged() override { updatePageFromConnectionState(); }
  void AutomationGatewayConnectionStateChanged() override { updatePageFromConnectionState(); }

  WindowContext context;
  ZonegramClient& client;
  CustomLookAndFeel lookAndFeel;
  DiscoveryView discoveryView;
  SingleChannelView singleChannelView;
  TouchHandle pageSubscription;  // last: the page callback goes before the pages it shows

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RootView)
};

#endif
