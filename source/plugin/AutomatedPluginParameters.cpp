/*
 * Builds the plug-in's host parameters in four groups and links them to the connected system. A
 * host change runs a proxy's bound function, which sends the value or sets a switch in the state
 * tree; a report from the system goes through the proxy setters, which do not run that function.
 * Snapshot numbers go through three SnapshotParameters sets instead, and their last numbers are
 * kept in a child of the tree for saving. The switches in the tree decide at the moment of sending
 * whether mix level and snapshot numbers go out. The proxies and sets must exist before the first
 * save of numbers and must go before the parameters do.
 */
#include "plugin/AutomatedPluginParameters.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <optional>
#include <utility>

#include "plugin/DiscreteAudioParameterInt.h"

namespace {

constexpr char kNoAudioProcessorParameters[] = "No valid AudioProcessorParameters found";
constexpr char kRestoredState[] = "Restored state:";
// The tree's XML is passed as an argument to this format, because braces inside a format string
// would be read as placeholders.
constexpr char kRestoredStateTree[] = "{}";

// ======== Groups
constexpr char kRootGroupId[] = "group";
constexpr char kGroupSeparator[] = " | ";
constexpr char kPositionGroupId[] = "position";
constexpr char kPositionGroupName[] = "Position";
constexpr char kChannelGroupId[] = "channel";
constexpr char kChannelGroupName[] = "Channel";
constexpr char kSnapshotsGroupId[] = "snapshots";
constexpr char kSnapshotsGroupName[] = "Snapshots";
constexpr char kSystemGroupId[] = "system";
constexpr char kSystemGroupName[] = "System";

// ======== Parameter names (the ids are those of PluginParametersBase::Ids)
constexpr char kXName[] = "X";
constexpr char kYName[] = "Y";
constexpr char kCrossfadeName[] = "Crossfade";
constexpr char kSpreadName[] = "Spread";
constexpr char kRateName[] = "Rate";
constexpr char kTrajectoryStateName[] = "Trajectory state";
constexpr char kMixSnapshotsEnabledName[] = "Mix snapshots enabled";
constexpr char kChannelSnapshotsEnabledName[] = "Channel snapshots enabled";
constexpr char kSystemSnapshotsEnabledName[] = "System snapshots enabled";
constexpr char kSelectedChannelName[] = "Selected channel";
constexpr char kMixLevelName[] = "Mix level";
constexpr char kMixLevelEnabledName[] = "Mix level enabled";
// The index into these names is cast to and from TrajectoryState, so their order must follow that
// enum's numbers.
const char* const kTrajectoryStateChoices[] = {"Stop", "Pause", "Play"};
constexpr int kNumTrajectoryStates = 3;

// Each definition runs through hundreds, tens, ones and confirmation, an id followed by its name.
// Hosts and saved sessions know a parameter by its id, so a changed id loses its automation, while
// a name is only shown.
const SnapshotParameters::Definition kMixSnapshotDefinition = {
    "ZGL_MixSnapshot100s", "Mix snapshot 100s", "ZGL_MixSnapshot10s",          "Mix snapshot 10s",
    "ZGL_MixSnapshot1s",   "Mix snapshot 1s",   "ZGL_MixSnapshotConfirmation", "Mix snapshot confirm"};
const SnapshotParameters::Definition kChannelSnapshotDefinition = {
    "ZGL_ChannelSnapshot100s", "Channel snapshot 100s", "ZGL_ChannelSnapshot10s",          "Channel snapshot 10s",
    "ZGL_ChannelSnapshot1s",   "Channel snapshot 1s",   "ZGL_ChannelSnapshotConfirmation", "Channel snapshot confirm"};
const SnapshotParameters::Definition kSystemSnapshotDefinition = {
    "ZGL_SystemSnapshot100s", "System snapshot 100s", "ZGL_SystemSnapshot10s",          "System snapshot 10s",
    "ZGL_SystemSnapshot1s",   "System snapshot 1s",   "ZGL_SystemSnapshotConfirmation", "System snapshot confirm"};

// ======== Ranges and defaults
constexpr float kPositionLimit = 1000.0f;
constexpr float kPositionInterval = 0.01f;
constexpr float kCrossfadeLimit = 100.0f;
constexpr float kCrossfadeDefault = -100.0f;
constexpr float kSpreadMaximum = 100.0f;
constexpr float kPercentInterval = 0.1f;
constexpr float kRateLimit = 10.0f;
// Used as a symmetric skew, a value below 1 gives the middle of the range more travel. Rate 1 lies
// 0.1 of the way from the middle to the end; 0.1 to the power 0.6 is about 0.25, so its normalised
// value is about 0.63 instead of 0.55.
constexpr float kRateSkew = 0.6f;
constexpr float kRateDefault = 1.0f;
// The parameter runs from 0, which means no channel, so it has 33 values for 32 channels.
constexpr int kSelectedChannelMaximum = 32;
constexpr int kSelectedChannelDefault = 1;  // the first channel
constexpr float kMixLevelMinimum = -90.0f;
constexpr float kMixLevelMaximum = 10.0f;
constexpr float kMixLevelInterval = 0.01f;
// A symmetric skew above 1 does the opposite of kRateSkew: it squeezes the middle, -40, and
// spreads the ends. Level 0 lies 0.8 of the way from the middle to the top; 0.8 squared is 0.64,
// which gives a normalised value of 0.82 instead of 0.9.
constexpr float kMixLevelSkew = 2.0f;

/** Crossfade and spread travel to and from the system divided by 100. */
constexpr float kTravelScale = 100.0f;
constexpr int kSpreadTextDecimals = 1;

/** log10 of 101: the spread parameter's 100 stands for 100 percent. */
const float kLogOf101 = std::log10(101.0f);

std::unique_ptr<juce::AudioParameterFloat> floatParameter(const juce::Identifier& id, const char* name,
                                                          juce::NormalisableRange<float> range, float defaultValue,
                                                          juce::AudioParameterFloatAttributes attributes = {}) {
  return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID(id.toString()), name, range, defaultValue,
                                                     attributes);
}

std::unique_ptr<juce::AudioParameterBool> boolParameter(const juce::Identifier& id, const char* name) {
  return std::make_unique<juce::AudioParameterBool>(juce::ParameterID(id.toString()), name, false);
}

std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup(const char* id, const char* name) {
  return std::make_unique<juce::AudioProcessorParameterGroup>(id, name, kGroupSeparator);
}

}  // namespace

// ============================================================================================
AutomatedPluginParameters::AutomatedPluginParameters(juce::AudioProcessor& owner, ZonegramClient& client)
    : PluginParametersBase(), ZonegramSingleChannelSubscriber(client, kSubscriberName), processor(owner) {
  // This must come before the save below, which does nothing as long as a snapshot set is missing.
  createParameters();
  // The saved child exists from the start, as every save on the message thread writes it.
  updateStateFromParameters();
}

AutomatedPluginParameters::~AutomatedPluginParameters() {
  // The host hears the end of every gesture it heard begin, also of those the instance takes along.
  for (int subject = 0; subject < int(gestureChannels.size()); subject++)
    if (gestureChannels[size_t(subject)] != kNoGesture) touchEnded(gestureChannels[size_t(subject)], subject);
  // The gestures above had to end while these pointers were still set. They are cleared before the
  // proxies they point to, so that a setter or report arriving during the teardown finds null and
  // skips its parameter.
  xProxy = yProxy = crossfadeProxy = spreadProxy = rateProxy = trajectoryStateProxy = nullptr;
  mixLevelProxy = mixLevelEnabledProxy = selectedChannelProxy = nullptr;
  mixSnapshotsEnabledProxy = channelSnapshotsEnabledProxy = systemSnapshotsEnabledProxy = nullptr;
  // The proxies take themselves off their parameters here, while the processor still owns those
  // parameters alive.
  proxies.clear();
  systemSnapshots.reset();
  channelSnapshots.reset();
  mixSnapshots.reset();
}

// ======== Building

AudioParameterProxy* AutomatedPluginParameters::addParameter(const juce::String& id,
                                                             std::unique_ptr<juce::RangedAudioParameter> parameter,
                                                             std::function<void(float)> boundFunction,
                                                             juce::AudioProcessorParameterGroup& group) {
  auto proxy = std::make_unique<AudioParameterProxy>(*parameter, std::move(boundFunction));
  // An id filed already keeps its proxy; the new one leaves its parameter as it goes.
  AudioParameterProxy* const filed = proxies.try_emplace(id, std::move(proxy)).first->second.get();
  // Only the ownership moves to the group; the parameter stays at its address, so the proxy's
  // pointer to it remains good.
  group.addChild(std::move(parameter));
  return filed;
}

void AutomatedPluginParameters::createParameters() {
  auto root = std::make_unique<juce::AudioProcessorParameterGroup>(kRootGroupId, "", "");
  auto position = makeGroup(kPositionGroupId, kPositionGroupName);
  auto channel = makeGroup(kChannelGroupId, kChannelGroupName);
  auto snapshots = makeGroup(kSnapshotsGroupId, kSnapshotsGroupName);
  auto system = makeGroup(kSystemGroupId, kSystemGroupName);
  createPositionParameters(*position);
  createChannelParameters(*channel);
  createSnapshotParameters(*snapshots);
  createSystemParameters(*system);
  // The processor numbers the parameters in the order of the groups and of the parameters within
  // them, so moving a group or a parameter changes the indexes after it.
  root->addChild(std::move(position));
  root->addChild(std::move(channel));
  root->addChild(std::move(snapshots));
  root->addChild(std::move(system));
  processor.addParameterGroup(std::move(root));
}

void AutomatedPluginParameters::createPositionParameters(juce::AudioProcessorParameterGroup& group) {
  const Ids& ids = getIds();
  const juce::NormalisableRange<float> range(-kPositionLimit, kPositionLimit, kPositionInterval);
  // Each writes its axis over the other as the channel holds it (not while its trajectory plays,
  // when the system moves it): the other parameter's value, once the channel has answered.
  xProxy = addParameter(
      ids.x.toString(), floatParameter(ids.x, kXName, range, 0.0f),
      [this](float v) { sendPositionAxis(PositionAxis::X, v, yProxy->getValue()); }, group);
  // The function given to xProxy reads yProxy only when it is called. No host can change x before
  // createParameters hands the finished groups to the processor, so yProxy is set by then.
  yProxy = addParameter(
      ids.y.toString(), floatParameter(ids.y, kYName, range, 0.0f),
      [this](float v) { sendPositionAxis(PositionAxis::Y, v, xProxy->getValue()); }, group);
}

void AutomatedPluginParameters::createChannelParameters(juce::AudioProcessorParameterGroup& group) {
  const Ids& ids = getIds();
  crossfadeProxy = addParameter(
      ids.crossfade.toString(),
      floatParameter(ids.crossfade, kCrossfadeName,
                     juce::NormalisableRange<float>(-kCrossfadeLimit, kCrossfadeLimit, kPercentInterval, 1.0f, false),
                     kCrossfadeDefault),
      [this](float v) { sendCrossfade(v / kTravelScale); }, group);
  // The range itself is linear; the curve lies in the text function and in the function that
  // sends. At 50 the host's text reads 9.0, and about 0.0905 is sent, which is 9.05 percent
  // divided by 100.
  spreadProxy = addParameter(
      ids.spread.toString(),
      floatParameter(ids.spread, kSpreadName,
                     juce::NormalisableRange<float>(0.0f, kSpreadMaximum, kPercentInterval, 1.0f, false), 0.0f,
                     juce::AudioParameterFloatAttributes().withStringFromValueFunction(&spreadText)),
      [this](float v) { sendSpread(spreadPercentForParameter(v) / kTravelScale); }, group);
  rateProxy = addParameter(
      ids.rate.toString(),
      floatParameter(ids.rate, kRateName,
                     juce::NormalisableRange<float>(-kRateLimit, kRateLimit, kPercentInterval, kRateSkew, true),
                     kRateDefault),
      [this](float v) { sendRate(v); }, group);
  trajectoryStateProxy = addParameter(
      ids.trajectoryState.toString(),
      std::make_unique<juce::AudioParameterChoice>(juce::ParameterID(ids.trajectoryState.toString()),
                                                   kTrajectoryStateName, juce::StringArray(kTrajectoryStateChoices, kNumTrajectoryStates), 0),
      [this](float v) { sendTrajectoryState(TrajectoryState(int(std::lround(v)))); }, group);
}

void AutomatedPluginParameters::createSnapshotParameters(juce::AudioProcessorParameterGroup& group) {
  const Ids& ids = getIds();
  // The three switch parameters call the same setters as other callers do. Their write back to the
  // proxy ends at once, as the parameter already holds the value, but the coupling between the mix
  // and channel switches still takes effect.
  mixSnapshotsEnabledProxy =
      addParameter(ids.mixSnapshotsEnabled.toString(), boolParameter(ids.mixSnapshotsEnabled, kMixSnapshotsEnabledName),
                   [this](float v) { setMixSnapshotsEnabled(v != 0.0f); }, group);
  channelSnapshotsEnabledProxy = addParameter(
      ids.channelSnapshotsEnabled.toString(), boolParameter(ids.channelSnapshotsEnabled, kChannelSnapshotsEnabledName),
      [this](float v) { setChannelSnapshotsEnabled(v != 0.0f); }, group);
  systemSnapshotsEnabledProxy = addParameter(
      ids.systemSnapshotsEnabled.toString(), boolParameter(ids.systemSnapshotsEnabled, kSystemSnapshotsEnabledName),
      [this](float v) { setSystemSnapshotsEnabled(v != 0.0f); }, group);
  selectedChannelProxy = addParameter(
      ids.selectedChannelIndex.toString(),
      std::make_unique<DiscreteAudioParameterInt>(ids.selectedChannelIndex.toString(), kSelectedChannelName, 0,
                                                  kSelectedChannelMaximum, kSelectedChannelDefault),
      [this](float v) {
        // The parameter counts from 1 (0: no channel). Ties round to even, as the host's own
        // rounding of a plain value does.
        const int n = int(std::lrint(v));
        // The base version leaves out the override's write to selectedChannelProxy, which is where
        // n came from. Parameter 1 becomes index 0, and 0 becomes -1.
        PluginParametersBase::setSelectedChannelIndex(n - 1, nullptr);
        subscribeToChannel(n - 1);
      },
      group);

  // The switches are looked up in the tree for each number, so turning one on or off takes effect
  // without touching the set.
  mixSnapshots = std::make_unique<SnapshotParameters>(group, kMixSnapshotDefinition, [this](int n) {
    if (treeSwitch(getIds().mixSnapshotsEnabled)) sendMixSnapshot(n);
  });
  // A channel snapshot needs the mix switch as well as its own, the same rule that
  // setChannelSnapshotsEnabled keeps when it turns both on.
  channelSnapshots = std::make_unique<SnapshotParameters>(group, kChannelSnapshotDefinition, [this](int n) {
    if (treeSwitch(getIds().channelSnapshotsEnabled) && treeSwitch(getIds().mixSnapshotsEnabled))
      sendChannelSnapshot(n);
  });
  systemSnapshots = std::make_unique<SnapshotParameters>(group, kSystemSnapshotDefinition, [this](int n) {
    if (treeSwitch(getIds().systemSnapshotsEnabled)) sendSystemSnapshot(n);
  });
  // The sets get a question to ask, not a copy of the flag, so that they see its value at the time
  // they ask.
  for (SnapshotParameters* set : {mixSnapshots.get(), channelSnapshots.get(), systemSnapshots.get()})
    set->isRestoring = [this] { return restoreUnderWay; };
  // These functions dereference the set pointers, so they are attached only once all three sets
  // exist. The numbers the sets start with are saved by the constructor instead.
  mixSnapshots->onLastNumberChanged = [this] { saveLastNumber(getIds().mixSnapshots, *mixSnapshots); };
  channelSnapshots->onLastNumberChanged = [this] { saveLastNumber(getIds().channelSnapshots, *channelSnapshots); };
  systemSnapshots->onLastNumberChanged = [this] { saveLastNumber(getIds().systemSnapshots, *systemSnapshots); };
}

void AutomatedPluginParameters::createSystemParameters(juce::AudioProcessorParameterGroup& group) {
  const Ids& ids = getIds();
  mixLevelProxy = addParameter(
      ids.mixLevel.toString(),
      floatParameter(ids.mixLevel, kMixLevelName,
                     juce::NormalisableRange<float>(kMixLevelMinimum, kMixLevelMaximum, kMixLevelInterval,
                                                    kMixLevelSkew, true),
                     0.0f),
      [this](float v) {
        // With the switch off, the parameter still moves and can be automated, but its changes are
        // not sent.
        if (treeSwitch(getIds().mixLevelEnabled)) sendMixLevel(v);
      },
      group);
  mixLevelEnabledProxy =
      addParameter(ids.mixLevelEnabled.toString(), boolParameter(ids.mixLevelEnabled, kMixLevelEnabledName),
                   [this](float v) { setMixLevelEnabled(v != 0.0f); }, group);
}

AudioParameterProxy* AutomatedPluginParameters::getProxy(const juce::String& parameterId) const {
  // Only parameters that went through addParameter are found. The snapshot sets receive their
  // group directly and file nothing here, so their ids give null, as an unknown id does.
  const auto it = proxies.find(parameterId);
  return (it == proxies.end()) ? nullptr : it->second.get();
}

// ======== Spread

float AutomatedPluginParameters::spreadPercentForParameter(float v) {
  // Exponential, so that small spreads get most of the travel: 0 gives 0, 50 gives the square root
  // of 101 less 1, about 9.05, and 100 gives 100. Subtracting 1 is what brings the curve down to 0
  // at the start.
  return std::pow(10.0f, v / 100.0f * kLogOf101) - 1.0f;
}

float AutomatedPluginParameters::parameterForSpreadPercent(float percent) {
  // The inverse of spreadPercentForParameter: 0 gives 0, about 9.05 gives 50, and 100 gives 100.
  // The percentage must be above -1, or the logarithm has no finite value.
  return 100.0f * std::log10(percent + 1.0f) / kLogOf101;
}

juce::String AutomatedPluginParameters::spreadText(float v, int maximumLength) {
  // The text shows the percentage, not the parameter's own value: 50 reads "9.0". A maximumLength
  // of 0 or less means no limit, and a shorter limit simply cuts the text off.
  const juce::String text(spreadPercentForParameter(v), kSpreadTextDecimals, false);
  return (maximumLength > 0) ? text.substring(0, maximumLength) : text;
}

// ======== The setters

bool AutomatedPluginParameters::treeSwitch(const juce::Identifier& property) const {
  // A property that is missing from the tree reads as false, so a switch that was never set is
  // off.
  return bool(tree.getProperty(property));
}

void AutomatedPluginParameters::setSelectedChannelIndex(int index, Listener* excluded) {
  // The parameter comes last, and its proxy stores the value before notifying, so the bound
  // function does not run and subscribe a second time. Index 0 shows as 1 and index -1 as 0. The
  // null check covers calls made while there are no proxies, as during the teardown.
  PluginParametersBase::setSelectedChannelIndex(index, excluded);
  subscribeToChannel(index);
  if (selectedChannelProxy) selectedChannelProxy->setValue(float(index + 1));
}

void AutomatedPluginParameters::setMixLevelEnabled(bool enabled) {
  // The base setter runs first and the parameter follows. Writing the parameter does not come back
  // here, since the proxy takes the notification for its own value.
  PluginParametersBase::setMixLevelEnabled(enabled);
  if (mixLevelEnabledProxy) mixLevelEnabledProxy->setValue(enabled ? 1.0f : 0.0f);
}

void AutomatedPluginParameters::setSystemSnapshotsEnabled(bool enabled) {
  PluginParametersBase::setSystemSnapshotsEnabled(enabled);
  if (systemSnapshotsEnabledProxy) systemSnapshotsEnabledProxy->setValue(enabled ? 1.0f : 0.0f);
}

void AutomatedPluginParameters::setMixSnapshotsEnabled(bool enabled) {
  PluginParametersBase::setMixSnapshotsEnabled(enabled);
  if (!mixSnapshotsEnabledProxy) return;
  mixSnapshotsEnabledProxy->setValue(enabled ? 1.0f : 0.0f);
  // The channel parameter shows whether channel snapshots can be sent, so it drops to 0 along with
  // the mix switch. This write does not run setChannelSnapshotsEnabled, so it leaves the channel
  // switch in the tree alone; if that still says on when mix is enabled again, the parameter
  // returns to 1.
  if (channelSnapshotsEnabledProxy)
    channelSnapshotsEnabledProxy->setValue((enabled && treeSwitch(getIds().channelSnapshotsEnabled)) ? 1.0f : 0.0f);
}

void AutomatedPluginParameters::setChannelSnapshotsEnabled(bool enabled) {
  PluginParametersBase::setChannelSnapshotsEnabled(enabled);
  if (!channelSnapshotsEnabledProxy) return;
  // Turning channel snapshots off leaves the mix switch as it is; the coupling works only when
  // turning them on.
  if (!enabled) {
    channelSnapshotsEnabledProxy->setValue(0.0f);
    return;
  }
  // Channel numbers are sent only with both switches on, so enabling this one enables mix too. The
  // base setter is used because the override would also write the channel parameter, which is done
  // below.
  PluginParametersBase::setMixSnapshotsEnabled(true);
  if (mixSnapshotsEnabledProxy) mixSnapshotsEnabledProxy->setValue(1.0f);
  // The mix switch is read back from the tree, so that the channel parameter shows 1 only when the
  // condition for sending is really met.
  channelSnapshotsEnabledProxy->setValue(treeSwitch(getIds().mixSnapshotsEnabled) ? 1.0f : 0.0f);
}

// ======== Saved state

void AutomatedPluginParameters::saveLastNumber(const juce::Identifier& property, const SnapshotParameters& set) {
  // The child is made on first use, so callers need not care whether a restored tree had one. The
  // null undo manager keeps these writes out of any undo history.
  tree.getOrCreateChildWithName(getIds().audioProcessorParameters, nullptr)
      .setProperty(property, set.getLastSnapshotNumber(), nullptr);
}

void AutomatedPluginParameters::updateStateFromParameters() {
  // All three sets or nothing: a partly built object must not write a child with some of the
  // numbers missing.
  if (!mixSnapshots || !channelSnapshots || !systemSnapshots) return;
  saveLastNumber(getIds().mixSnapshots, *mixSnapshots);
  saveLastNumber(getIds().channelSnapshots, *channelSnapshots);
  saveLastNumber(getIds().systemSnapshots, *systemSnapshots);
}

void AutomatedPluginParameters::stateWasRestored() {
  const Ids& ids = getIds();
  const juce::ValueTree saved = tree.getChildWithName(ids.audioProcessorParameters);
  if (!saved.isValid()) {
    // Nothing is reported or sent in this case, but the save at the end still puts the current
    // numbers into a new child.
    SPDLOG_WARN(kNoAudioProcessorParameters);
  } else {
    // All three are read first: taking one as reported writes that family's number back into the
    // child, and must not hide the others' saved numbers.
    auto savedNumber = [&saved](const juce::Identifier& property) -> std::optional<int> {
      // A missing property would convert to 0 and pass for a saved number. The empty optional
      // keeps the two apart, and that family is then neither reported nor sent.
      if (!saved.hasProperty(property)) return std::nullopt;
      return int(saved.getProperty(property));
    };
    const std::optional<int> system = savedNumber(ids.systemSnapshots);
    const std::optional<int> mix = savedNumber(ids.mixSnapshots);
    const std::optional<int> channel = savedNumber(ids.channelSnapshots);
    if (system) {
      // The saved number is reported whatever the switch says; the switch decides only whether it
      // is also sent to the system. The other two families follow the same pattern.
      systemSnapshotChanged(*system);
      if (treeSwitch(ids.systemSnapshotsEnabled)) sendSystemSnapshot(*system);
    }
    if (mix) {
      mixSnapshotChanged(*mix);
      if (treeSwitch(ids.mixSnapshotsEnabled)) sendMixSnapshot(*mix);
    }
    if (channel) {
      channelSnapshotChanged(*channel);
      // The same two switches are required here as in the channel set's own send function, so a
      // restore cannot send what a host change would hold back.
      if (treeSwitch(ids.channelSnapshotsEnabled) && treeSwitch(ids.mixSnapshotsEnabled)) sendChannelSnapshot(*channel);
    }
    // The first line tells of it; the whole tree, long and written at every restore, only at
    // the debug level.
    SPDLOG_INFO(kRestoredState);
    SPDLOG_DEBUG(kRestoredStateTree, tree.toXmlString().toStdString());
  }
  // A saved state without some of the numbers gets them back, for saves from host threads.
  updateStateFromParameters();
}

// ======== Values from the system

void AutomatedPluginParameters::positionChanged(const zorbel::Point& position) {
  if (!xProxy || !yProxy) return;
  // For a moment the new x stands beside the old y. No such mixed position is sent, because these
  // setters do not run the functions that read the other axis.
  xProxy->setValueWithoutGesture(position.x);
  yProxy->setValueWithoutGesture(position.y);
}

void AutomatedPluginParameters::crossfadeChanged(float crossfade) {
  // Undoes the division made when sending: 0.5 becomes 50.
  if (crossfadeProxy) crossfadeProxy->setValueWithoutGesture(crossfade * kTravelScale);
}

void AutomatedPluginParameters::spreadChanged(float spreadPercent) {
  if (spreadProxy) spreadProxy->setValueWithoutGesture(parameterForSpreadPercent(spreadPercent));
}

void AutomatedPluginParameters::rateChanged(float rate) {
  if (rateProxy) rateProxy->setValueWithoutGesture(rate);
}

void AutomatedPluginParameters::trajectoryStateChanged(const TrajectoryState& state) {
  // This one is set inside a gesture, unlike the values around it. The trajectory state has no
  // case in forEachTouchedProxy, so no touch would bracket the change for the host.
  if (trajectoryStateProxy) trajectoryStateProxy->setValue(float(int(state)));
}

void AutomatedPluginParameters::mixSnapshotChanged(int number) {
  // Serves both reports from the system and stateWasRestored, which passes the saved number
  // through here. The same holds for the channel and system versions below.
  if (mixSnapshots) mixSnapshots->reportSnapshotNumber(number);
}

void AutomatedPluginParameters::channelSnapshotChanged(int number) {
  if (channelSnapshots) channelSnapshots->reportSnapshotNumber(number);
}

void AutomatedPluginParameters::systemSnapshotChanged(int number) {
  if (systemSnapshots) systemSnapshots->reportSnapshotNumber(number);
}

void AutomatedPluginParameters::mixLevelChanged(float level) {
  if (mixLevelProxy) mixLevelProxy->setValueWithoutGesture(level);
}

// ======== Touches

void AutomatedPluginParameters::forEachTouchedProxy(int touchSubject,
                                                    const std::function<void(AudioParameterProxy&)>& call) {
  AudioParameterProxy* touched = nullptr;
  switch (TouchSubject(touchSubject)) {
    // One touch on the position covers two parameters, so both are called, or neither when one is
    // missing. The other subjects have one proxy each, and a number without a case is ignored.
    case TouchSubject::XY:
      if (!xProxy || !yProxy) return;
      call(*xProxy);
      call(*yProxy);
      return;
    case TouchSubject::CROSSFADE: touched = crossfadeProxy; break;
    case TouchSubject::SPREAD: touched = spreadProxy; break;
    case TouchSubject::RATE: touched = rateProxy; break;
    case TouchSubject::MIXLEVEL: touched = mixLevelProxy; break;
    default: return;
  }
  if (touched) call(*touched);
}

void AutomatedPluginParameters::touchBegan(int channel, int touchSubject) {
  // Also for the mix level, which the client counts on channel 0: of the instances that follow
  // one system, only one on the first channel brackets its changes.
  if ((channel != getChannel()) || !juce::isPositiveAndBelow(touchSubject, int(gestureChannels.size()))) return;
  // There is one slot for each touch subject, holding the channel its gesture began for, or
  // kNoGesture. A second begin while the slot is taken is dropped, so the host never hears two
  // begins in a row from here.
  int& open = gestureChannels[size_t(touchSubject)];
  if (open != kNoGesture) return;
  open = channel;
  forEachTouchedProxy(touchSubject, [](AudioParameterProxy& p) { p.beginChangeGesture(); });
}

void AutomatedPluginParameters::touchEnded(int channel, int touchSubject) {
  // By the channel the gesture began for: the channel may have changed since, and the touches of
  // the old one end as it does.
  if (!juce::isPositiveAndBelow(touchSubject, int(gestureChannels.size()))) return;
  int& open = gestureChannels[size_t(touchSubject)];
  // An end counts only for the channel in the slot. If a touch began on channel 2 and the
  // selection then moved to 5, an end for 2 still closes the gesture, while an end for 5 changes
  // nothing. An end without a begin is ignored in the same way.
  if (open != channel) return;
  // The slot is freed before the host is told, so a touch that begins in response finds it open.
  open = kNoGesture;
  forEachTouchedProxy(touchSubject, [](AudioParameterProxy& p) { p.endChangeGesture(); });
}
