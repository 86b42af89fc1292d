// PluginParametersBase: the plug-in's state that the host does not automate (the selected input
// channel and the four enable switches: mix level, mix snapshots, channel snapshots, system
// snapshots), kept as properties of one juce::ValueTree of type "ZGL_PluginParameters", with its
// listeners and its copy in the plug-in's saved state. It also owns the table of identifiers that
// the saved state and the automatable parameters share. AutomatedPluginParameters derives from it
// and overrides the setters and the two state hooks.
//
// Lives on the message thread, like its listeners (the editor's panes). The host may ask to save
// or restore from another thread: a save goes on there (with a warning) from a copy of the tree
// that the message thread keeps current under a small lock of its own, and a restore is handed to
// the message thread and happens later.
//
//   auto removeListener = parameters.addListener(this, true);  // told the current values now
//   ...
//   removeListener();                                           // before this listener dies
#ifndef PLUGIN_PLUGINPARAMETERSBASE_H
#define PLUGIN_PLUGINPARAMETERSBASE_H

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <mutex>

class PluginParametersBase {
 public:
  /** The identifiers of the saved state and of the parameters, one table per process. */
  struct Ids {
    Ids();
    const juce::Identifier pluginParameters;          // type of the tree, name of its saved copy
    const juce::Identifier audioProcessorParameters;  // child holding the three snapshot numbers
    const juce::Identifier channel;                   // not used
    const juce::Identifier channels;                  // not used
    const juce::Identifier channelName;               // not used
    const juce::Identifier selectedChannelIndex;      // tree property (int) and parameter id
    const juce::Identifier x;
    const juce::Identifier y;
    const juce::Identifier rate;
    const juce::Identifier crossfade;
    const juce::Identifier spread;
    const juce::Identifier trajectoryState;
    const juce::Identifier mixSnapshots;  // property of the child (int)
    const juce::Identifier mixSnapshot100s;
    const juce::Identifier mixSnapshot10s;
    const juce::Identifier mixSnapshot1s;
    const juce::Identifier mixSnapshotsEnabled;  // tree property (bool) and parameter id
    const juce::Identifier mixSnapshotConfirmation;
    const juce::Identifier channelSnapshots;  // property of the child (int)
    const juce::Identifier channelSnapshot100s;
    const juce::Identifier channelSnapshot10s;
    const juce::Identifier channelSnapshot1s;
    const juce::Identifier channelSnapshotsEnabled;  // tree property (bool) and parameter id
    const juce::Identifier channelSnapshotConfirmation;
    const juce::Identifier systemSnapshots;  // property of the child (int)
    const juce::Identifier systemSnapshot100s;
    const juce::Identifier systemSnapshot10s;
    const juce::Identifier systemSnapshot1s;
    const juce::Identifier systemSnapshotsEnabled;  // tree property (bool) and parameter id
    const juce::Identifier systemSnapshotConfirmation;
    const juce::Identifier mixLevel;
    const juce::Identifier mixLevelEnabled;  // tree property (bool) and parameter id
  };

  /** A listener of the tree that is told about the five values by name; it overrides only the
   *  notifications it needs. Changes of other properties, and of other trees (the child of the
   *  snapshot numbers), are not passed on. */
  class Listener : public juce::ValueTree::Listener {
   public:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    virtual void selectedChannelIndexChanged(int index);
    virtual void mixLevelEnabledChanged(bool enabled);
    virtual void systemSnapshotsEnabledChanged(bool enabled);
    virtual void channelSnapshotsEnabledChanged(bool enabled);
    virtual void mixSnapshotsEnabledChanged(bool enabled);
  };

  static const Ids& getIds();

  /** An empty tree of type "ZGL_PluginParameters": every value reads as 0 or false. */
  PluginParametersBase();
  virtual ~PluginParametersBase();
  PluginParametersBase(const PluginParametersBase&) = delete;
  PluginParametersBase& operator=(const PluginParametersBase&) = delete;

  /** The 0-based channel index, -1 for none; every listener but `excluded` (which may be null)
   *  is told. Writing the value the tree already holds tells nobody (so for the switches). */
  virtual void setSelectedChannelIndex(int index, Listener* excluded);
  virtual void setMixLevelEnabled(bool enabled);
  virtual void setSystemSnapshotsEnabled(bool enabled);
  virtual void setChannelSnapshotsEnabled(bool enabled);
  virtual void setMixSnapshotsEnabled(bool enabled);
  /** Called after a restore has copied the saved values into the tree. */
  virtual void stateWasRestored();
  /** Called before every save on the message thread, so that a derived class can bring the tree
   *  up to date. A save from another thread does not call it (it would write the tree there): a
   *  derived class keeps what it writes here current in the tree as its values change. */
  virtual void updateStateFromParameters();

  /** Adds the listener to the tree. With sendCurrentValues it is told at once, in this order: the
   *  selected channel index, mix snapshots, channel snapshots, system snapshots, mix level. The
   *  returned function removes the listener again; the caller calls it before the listener (or
   *  this object) dies. A null listener gives an empty function. */
  std::function<void()> addListener(Listener* listener, bool sendCurrentValues);

  /** Copies the tree into the child "ZGL_PluginParameters" of parent (made when missing, its
   *  earlier contents replaced). Any thread: off the message thread it copies the tree as the
   *  message thread last left it, holding the copy's lock only to take a reference to it. */
  void getStateInformation(juce::ValueTree& parent);
  /** Copies the child "ZGL_PluginParameters" of parent into the tree and calls stateWasRestored:
   *  at once on the message thread, later (from a copy taken now) when called on another. Without
   *  such a child, logs a warning and changes nothing. */
  void setStateInformation(const juce::ValueTree& parent);

  /** The tree as it is now (message thread). */
  const juce::ValueTree& getTree() const noexcept { return tree; }

 protected:
  juce::ValueTree tree;

 private:
  /** Refreshes the saved copy after every change of the tree (or of a child). */
  class SavedCopyUpdater : public juce::ValueTree::Listener {
   public:
    explicit SavedCopyUpdater(PluginParametersBase& owner) : owner(owner) {}
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { owner.refreshSavedCopy(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { owner.refreshSavedCopy(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { owner.refreshSavedCopy(); }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { owner.refreshSavedCopy(); }

   private:
    PluginParametersBase& owner;
  };

  void restoreFrom(const juce::ValueTree& saved);
  /** Message thread: replaces the saved copy by a fresh deep copy of the tree. */
  void refreshSavedCopy();

  // What a save from a host thread copies: a deep copy of the tree, never changed once it is
  // published (a change publishes a new one), so a reader that took a reference under the lock
  // reads it without the lock while the message thread goes on. Written on the message thread.
  juce::ValueTree savedCopy;
  mutable std::mutex savedCopyLock;  // guards the savedCopy reference only
  bool holdSavedCopy = false;        // a restore is copying into the tree: refreshed once after
  SavedCopyUpdater savedCopyUpdater{*this};

  // A restore posted from another thread may arrive after this object is gone: the task holds a
  // weak reference and does nothing once this is released. Both run on the message thread.
  const std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

#endif
