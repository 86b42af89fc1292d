#include "plugin/PluginProcessor.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <new>
#include <utility>

#include "common/PluginIds.h"
#include "gui/views/PluginEditor.h"
#include "plugin/ValueTreeStreamCheck.h"
#include "util/ZorbelStringConversion.h"

namespace {

constexpr char kPluginName[] = "Zonegram Live Plugin";
constexpr char kInputBusName[] = "Input";
constexpr char kOutputBusName[] = "Output";

constexpr char kRunningAs[] = "Running as: {} (ORVA_AVID_VENUE)";
constexpr char kSaveOffMessageThread[] = "getStateInformation called from other than Message thread";
constexpr char kRestoredStateInvalid[] = "Restored state invalid";
constexpr char kInvalidStateType[] = "Invalid type for restored state (expected: {}, got: {})";

/** The value with every string in it well-formed (toJuceString of its bytes): itself when it
 *  holds none that is not. Only a string's bytes are read. */
juce::var mendedValue(const juce::var& value, bool& changed) {
  if (value.isString()) {
    const juce::String text = value.toString();
    const char* bytes = text.toRawUTF8();
    if (isWellFormedUtf8(bytes, strlen(bytes))) return value;
    changed = true;
    return toJuceString(bytes);
  }
  const juce::Array<juce::var>* items = value.getArray();
  if (items == nullptr) return value;
  bool itemChanged = false;
  juce::Array<juce::var> mended;
  for (const juce::var& item : *items) mended.add(mendedValue(item, itemChanged));
  if (!itemChanged) return value;
  changed = true;
  return mended;
}

/** Makes every string value of the tree and its children well-formed before anything reads them
 *  as text: the framework's reader keeps a string's bytes as the chunk holds them, and a name
 *  with an overlong form in it would overflow the first string operation that cuts it. Names and
 *  types are well-formed already (ValueTreeStreamCheck). */
void mendTexts(juce::ValueTree tree) {
  juce::Array<std::pair<juce::Identifier, juce::var>> mended;
  for (int i = 0; i < tree.getNumProperties(); i++) {
    const juce::Identifier name = tree.getPropertyName(i);
    bool changed = false;
    const juce::var value = mendedValue(tree.getProperty(name), changed);
    if (changed) mended.add({name, value});
  }
  // Removed first, so that setting the mended value does not compare it with the old one, of
  // which only the bytes may be read.
  for (const auto& property : mended) {
    tree.removeProperty(property.first, nullptr);
    tree.setProperty(property.first, property.second, nullptr);
  }
  for (juce::ValueTree child : tree) mendTexts(child);
}

}  // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput(kInputBusName, juce::AudioChannelSet::stereo(), true)
                               .withOutput(kOutputBusName, juce::AudioChannelSet::stereo(), true)),
      mSetupSystem(false),
      mClient(),
      mParameters(*this, mClient),
      mProgramName() {
  suspendProcessing(true);
  getLoggingSetup().registerPluginInstance();
  SPDLOG_INFO(kRunningAs, juce::AudioProcessor::getWrapperTypeDescription(wrapperType));
  mClient.startDiscovery();
}

PluginProcessor::~PluginProcessor() {
  *mAlive = nullptr;
  getLoggingSetup().unregisterPluginInstance();
}

LoggingSetup& PluginProcessor::getLoggingSetup() {
  static LoggingSetup setup;
  return setup;
}

// ======== The framework's operations

const juce::String PluginProcessor::getName() const { return kPluginName; }

void PluginProcessor::prepareToPlay(double, int) { suspendProcessing(false); }

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) {
  juce::ScopedNoDenormals noDenormals;
  const int inputs = getTotalNumInputChannels();
  const int outputs = getTotalNumOutputChannels();
  for (int channel = inputs; channel < outputs; ++channel) buffer.clear(channel, 0, buffer.getNumSamples());
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }

bool PluginProcessor::acceptsMidi() const { return false; }

bool PluginProcessor::producesMidi() const { return false; }

bool PluginProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* PluginProcessor::createEditor() { return new PluginEditor(*this, mParameters, mClient); }

int PluginProcessor::getNumPrograms() { return 1; }

int PluginProcessor::getCurrentProgram() { return 0; }

void PluginProcessor::setCurrentProgram(int) {}

const juce::String PluginProcessor::getProgramName(int) { return mProgramName; }

void PluginProcessor::changeProgramName(int, const juce::String& newName) { mProgramName = newName; }

bool PluginProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const {
  return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet();
}

juce::int32 PluginProcessor::getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                                            const juce::AudioChannelSet& mainOutputLayout,
                                                            bool idForAudioSuite) const {
  return PluginIds::getPluginIdForMainBusConfig(mainInputLayout, mainOutputLayout,
                                                idForAudioSuite ? PluginIds::kOffline : PluginIds::kNative);
}

// ======== Saved state

void PluginProcessor::getStateInformation(juce::MemoryBlock& destData) {
  // Off the message thread both parts come from copies the message thread keeps current under
  // small locks of their own, so the state is whole even while the message thread changes it.
  if (!juce::MessageManager::existsAndIsCurrentThread()) SPDLOG_WARN(kSaveOffMessageThread);
  juce::ValueTree state(kStateType);
  mParameters.getStateInformation(state);
  mClient.getStateInformation(state);
  juce::MemoryOutputStream out(destData, false);
  state.writeToStream(out);
  out.flush();
}

void PluginProcessor::setStateInformation(const void* data, int sizeInBytes) {
  if (sizeInBytes <= 0) return;
  // A damaged chunk must not reach the framework's reader, which trusts the counts it reads; one
  // far larger than any the plug-in writes would stall the host's thread and the message thread.
  if ((sizeInBytes > kMaxStateBytes) || !ValueTreeStreamCheck::isReadable(data, size_t(sizeInBytes))) {
    SPDLOG_ERROR(kRestoredStateInvalid);
    return;
  }
  const juce::ValueTree state = juce::ValueTree::readFromData(data, size_t(sizeInBytes));
  if (!state.isValid()) {
    SPDLOG_ERROR(kRestoredStateInvalid);
    return;
  }
  mendTexts(state);
  if (!state.hasType(kStateType)) {
    SPDLOG_ERROR(kInvalidStateType, kStateType, escapeControlCharacters(state.getType().toString()).toStdString());
    return;
  }
  if (juce::MessageManager::existsAndIsCurrentThread()) {
    applyState(state, false);
    return;
  }
  // One task at a time carries the latest restore over: a later one replaces the state it takes.
  {
    std::lock_guard<std::mutex> lock(mPendingRestoreLock);
    mPendingRestore = state;
    if (mRestorePosted) return;
    mRestorePosted = true;
  }
  juce::MessageManager::callAsync([alive = mAlive] {
    if (PluginProcessor* processor = *alive) processor->applyPendingRestore();
  });
}

void PluginProcessor::applyPendingRestore() {
  juce::ValueTree state;
  {
    std::lock_guard<std::mutex> lock(mPendingRestoreLock);
    state = std::move(mPendingRestore);
    mPendingRestore = juce::ValueTree();
    mRestorePosted = false;
  }
  if (state.isValid()) applyState(state, true);
}

void PluginProcessor::applyState(const juce::ValueTree& state, bool deferred) {
  // A restore from a host thread reconnects first, then restores the parameters, as two tasks
  // posted in that order would; on the message thread the parameters come first and the client's
  // reconnection follows from the task it posts.
  mRestoreHold.restoreBegins();
  if (deferred)
    mClient.applyStateInformation(state);
  else
    mClient.setStateInformation(state);
  mParameters.setStateInformation(state);
  mRestoreHold.stateRestored(state, !deferred);
}

void PluginProcessor::hostStateRestoreBegins() { mRestoreHold.restoreBegins(); }

// ============================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new (std::nothrow) PluginProcessor(); }
