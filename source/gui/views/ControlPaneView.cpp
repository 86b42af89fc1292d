#include "gui/views/ControlPaneView.h"

#include <initializer_list>

#include "gui/views/EditorStyle.h"
#include "zonegram/ZonegramClient.h"

namespace {

constexpr float kPositionScale = 1000.0f;  // wire units per pad unit
constexpr float kPercent = 100.0f;         // slider units per wire unit (crossfade, spread)
constexpr int kPannerInset = 8;
constexpr int kColumnTop = 4;
constexpr int kColumnBottom = 4;
constexpr int kColumnRight = 8;
constexpr float kSelectorGrow = 0.68f;
constexpr float kItemGrow = 1.0f;
constexpr float kOutlineWidth = 1.0f;
const juce::FlexItem::Margin kItemMargin(4.0f, 0.0f, 4.0f, 0.0f);

}  // namespace

const char* const ControlPaneView::subscriberName = "Control Pane";

ControlPaneView::ControlPaneView(ZonegramClient& clientToUse, PluginParametersBase& parametersToUse)
    : ZonegramSingleChannelSubscriber(clientToUse, subscriberName),
      client(&clientToUse),
      parameters(&parametersToUse),
      channelSelector(clientToUse) {
  channelSelector.onChannelSelected = [this](int channel) { parameters->setSelectedChannelIndex(channel, nullptr); };

  panner.onPositionChanged = [this](juce::Point<float> p) {
    sendPositionUpdate(p.x * kPositionScale, p.y * kPositionScale);
  };
  panner.onGestureChanged = [this](bool started) { gestureChanged(xyTouch, &ZonegramClient::touchXY, started); };
  addAndMakeVisible(panner);
  addAndMakeVisible(channelSelector);
  addAndMakeVisible(zonegramSelection);

  crossfadeSlider.onValueChange = [this](float v) {
    crossfadeValue = v;
    sendCrossfade(v / kPercent);
    updatePannerColour();
  };
  crossfadeSlider.onGestureChanged = [this](bool started) {
    gestureChanged(crossfadeTouch, &ZonegramClient::touchCrossfade, started);
  };
  addAndMakeVisible(crossfadeSlider);

  spreadSlider.onValueChange = [this](float v) { sendSpread(v / kPercent); };
  spreadSlider.onGestureChanged = [this](bool started) {
    gestureChanged(spreadTouch, &ZonegramClient::touchSpread, started);
  };
  addAndMakeVisible(spreadSlider);

  trajectoryTransport.onPlay = [this] {
    trajectoryTransport.setPlaying(true);
    sendTrajectoryState(TrajectoryState::Play);
  };
  trajectoryTransport.onPause = [this] {
    trajectoryTransport.setPlaying(false);
    sendTrajectoryState(TrajectoryState::Pause);
  };
  trajectoryTransport.onStop = [this] {
    trajectoryTransport.setPlaying(false);
    sendTrajectoryState(TrajectoryState::Stop);
  };
  addAndMakeVisible(trajectoryTransport);

  rateSlider.onValueChange = [this](float v) { sendRate(v); };
  rateSlider.onGestureChanged = [this](bool started) {
    gestureChanged(rateTouch, &ZonegramClient::touchRate, started);
  };
  addAndMakeVisible(rateSlider);

  // What the subscriber knows of the maps so far (nothing, unless the client's connection
  // delivered them while the base was built). The bulls-eye stays visible: it is hidden only
  // once the system reports that the channel has no map, so a channel whose maps are still on
  // their way shows no flicker of a missing marker.
  showMapAvailability();

  // Selects the stored channel here and subscribes to it: its values arrive during this call.
  listenerRemover = parameters->addListener(this, true);
}

ControlPaneView::~ControlPaneView() {
  // The touch handles go before the views; no view may reach them while it goes.
  panner.onGestureChanged = nullptr;
  crossfadeSlider.onGestureChanged = nullptr;
  spreadSlider.onGestureChanged = nullptr;
  rateSlider.onGestureChanged = nullptr;
}

void ControlPaneView::gestureChanged(TouchHandle& handle, TouchOperation touch, bool started) {
  if (started)
    handle = (client->*touch)(channelSelector.getSelectedChannel());
  else
    handle.release();
}

// ======== What the system reports

void ControlPaneView::positionChanged(const zorbel::Point& position) {
  panner.setPosition({position.x / kPositionScale, position.y / kPositionScale});
}

void ControlPaneView::zonegramMapNameChanged(bool isMapA, const juce::String& name) {
  zonegramSelection.setMapName(isMapA, name);
  showMapAvailability();
}

void ControlPaneView::zonegramMapsChanged(int mapIdA, int mapIdB) {
  panner.setBullsEyeVisible(!(mapIdA < 0 && mapIdB < 0));
  updatePannerColour();
}

void ControlPaneView::crossfadeChanged(float crossfade) {
  crossfadeValue = double(crossfade * kPercent);
  // With one map the slider stays at that map's end: the value is shown once both are assigned.
  if (isMapAssigned(0) && isMapAssigned(1)) crossfadeSlider.setValue(float(crossfadeValue));
  updatePannerColour();
}

void ControlPaneView::spreadChanged(float spreadPercent) { spreadSlider.setValue(spreadPercent); }

void ControlPaneView::rateChanged(float rate) { rateSlider.setValue(rate); }

void ControlPaneView::trajectoryNameChanged(const juce::String& name) { trajectoryTransport.setTrajectoryName(name); }

void ControlPaneView::trajectoryIdChanged(int trajectoryId) {
  trajectoryTransport.setButtonsVisible(trajectoryId >= 0);
}

void ControlPaneView::trajectoryStateChanged(const TrajectoryState& state) {
  trajectoryTransport.setPlaying(state == TrajectoryState::Play);
}

void ControlPaneView::showMapAvailability() {
  crossfadeSlider.setMapAvailability(isMapAssigned(0), isMapAssigned(1), crossfadeValue);
  // The slider may have moved to a map's end: the rim follows the slider as it is now.
  updatePannerColour();
}

void ControlPaneView::updatePannerColour() {
  const auto& palette = EditorStyle::get().palette;
  if (!isMapAssigned(0) && !isMapAssigned(1))
    panner.setRimColour(palette.mapNone);
  else
    panner.setRimColour(crossfadeSlider.getValue() <= 0.0 ? palette.mapA : palette.mapB);
}

// ======== The selected channel

void ControlPaneView::selectedChannelIndexChanged(int channel) {
  channelSelector.setSelectedChannel(channel);
  subscribeToChannel(channel);
  rateSlider.setSliderEnabled(channel >= 0);
  spreadSlider.setSliderEnabled(channel >= 0);
}

// ======== Look and layout

void ControlPaneView::paint(juce::Graphics& g) {
  const auto& style = EditorStyle::get();
  const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
  g.setColour(style.palette.paneBackground);
  g.fillRoundedRectangle(bounds, style.cornerSize);
  g.drawRoundedRectangle(bounds, style.cornerSize, kOutlineWidth);
}

void ControlPaneView::resized() {
  const int side = juce::jmin(getWidth(), getHeight());
  panner.setBounds(juce::Rectangle<int>(0, 0, side, side).reduced(kPannerInset));

  juce::Rectangle<int> column = getLocalBounds().withTrimmedLeft(side);
  column.removeFromTop(kColumnTop);
  column.removeFromBottom(kColumnBottom);
  column.removeFromRight(kColumnRight);

  juce::FlexBox box;
  box.flexDirection = juce::FlexBox::Direction::column;
  box.flexWrap = juce::FlexBox::Wrap::noWrap;
  box.alignContent = juce::FlexBox::AlignContent::stretch;
  box.alignItems = juce::FlexBox::AlignItems::stretch;
  box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
  box.items.add(juce::FlexItem(channelSelector).withFlex(kSelectorGrow).withMargin(kItemMargin));
  for (juce::Component* item : std::initializer_list<juce::Component*>{
           &zonegramSelection, &crossfadeSlider, &spreadSlider, &trajectoryTransport, &rateSlider})
    box.items.add(juce::FlexItem(*item).withFlex(kItemGrow).withMargin(kItemMargin));
  box.performLayout(column);
}
