/*
 * Keeps the selected channel and the enable switches in one ValueTree and moves that tree in and
 * out of the host's saved state. Setters write properties, and the tree's change notices reach
 * both the registered listeners and an internal updater that publishes a deep copy. A save on the
 * message thread reads the tree itself, while one on another thread reads the published copy. A
 * restore always ends in restoreFrom on the message thread, which fills the tree, publishes once
 * and then calls stateWasRestored.
 */
#include "plugin/PluginParametersBase.h"

#include <juce_events/juce_events.h>
#include <spdlog/spdlog.h>

namespace {

constexpr char kSaveOffMessageThread[] = "saveState called from non-MessageManager thread";
constexpr char kNoSavedParameters[] = "No state information for PluginParameters available";
constexpr char kRestoreNotPosted[] = "Could not hand the PluginParameters restore to the message thread";

}  // namespace

// ============================================================================================
PluginParametersBase::Ids::Ids()
    : pluginParameters("ZGL_PluginParameters"),
      audioProcessorParameters("ZGL_AudioProcessorParameters"),
      channel("ZGL_Channel"),
      channels("ZGL_Channels"),
      channelName("ZGL_ChannelName"),
      selectedChannelIndex("ZGL_SelectedChannelIndex"),
      x("ZGL_X"),
      y("ZGL_Y"),
      rate("ZGL_Rate"),
      crossfade("ZGL_Crossfade"),
      spread("ZGL_Spread"),
      trajectoryState("ZGL_TrajectoryState"),
      mixSnapshots("ZGL_MixSnapshots"),
      mixSnapshot100s("ZGL_MixSnapshot100s"),
      mixSnapshot10s("ZGL_MixSnapshot10s"),
      mixSnapshot1s("ZGL_MixSnapshot1s"),
      mixSnapshotsEnabled("ZGL_MixSnapshotsEnabled"),
      mixSnapshotConfirmation("ZGL_MixSnapshotConfirmation"),
      channelSnapshots("ZGL_ChannelSnapshots"),
      channelSnapshot100s("ZGL_ChannelSnapshot100s"),
      channelSnapshot10s("ZGL_ChannelSnapshot10s"),
      channelSnapshot1s("ZGL_ChannelSnapshot1s"),
      channelSnapshotsEnabled("ZGL_ChannelSnapshotsEnabled"),
      channelSnapshotConfirmation("ZGL_ChannelSnapshotConfirmation"),
      systemSnapshots("ZGL_SystemSnapshots"),
      systemSnapshot100s("ZGL_SystemSnapshot100s"),
      systemSnapshot10s("ZGL_SystemSnapshot10s"),
      systemSnapshot1s("ZGL_SystemSnapshot1s"),
      systemSnapshotsEnabled("ZGL_SystemSnapshotsEnabled"),
      systemSnapshotConfirmation("ZGL_SystemSnapshotConfirmation"),
      mixLevel("ZGL_MixLevel"),
      mixLevelEnabled("ZGL_MixLevelEnabled") {}

// The table is built on the first call, and C++ makes that initialisation thread-safe, which
// matters because saves and restores from other threads come through here too.
const PluginParametersBase::Ids& PluginParametersBase::getIds() {
  static const Ids ids;
  return ids;
}

// ============================================================================================
void PluginParametersBase::Listener::valueTreePropertyChanged(juce::ValueTree& changed,
                                                              const juce::Identifier& property) {
  const Ids& ids = getIds();
  // A JUCE tree listener also hears changes made in child trees, so the type check keeps a child's
  // property from being taken for one of the tree's own.
  if (!changed.hasType(ids.pluginParameters)) return;
  // A removed property arrives here as well and reads as void, which converts to 0 or false; a
  // restore that lacks the index therefore reports channel 0, not -1.
  if (property == ids.selectedChannelIndex)
    selectedChannelIndexChanged(int(changed[property]));
  else if (property == ids.mixLevelEnabled)
    mixLevelEnabledChanged(bool(changed[property]));
  else if (property == ids.systemSnapshotsEnabled)
    systemSnapshotsEnabledChanged(bool(changed[property]));
  else if (property == ids.channelSnapshotsEnabled)
    channelSnapshotsEnabledChanged(bool(changed[property]));
  else if (property == ids.mixSnapshotsEnabled)
    mixSnapshotsEnabledChanged(bool(changed[property]));
}

void PluginParametersBase::Listener::selectedChannelIndexChanged(int) {}
void PluginParametersBase::Listener::mixLevelEnabledChanged(bool) {}
void PluginParametersBase::Listener::systemSnapshotsEnabledChanged(bool) {}
void PluginParametersBase::Listener::channelSnapshotsEnabledChanged(bool) {}
void PluginParametersBase::Listener::mixSnapshotsEnabledChanged(bool) {}

// ============================================================================================
PluginParametersBase::PluginParametersBase() : tree(getIds().pluginParameters), savedCopy(tree.createCopy()) {
  // The copy taken in the initialiser list already gives a save a valid tree of the right type
  // before the first change.
  tree.addListener(&savedCopyUpdater);
}

// The updater is declared after the tree and so is destroyed before it; removing it here keeps the
// tree from holding a dangling listener.
PluginParametersBase::~PluginParametersBase() { tree.removeListener(&savedCopyUpdater); }

void PluginParametersBase::setSelectedChannelIndex(int index, Listener* excluded) {
  // The last argument, here and in the setters below, is the undo manager: null means the change
  // cannot be undone.
  tree.setPropertyExcludingListener(excluded, getIds().selectedChannelIndex, index, nullptr);
}

void PluginParametersBase::setMixLevelEnabled(bool enabled) {
  tree.setProperty(getIds().mixLevelEnabled, enabled, nullptr);
}

void PluginParametersBase::setSystemSnapshotsEnabled(bool enabled) {
  tree.setProperty(getIds().systemSnapshotsEnabled, enabled, nullptr);
}

void PluginParametersBase::setChannelSnapshotsEnabled(bool enabled) {
  tree.setProperty(getIds().channelSnapshotsEnabled, enabled, nullptr);
}

void PluginParametersBase::setMixSnapshotsEnabled(bool enabled) {
  tree.setProperty(getIds().mixSnapshotsEnabled, enabled, nullptr);
}

void PluginParametersBase::stateWasRestored() {}

void PluginParametersBase::updateStateFromParameters() {}

std::function<void()> PluginParametersBase::addListener(Listener* listener, bool sendCurrentValues) {
  if (listener == nullptr) return {};
  tree.addListener(listener);
  if (sendCurrentValues) {
    const Ids& ids = getIds();
    listener->selectedChannelIndexChanged(int(tree[ids.selectedChannelIndex]));
    listener->mixSnapshotsEnabledChanged(bool(tree[ids.mixSnapshotsEnabled]));
    listener->channelSnapshotsEnabledChanged(bool(tree[ids.channelSnapshotsEnabled]));
    listener->systemSnapshotsEnabledChanged(bool(tree[ids.systemSnapshotsEnabled]));
    listener->mixLevelEnabledChanged(bool(tree[ids.mixLevelEnabled]));
  }
  // Both pointers are captured raw and nothing tracks their lifetime, which is why the call has to
  // come while both objects exist.
  return [this, listener] { tree.removeListener(listener); };
}

void PluginParametersBase::getStateInformation(juce::ValueTree& parent) {
  // The result is a handle to the node inside parent, so copying into it changes the caller's tree
  // directly.
  juce::ValueTree saved = parent.getOrCreateChildWithName(getIds().pluginParameters, nullptr);
  if (juce::MessageManager::existsAndIsCurrentThread()) {
    // Has to run before the copy, or values a derived class writes here would miss this save.
    updateStateFromParameters();
    saved.copyPropertiesAndChildrenFrom(tree, nullptr);
    return;
  }
  // The message thread may be changing the tree right now: read its last published copy.
  SPDLOG_WARN(kSaveOffMessageThread);
  juce::ValueTree copy;
  {
    std::lock_guard<std::mutex> lock(savedCopyLock);
    copy = savedCopy;
  }
  saved.copyPropertiesAndChildrenFrom(copy, nullptr);
}

void PluginParametersBase::refreshSavedCopy() {
  if (holdSavedCopy) return;
  // The deep copy is made before the lock is taken, so a saving thread waits only while references
  // are swapped.
  const juce::ValueTree fresh = tree.createCopy();
  juce::ValueTree previous;  // released after the lock, by whichever side lets it go last
  std::lock_guard<std::mutex> lock(savedCopyLock);
  previous = savedCopy;
  savedCopy = fresh;
}

void PluginParametersBase::setStateInformation(const juce::ValueTree& parent) {
  const juce::ValueTree saved = parent.getChildWithName(getIds().pluginParameters);
  if (!saved.isValid()) {
    SPDLOG_WARN(kNoSavedParameters);
    return;
  }
  if (juce::MessageManager::existsAndIsCurrentThread()) {
    restoreFrom(saved);
    return;
  }
  // The caller's tree may change once we return: the task takes its own deep copy.
  const std::weak_ptr<bool> guard = alive;
  const juce::ValueTree copy = saved.createCopy();
  // The guard is tested before anything touches this object. If the message cannot be posted, the
  // restore is dropped with a warning and the tree keeps its values.
  if (!juce::MessageManager::callAsync([this, guard, copy] {
        if (guard.expired()) return;
        restoreFrom(copy);
      }))
    SPDLOG_WARN(kRestoreNotPosted);
}

void PluginParametersBase::restoreFrom(const juce::ValueTree& saved) {
  // One fresh copy for the whole restore instead of one per property and child.
  holdSavedCopy = true;
  // Replaces rather than merges: properties and children absent from the saved tree are removed.
  // Listeners are told change by change, so during the copy they can see a mix of old and new
  // values.
  tree.copyPropertiesAndChildrenFrom(saved, nullptr);
  // The flag must drop before the refresh, which would otherwise return at once. Three changed
  // properties and one added child thus publish one copy instead of four. The hook comes last, so
  // it finds every restored value in place, and whatever it writes to the tree is published again
  // in the usual way.
  holdSavedCopy = false;
  refreshSavedCopy();
  stateWasRestored();
}
