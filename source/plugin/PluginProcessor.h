// PluginProcessor: the framework audio processor of one plug-in instance. It processes no audio
// (what comes in goes out); it owns the instance's network client and its parameter set, counts
// the instance for the process-wide logging set-up, and is the one place where the saved plug-in
// state is put together and taken apart:
//
//   "ZonegramControllerState"
//     "ZGL_PluginParameters"            the parameter set's tree (selected channel, switches)
//       "ZGL_AudioProcessorParameters"  the last snapshot number of each family
//     "ZonegramClient_ZonegramClient"   the system connected last, by name or address
//
// written and read in the framework's value-tree stream form. The host wrapper creates it through
// createPluginFilter and deletes it. The framework calls processBlock on the audio thread and
// everything else on the message thread, except that the host may save and restore the state and
// use the program operations from its own threads: a save there reads copies that the message
// thread keeps current, a restore hands everything to the message thread, where only the latest
// restore not yet applied is kept (a host restoring again and again piles up nothing). What a
// restore sends to a system goes only to the system the restored state names (RestoreHold). The
// processor's only lock guards that one pending restore.
#ifndef PLUGIN_PLUGINPROCESSOR_H
#define PLUGIN_PLUGINPROCESSOR_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

#include "plugin/AutomatedPluginParameters.h"
#include "plugin/HostStateRestoreListener.h"
#include "plugin/RestoreHold.h"
#include "system/SetupSystem.h"
#include "util/LoggingSetup.h"
#include "zonegram/ZonegramClient.h"

class PluginProcessor : public juce::AudioProcessor, public HostStateRestoreListener {
 public:
  /** The type of the saved state's root. */
  static constexpr char kStateType[] = "ZonegramControllerState";
  /** The largest saved state restored, far above what the plug-in writes (a few hundred bytes, a
   *  long system name included): a larger one is refused as damaged. */
  static constexpr int kMaxStateBytes = 64 * 1024;

  /** Builds the members, suspends processing until prepareToPlay, counts the instance and starts
   *  discovery last (so that its first results find the parameter set registered). */
  PluginProcessor();
  /** Counts the instance out, then the parameters, the client (its threads joined) and the set-up
   *  go in that order. */
  ~PluginProcessor() override;

  // ======== juce::AudioProcessor
  const juce::String getName() const override;
  void prepareToPlay(double sampleRate, int samplesPerBlock) override;
  void releaseResources() override;
  /** Clears only output channels that have no input channel; the audio passes unchanged. */
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
  double getTailLengthSeconds() const override;
  bool acceptsMidi() const override;
  bool producesMidi() const override;
  bool hasEditor() const override;
  juce::AudioProcessorEditor* createEditor() override;
  int getNumPrograms() override;
  int getCurrentProgram() override;
  void setCurrentProgram(int index) override;
  const juce::String getProgramName(int index) override;
  void changeProgramName(int index, const juce::String& newName) override;
  void getStateInformation(juce::MemoryBlock& destData) override;
  /** Any thread; applied at once on the message thread, else handed to it (a later restore
   *  replacing one not applied yet). */
  void setStateInformation(const void* data, int sizeInBytes) override;
  /** The main input and output channel sets are the same (a missing bus counts as disabled). */
  bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
  juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                             const juce::AudioChannelSet& mainOutputLayout,
                                             bool idForAudioSuite) const override;

  // ======== HostStateRestoreListener: what the restored values send waits for the state
  void hostStateRestoreBegins() override;

  /** The process-wide logging set-up, made on first use (thread-safe), gone at process exit. */
  static LoggingSetup& getLoggingSetup();

  /** The instance's parameter set and client, for the editor and the host wrapper (message
   *  thread). The framework's own getParameters lists the host parameters. */
  AutomatedPluginParameters& getPluginParameters() { return mParameters; }
  ZonegramClient& getZonegramClient() { return mClient; }

 private:
  /** Message thread: the state restored, the client's part at once (deferred: the host thread's
   *  restore was handed over) or through its own posted reconnection. */
  void applyState(const juce::ValueTree& state, bool deferred);
  /** Message thread: applies the restore a host thread left, if any. */
  void applyPendingRestore();

  zorbel::CompleteSetupSystem mSetupSystem;
  ZonegramClient mClient;
  AutomatedPluginParameters mParameters;
  juce::String mProgramName;
  RestoreHold mRestoreHold{mParameters, mClient};

  // The latest restore from a host thread not applied yet, and whether a task to apply it is on
  // its way to the message thread (only one ever is).
  std::mutex mPendingRestoreLock;
  juce::ValueTree mPendingRestore;  // guarded by mPendingRestoreLock, as the flag
  bool mRestorePosted = false;
  // Cleared by the destructor: a posted restore finds no processor then. Message thread.
  const std::shared_ptr<PluginProcessor*> mAlive = std::make_shared<PluginProcessor*>(this);

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessor)
};

#endif
