// ControlPaneView: the single-channel page's big pane, which drives one input channel of the
// connected system: the position pad at the left and, in a column at the right, the channel
// selector, the names of maps A and B, the crossfade, the spread, the trajectory transport and the
// rate.
//
// It is a channel subscriber: what the system reports for the selected channel is shown in the
// child views (never reported back, since a view set from outside calls none of its callbacks),
// and the user's moves go out through the subscriber's sends. It is also a listener of the
// parameter store, which holds the selected channel: the selector writes the store, and the store
// (changed here, by the console or by a restored state) selects the channel here. While the user
// holds a control, the pane holds one touch of it on the client, for the channel the selector
// shows, so that the plug-in holds a gesture towards the host.
//
// Values on the way: position wire -1000..1000, pad -1..1; crossfade wire -1..1, slider
// -100..100; spread in percent here and divided by 100 on the wire; the rate unchanged.
//
// Lives on the message thread. The client and the parameter store are lent and outlive the pane.
#ifndef GUI_VIEWS_CONTROLPANEVIEW_H
#define GUI_VIEWS_CONTROLPANEVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/ChannelSelectorView.h"
#include "gui/views/CrossfadeSliderView.h"
#include "gui/views/PannerView.h"
#include "gui/views/RateSliderView.h"
#include "gui/views/SpreadSliderView.h"
#include "gui/views/TrajectoryTransportView.h"
#include "gui/views/ZonegramSelectionView.h"
#include "plugin/PluginParametersBase.h"
#include "util/TouchCounter.h"
#include "zonegram/ZonegramSingleChannelSubscriber.h"

class ControlPaneView : public juce::Component,
                        public ZonegramSingleChannelSubscriber,
                        public PluginParametersBase::Listener {
 public:
  /** The subscriber's name in log texts. */
  static const char* const subscriberName;

  /** Builds the views and wires them, then listens to the store, which selects its channel here
   *  and so subscribes the pane to it. */
  ControlPaneView(ZonegramClient& client, PluginParametersBase& parameters);
  /** Releases the touches still held (closing the editor mid-drag ends them), then the views go,
   *  then the pane leaves the store and last the client and the gateways. */
  ~ControlPaneView() override;

  /** The pad's rim: mapNone without maps, else mapA while the crossfade slider is at or below 0
   *  and mapB above it. */
  void updatePannerColour();

  void paint(juce::Graphics&) override;
  void resized() override;

  // ======== ZonegramSingleChannelSubscriber
  void positionChanged(const zorbel::Point& position) override;
  void zonegramMapNameChanged(bool isMapA, const juce::String& name) override;
  void zonegramMapsChanged(int mapIdA, int mapIdB) override;
  void crossfadeChanged(float crossfade) override;
  void spreadChanged(float spreadPercent) override;
  void rateChanged(float rate) override;
  void trajectoryNameChanged(const juce::String& name) override;
  void trajectoryIdChanged(int trajectoryId) override;
  void trajectoryStateChanged(const TrajectoryState& state) override;

  // ======== PluginParametersBase::Listener
  void selectedChannelIndexChanged(int channel) override;

 private:
  using TouchOperation = TouchCounter::ReleaseFunction (ZonegramClient::*)(int channel);

  /** A gesture start holds a new touch of the selected channel in the handle (the one it held is
   *  released); an end releases the held one. */
  void gestureChanged(TouchHandle& handle, TouchOperation touch, bool started);
  /** The crossfade slider's availability for the assigned maps, showing crossfadeValue while
   *  both are assigned, and the rim that goes with it. */
  void showMapAvailability();

  ZonegramClient* client;            // lent
  PluginParametersBase* parameters;  // lent
  TouchHandle listenerRemover;       // leaves the store's listeners
  PannerView panner;
  ChannelSelectorView channelSelector;
  ZonegramSelectionView zonegramSelection;
  CrossfadeSliderView crossfadeSlider;
  SpreadSliderView spreadSlider;
  TrajectoryTransportView trajectoryTransport;
  RateSliderView rateSlider;
  // The channel's crossfade as the system last reported it or the user last set it (slider
  // units). While only one map is assigned the slider rests at that map's end instead, and shows
  // this value again once both are.
  double crossfadeValue = 0.0;
  TouchHandle xyTouch;
  TouchHandle crossfadeTouch;
  TouchHandle spreadTouch;
  TouchHandle rateTouch;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ControlPaneView)
};

#endif
