// AutomatedPluginParameters: the plug-in's 24 host-automatable parameters and their binding to one
// input channel of the connected system, both ways. A change the host or the console makes goes
// to the system through the channel subscriber's sends; a value the system reports is set on the
// parameter with host notification (through its proxy, so it is never sent back). It also runs
// the three snapshot-recall families (mix, channel, system) and keeps the selected channel and the
// four switches of its base in step with their host parameters.
//
//   AutomatedPluginParameters parameters(processor, client);  // adds the groups to the processor
//   parameters.setSelectedChannelIndex(2, nullptr);            // subscribes; the host sees 3
//
// One per processor, built after the client and destroyed before it. Lives on the message thread:
// the proxies' bound functions, the subscriber's notices and touches and the confirmation timers
// all run there; takes no locks. The processor owns the parameters (through the groups), this
// object owns their proxies and destroys them before the processor's parameters go.
#ifndef PLUGIN_AUTOMATEDPLUGINPARAMETERS_H
#define PLUGIN_AUTOMATEDPLUGINPARAMETERS_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>

#include "plugin/AudioParameterProxy.h"
#include "plugin/PluginParametersBase.h"
#include "plugin/SnapshotParameters.h"
#include "zonegram/ZonegramSingleChannelSubscriber.h"

class ZonegramClient;

class AutomatedPluginParameters : public PluginParametersBase, public ZonegramSingleChannelSubscriber {
 public:
  /** The name the subscriber goes by in log texts. */
  static constexpr char kSubscriberName[] = "Plugin Parameters";

  /** Registers with the client (as a channel subscriber) and adds the root group with every
   *  parameter to the processor. */
  AutomatedPluginParameters(juce::AudioProcessor& processor, ZonegramClient& client);
  /** The proxies go first, then the three snapshot sets, then the subscriber leaves the client. */
  ~AutomatedPluginParameters() override;

  // ======== PluginParametersBase: each setter also shows the new value to the host
  void setSelectedChannelIndex(int index, Listener* excluded) override;
  void setMixLevelEnabled(bool enabled) override;
  void setSystemSnapshotsEnabled(bool enabled) override;
  /** Channel snapshots need mix snapshots: switching them on switches mix snapshots on. */
  void setChannelSnapshotsEnabled(bool enabled) override;
  /** Switched off, the host sees channel snapshots off as well; the tree keeps that switch. */
  void setMixSnapshotsEnabled(bool enabled) override;
  /** Recalls the saved snapshot numbers whose families are on: system, then mix, then channel. */
  void stateWasRestored() override;
  /** Writes the last number of each family into the child "ZGL_AudioProcessorParameters". */
  void updateStateFromParameters() override;

  // ======== ZonegramSingleChannelSubscriber: the system's values, shown to the host
  void positionChanged(const zorbel::Point& position) override;
  void crossfadeChanged(float crossfade) override;
  void spreadChanged(float spreadPercent) override;
  void rateChanged(float rate) override;
  void trajectoryStateChanged(const TrajectoryState& state) override;
  void mixSnapshotChanged(int number) override;
  void channelSnapshotChanged(int number) override;
  void systemSnapshotChanged(int number) override;
  void mixLevelChanged(float level) override;

  // ======== IZonegramClientSubscriber: the system's touches of this channel bracket the
  // subject's parameters in a change gesture, so the host sees them touched meanwhile. A gesture
  // begun ends with the end of the touch of the channel it began for, whatever the channel is by
  // then, and exactly once.
  void touchBegan(int channel, int touchSubject) override;
  void touchEnded(int channel, int touchSubject) override;

  /** Whether a restore of the host's state is under way (RestoreHold says so): a snapshot
   *  confirmation it raises or sets fires nothing. */
  void setRestoreUnderWay(bool underWay) { restoreUnderWay = underWay; }

  /** The proxy of a parameter by its id, null for an unknown id. */
  AudioParameterProxy* getProxy(const juce::String& parameterId) const;

  // ======== The spread parameter is a logarithmic view of the system's spread in percent
  /** The spread in percent (0 to 100) that the parameter value v (0 to 100) stands for. */
  static float spreadPercentForParameter(float v);
  /** The parameter value (0 to 100) for a spread in percent (0 to 100). */
  static float parameterForSpreadPercent(float percent);
  /** The parameter's text: the spread in percent with one decimal place. */
  static juce::String spreadText(float v, int maximumLength);

 private:
  /** Makes the parameter's proxy bound to the function, files it under the id (a proxy filed
   *  there already wins and is returned) and appends the parameter to the group. */
  AudioParameterProxy* addParameter(const juce::String& id, std::unique_ptr<juce::RangedAudioParameter> parameter,
                                    std::function<void(float)> boundFunction,
                                    juce::AudioProcessorParameterGroup& group);
  void createParameters();
  void createPositionParameters(juce::AudioProcessorParameterGroup& group);
  void createChannelParameters(juce::AudioProcessorParameterGroup& group);
  void createSnapshotParameters(juce::AudioProcessorParameterGroup& group);
  void createSystemParameters(juce::AudioProcessorParameterGroup& group);

  bool treeSwitch(const juce::Identifier& property) const;
  /** Writes one family's last number into the saved child at once, so that a save from a host
   *  thread (which reads the tree as the message thread last left it) holds it too. */
  void saveLastNumber(const juce::Identifier& property, const SnapshotParameters& set);
  /** The touched subject's proxies, X first; none for another subject or a missing proxy. */
  void forEachTouchedProxy(int touchSubject, const std::function<void(AudioParameterProxy&)>& call);

  juce::AudioProcessor& processor;
  AudioParameterProxy* xProxy = nullptr;
  AudioParameterProxy* yProxy = nullptr;
  AudioParameterProxy* crossfadeProxy = nullptr;
  AudioParameterProxy* spreadProxy = nullptr;
  AudioParameterProxy* rateProxy = nullptr;
  AudioParameterProxy* trajectoryStateProxy = nullptr;
  AudioParameterProxy* mixLevelProxy = nullptr;
  AudioParameterProxy* mixLevelEnabledProxy = nullptr;
  AudioParameterProxy* mixSnapshotsEnabledProxy = nullptr;
  AudioParameterProxy* channelSnapshotsEnabledProxy = nullptr;
  AudioParameterProxy* systemSnapshotsEnabledProxy = nullptr;
  std::unique_ptr<SnapshotParameters> mixSnapshots;  // null until createParameters
  std::unique_ptr<SnapshotParameters> channelSnapshots;
  std::unique_ptr<SnapshotParameters> systemSnapshots;
  AudioParameterProxy* selectedChannelProxy = nullptr;
  std::map<juce::String, std::unique_ptr<AudioParameterProxy>> proxies;
  bool restoreUnderWay = false;
  // By touch subject: the channel whose touch began the host gesture open now; kNoGesture: none.
  static constexpr int kNoGesture = -2;
  std::array<int, 6> gestureChannels{kNoGesture, kNoGesture, kNoGesture, kNoGesture, kNoGesture, kNoGesture};
};

#endif
