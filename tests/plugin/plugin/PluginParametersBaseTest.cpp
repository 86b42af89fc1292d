// The store of the selected channel and the four switches: its identifiers, its listeners (the
// replay of current values, exclusion, removal, no notice for an unchanged value, only its own
// five properties), and its copy into and out of the saved state on and off the message thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plugin/PluginParametersBase.h"
#include "support/plugin/SpdlogCapture.h"

namespace {

// Both constants are matched against captured log text, so they must follow the wording the store
// logs. The save warning is counted, the restore warning is looked up at warn level.
constexpr char kSaveOffMessageThread[] = "saveState called from non-MessageManager thread";
constexpr char kNoSavedParameters[] = "No state information for PluginParameters available";

using Ids = PluginParametersBase::Ids;

// Runs the message loop in slices of 5 ms until the condition holds or the time is up. Posted
// callbacks run on this same thread inside the loop, so a condition may read plain variables
// without a lock.
template <typename Condition>
bool pumpUntil(Condition done, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  // The condition is asked once more, so one that came true in the very last slice still counts as
  // success.
  return done();
}

/** Keeps every notification as (slot, value): slots 7 to 11 are the five notifications in their
 *  order after the tree listener's own seven. */
class Recorder : public PluginParametersBase::Listener {
 public:
  // Booleans are kept as 0 or 1, so that a single list holds all five notifications and also shows
  // their order across kinds.
  void selectedChannelIndexChanged(int index) override { heard.emplace_back(7, index); }
  void mixLevelEnabledChanged(bool b) override { heard.emplace_back(8, int(b)); }
  void systemSnapshotsEnabledChanged(bool b) override { heard.emplace_back(9, int(b)); }
  void channelSnapshotsEnabledChanged(bool b) override { heard.emplace_back(10, int(b)); }
  void mixSnapshotsEnabledChanged(bool b) override { heard.emplace_back(11, int(b)); }
  std::vector<std::pair<int, int>> heard;
};

using Heard = std::vector<std::pair<int, int>>;

/** Records the two hooks, and what the tree held when stateWasRestored ran. */
class Parameters : public PluginParametersBase {
 public:
  // The optional counter belongs to the caller. It can therefore still be read after this object
  // is destroyed, which restoredChannel cannot.
  explicit Parameters(int* restoredCount = nullptr) : restoredCount(restoredCount) {}
  // Reads the tree at the moment of the call instead of merely counting, so the recorded channel
  // shows that the saved values were already in place when the hook ran.
  void stateWasRestored() override {
    restoredChannel.push_back(int(tree[getIds().selectedChannelIndex]));
    if (restoredCount) ++*restoredCount;
  }
  // Writes a number that goes up with each run: the first save stores 1, a second run would store
  // 2. A saved copy thus tells which run of the hook it came from.
  void updateStateFromParameters() override {
    tree.getOrCreateChildWithName(getIds().audioProcessorParameters, nullptr)
        .setProperty(getIds().mixSnapshots, ++saves, nullptr);
  }
  std::vector<int> restoredChannel;
  int saves = 0;
  int* restoredCount;
};

TEST(PluginParametersBaseTest, IdentifierTable) {
  const Ids& ids = PluginParametersBase::getIds();
  // The same address on both calls: the table is one shared object, so a reference to it can be
  // kept, as the tests here do.
  EXPECT_EQ(&ids, &PluginParametersBase::getIds());
  const std::pair<const juce::Identifier Ids::*, const char*> table[] = {
      {&Ids::pluginParameters, "ZGL_PluginParameters"},
      {&Ids::audioProcessorParameters, "ZGL_AudioProcessorParameters"},
      {&Ids::channel, "ZGL_Channel"},
      {&Ids::channels, "ZGL_Channels"},
      {&Ids::channelName, "ZGL_ChannelName"},
      {&Ids::selectedChannelIndex, "ZGL_SelectedChannelIndex"},
      {&Ids::x, "ZGL_X"},
      {&Ids::y, "ZGL_Y"},
      {&Ids::rate, "ZGL_Rate"},
      {&Ids::crossfade, "ZGL_Crossfade"},
      {&Ids::spread, "ZGL_Spread"},
      {&Ids::trajectoryState, "ZGL_TrajectoryState"},
      {&Ids::mixSnapshots, "ZGL_MixSnapshots"},
      {&Ids::mixSnapshot100s, "ZGL_MixSnapshot100s"},
      {&Ids::mixSnapshot10s, "ZGL_MixSnapshot10s"},
      {&Ids::mixSnapshot1s, "ZGL_MixSnapshot1s"},
      {&Ids::mixSnapshotsEnabled, "ZGL_MixSnapshotsEnabled"},
      {&Ids::mixSnapshotConfirmation, "ZGL_MixSnapshotConfirmation"},
      {&Ids::channelSnapshots, "ZGL_ChannelSnapshots"},
      {&Ids::channelSnapshot100s, "ZGL_ChannelSnapshot100s"},
      {&Ids::channelSnapshot10s, "ZGL_ChannelSnapshot10s"},
      {&Ids::channelSnapshot1s, "ZGL_ChannelSnapshot1s"},
      {&Ids::channelSnapshotsEnabled, "ZGL_ChannelSnapshotsEnabled"},
      {&Ids::channelSnapshotConfirmation, "ZGL_ChannelSnapshotConfirmation"},
      {&Ids::systemSnapshots, "ZGL_SystemSnapshots"},
      {&Ids::systemSnapshot100s, "ZGL_SystemSnapshot100s"},
      {&Ids::systemSnapshot10s, "ZGL_SystemSnapshot10s"},
      {&Ids::systemSnapshot1s, "ZGL_SystemSnapshot1s"},
      {&Ids::systemSnapshotsEnabled, "ZGL_SystemSnapshotsEnabled"},
      {&Ids::systemSnapshotConfirmation, "ZGL_SystemSnapshotConfirmation"},
      {&Ids::mixLevel, "ZGL_MixLevel"},
      {&Ids::mixLevelEnabled, "ZGL_MixLevelEnabled"},
  };
  // Goes with the rows above: adding or removing a row means changing this count too.
  EXPECT_EQ(sizeof(table) / sizeof(table[0]), 32u);
  // Each row holds a pointer to a member of Ids, so a failed comparison means that exactly this
  // member carries another text.
  for (const auto& entry : table) EXPECT_EQ((ids.*entry.first).toString(), entry.second);

  PluginParametersBase fresh;
  EXPECT_TRUE(fresh.getTree().hasType(ids.pluginParameters));
  // A new store has its type but no properties. The defaults that listeners hear are therefore not
  // stored values.
  EXPECT_EQ(fresh.getTree().getNumProperties(), 0);
}

// ---- listeners -----------------------------------------------------------------------------

TEST(PluginParametersBaseTest, AddingAListenerReplaysTheCurrentValuesInOrder) {
  PluginParametersBase parameters;
  Recorder fresh;
  auto removeFresh = parameters.addListener(&fresh, true);
  // Properties that were never set are replayed as 0 or false. The order is the channel first,
  // then the switches from slot 11 down to slot 8, which is not the order of the slots.
  EXPECT_EQ(fresh.heard, (Heard{{7, 0}, {11, 0}, {10, 0}, {9, 0}, {8, 0}}));

  parameters.setSelectedChannelIndex(4, nullptr);
  parameters.setMixSnapshotsEnabled(true);
  parameters.setSystemSnapshotsEnabled(true);
  Recorder later;
  auto removeLater = parameters.addListener(&later, true);
  // Slots 10 and 8 were never set and are still replayed, so a new listener gets a full picture
  // and not just the values that differ from the default.
  EXPECT_EQ(later.heard, (Heard{{7, 4}, {11, 1}, {10, 0}, {9, 1}, {8, 0}}));

  Recorder quiet;
  auto removeQuiet = parameters.addListener(&quiet, false);
  EXPECT_TRUE(quiet.heard.empty());
  // For a null listener the result tests false, where the other calls give a function that removes
  // the listener.
  EXPECT_FALSE(parameters.addListener(nullptr, true));

  // Removed listeners hear nothing more; the others still do.
  removeFresh();
  removeQuiet();
  // This recorder has already heard five replayed values and three changes, so its count is
  // compared before and after. The quiet one was removed before any change and can simply be
  // checked for being empty.
  const size_t freshHeard = fresh.heard.size();
  later.heard.clear();
  parameters.setMixLevelEnabled(true);
  EXPECT_EQ(fresh.heard.size(), freshHeard);
  EXPECT_TRUE(quiet.heard.empty());
  EXPECT_EQ(later.heard, (Heard{{8, 1}}));
  removeLater();
}

// Runs one sequence through all five setters. The argument 1 stands for channel 12 or true, and 0
// for channel -1 or false, so a negative index has to pass through unchanged as well.
TEST(PluginParametersBaseTest, EachSetterTellsItsNotificationOnlyWhenTheValueChanges) {
  struct Case {
    const char* name;
    std::function<void(PluginParametersBase&, int)> set;
    int slot;
  };
  const Case cases[] = {
      {"selected channel",
       [](PluginParametersBase& p, int v) { p.setSelectedChannelIndex(v ? 12 : -1, nullptr); }, 7},
      {"mix level", [](PluginParametersBase& p, int v) { p.setMixLevelEnabled(v != 0); }, 8},
      {"system snapshots", [](PluginParametersBase& p, int v) { p.setSystemSnapshotsEnabled(v != 0); }, 9},
      {"channel snapshots", [](PluginParametersBase& p, int v) { p.setChannelSnapshotsEnabled(v != 0); }, 10},
      {"mix snapshots", [](PluginParametersBase& p, int v) { p.setMixSnapshotsEnabled(v != 0); }, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case: its values start unset, so the first call is a real change and
    // nothing carries over from the previous setter.
    PluginParametersBase parameters;
    Recorder recorder;
    auto remove = parameters.addListener(&recorder, false);
    c.set(parameters, 1);
    c.set(parameters, 1);
    c.set(parameters, 0);
    const int on = (c.slot == 7) ? 12 : 1;
    const int off = (c.slot == 7) ? -1 : 0;
    // Three calls give two notices. Setting 1 is told, setting 1 again is silent, and setting 0 is
    // told.
    EXPECT_EQ(recorder.heard, (Heard{{c.slot, on}, {c.slot, off}}));
    remove();
  }
}

TEST(PluginParametersBaseTest, ExcludedListenerMissesTheChannelChangeOthersHearIt) {
  PluginParametersBase parameters;
  Recorder editor, pane;
  auto removeEditor = parameters.addListener(&editor, false);
  auto removePane = parameters.addListener(&pane, false);
  // The second argument names the one listener to skip for this change, so whoever makes the
  // change need not hear its own echo.
  parameters.setSelectedChannelIndex(3, &editor);
  EXPECT_TRUE(editor.heard.empty());
  EXPECT_EQ(pane.heard, (Heard{{7, 3}}));
  // Skipping a listener affects only the notice; the value itself is stored as usual.
  EXPECT_EQ(int(parameters.getTree()[PluginParametersBase::getIds().selectedChannelIndex]), 3);
  removeEditor();
  removePane();
}

TEST(PluginParametersBaseTest, OnlyTheFivePropertiesOfTheParameterTreeAreTold) {
  const Ids& ids = PluginParametersBase::getIds();
  Parameters parameters;
  Recorder recorder;
  auto remove = parameters.addListener(&recorder, false);
  // The child of the snapshot numbers, even under a name of the five, and another property.
  juce::ValueTree tree = parameters.getTree();
  // A listener on a ValueTree also hears changes in its children. The store must therefore check
  // which tree changed and not only the property's name, or these two writes would pass for a
  // switch and a channel change.
  juce::ValueTree child = tree.getOrCreateChildWithName(ids.audioProcessorParameters, nullptr);
  child.setProperty(ids.mixSnapshotsEnabled, true, nullptr);
  child.setProperty(ids.selectedChannelIndex, 9, nullptr);
  // The opposite case: the right tree, but a property that is not one of the five.
  tree.setProperty(ids.channelName, "Lead", nullptr);
  EXPECT_TRUE(recorder.heard.empty());
  remove();
}

// ---- saving and restoring -------------------------------------------------------------------

TEST(PluginParametersBaseTest, SavingTwiceReplacesTheCopyAndAHostThreadSaveWarns) {
  const Ids& ids = PluginParametersBase::getIds();
  Parameters parameters;
  parameters.setSelectedChannelIndex(2, nullptr);
  parameters.setMixLevelEnabled(true);
  juce::ValueTree parent("ZonegramControllerState");

  testsupport::SpdlogCapture log;
  // This save runs on the message thread, so the hook writes 1 into the child before the copy is
  // made, and nothing is logged.
  parameters.getStateInformation(parent);
  ASSERT_EQ(int(parent.getChild(0).getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 1)
      << "the derived hook ran before the copy";
  parameters.setSelectedChannelIndex(5, nullptr);
  std::thread host([&] { parameters.getStateInformation(parent); });
  // The message thread is blocked here until the save returns, so a save from another thread must
  // be able to finish without the message loop running.
  host.join();

  // Still one child after two saves: the second copy took the place of the first instead of being
  // added behind it, where a restore could pick up the older one.
  ASSERT_EQ(parent.getNumChildren(), 1);
  const juce::ValueTree saved = parent.getChild(0);
  EXPECT_TRUE(saved.hasType(ids.pluginParameters));
  EXPECT_EQ(int(saved[ids.selectedChannelIndex]), 5);
  EXPECT_TRUE(bool(saved[ids.mixLevelEnabled]));
  // Off the message thread the hook does not run (it would write the tree there): the copy holds
  // the tree as the message thread left it.
  EXPECT_EQ(parameters.saves, 1);
  EXPECT_EQ(int(saved.getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 1);
  // Exactly one warning for two saves, as only the second came from another thread.
  EXPECT_EQ(log.Count(kSaveOffMessageThread), 1u);
}

TEST(PluginParametersBaseTest, HostThreadSavesWhileTheMessageThreadRestoresAreNeverTorn) {
  const Ids& ids = PluginParametersBase::getIds();
  // Two saved states that differ in every property and in the child; a restore replaces them all.
  auto state = [&](int channel, bool on, int number) {
    juce::ValueTree values(ids.pluginParameters);
    // The two states do not even share the same set of properties: one has the mix level, the
    // other a channel name. A restore has to remove as well as overwrite, and any halfway point
    // equals neither state.
    values.setProperty(ids.selectedChannelIndex, channel, nullptr)
        .setProperty(ids.mixSnapshotsEnabled, on, nullptr)
        .setProperty(ids.channelSnapshotsEnabled, on, nullptr)
        .setProperty(ids.systemSnapshotsEnabled, !on, nullptr)
        .setProperty(on ? ids.mixLevelEnabled : ids.channelName, "a text long enough to live on the heap", nullptr);
    values.appendChild(juce::ValueTree(ids.audioProcessorParameters).setProperty(ids.mixSnapshots, number, nullptr),
                       nullptr);
    juce::ValueTree parent("ZonegramControllerState");
    parent.appendChild(values, nullptr);
    return parent;
  };
  const juce::ValueTree states[] = {state(3, true, 11), state(17, false, 22)};

  PluginParametersBase parameters;  // no hook: what it saves is exactly what was restored
  // Every host-thread save warns; thousands of them are not worth printing.
  const spdlog::level::level_enum level = spdlog::default_logger()->level();
  spdlog::default_logger()->set_level(spdlog::level::err);
  // Restored once before the thread starts. Otherwise the first saves could copy the empty tree,
  // which matches neither state and would count as torn.
  parameters.setStateInformation(states[0]);
  std::atomic<bool> done{false};
  std::atomic<int> saves{0};
  std::atomic<int> torn{0};
  std::thread host([&] {
    while (!done.load()) {
      juce::ValueTree parent("ZonegramControllerState");
      parameters.getStateInformation(parent);
      const juce::ValueTree saved = parent.getChild(0);
      // Compares whole trees, children included. A copy with channel 3 from the first state but
      // the number 22 from the second equals neither and is counted.
      if (!saved.isEquivalentTo(states[0].getChild(0)) && !saved.isEquivalentTo(states[1].getChild(0))) ++torn;
      ++saves;
    }
  });
  // Goes on until both 4000 restores and 200 saves are done, so a slow start of the host thread
  // cannot leave the two without overlap. Alternating the states makes each restore after the
  // first one change the tree.
  for (int i = 0; (i < 4000) || (saves.load() < 200); i++) parameters.setStateInformation(states[i % 2]);
  // Must be set before the join, since the host thread loops until it sees the flag.
  done = true;
  host.join();
  spdlog::default_logger()->set_level(level);
  EXPECT_EQ(torn.load(), 0) << "of " << saves.load() << " saves";
}

TEST(PluginParametersBaseTest, RestoreOnTheMessageThreadCopiesTellsThenCallsTheHook) {
  const Ids& ids = PluginParametersBase::getIds();
  Parameters source;
  source.setSelectedChannelIndex(6, nullptr);
  source.setChannelSnapshotsEnabled(true);
  juce::ValueTree parent("ZonegramControllerState");
  source.getStateInformation(parent);

  Parameters target;
  // Set before the recorder is added, so that only what the restore itself changes is recorded.
  target.setMixLevelEnabled(true);  // not in the saved copy: removed by the restore
  Recorder recorder;
  auto remove = target.addListener(&recorder, false);
  target.setStateInformation(parent);
  EXPECT_EQ(target.restoredChannel, (std::vector<int>{6}));
  EXPECT_FALSE(bool(target.getTree()[ids.mixLevelEnabled]));
  EXPECT_TRUE(bool(target.getTree()[ids.channelSnapshotsEnabled]));
  // The 1 was written by the source's hook when it saved. The target has never saved, so the child
  // can only have come with the copy.
  EXPECT_EQ(int(target.getTree().getChildWithName(ids.audioProcessorParameters)[ids.mixSnapshots]), 1);
  // Sorted because the order of these notices is not part of what is tested, only which ones
  // arrive.
  std::sort(recorder.heard.begin(), recorder.heard.end());
  // The removed mix level is told as false. Slots 9 and 11 are absent because those switches are
  // unset on both sides.
  EXPECT_EQ(recorder.heard, (Heard{{7, 6}, {8, 0}, {10, 1}}));
  remove();
}

TEST(PluginParametersBaseTest, RestoreWithoutSavedParametersWarnsAndKeepsTheValues) {
  Parameters parameters;
  parameters.setSelectedChannelIndex(3, nullptr);
  juce::ValueTree parent("ZonegramControllerState");
  // The parent is not empty but holds a child of another type, so the saved values have to be
  // found by type and not by position.
  parent.appendChild(juce::ValueTree("ZonegramClient_ZonegramClient"), nullptr);
  testsupport::SpdlogCapture log;
  parameters.setStateInformation(parent);
  EXPECT_TRUE(log.Contains(kNoSavedParameters, spdlog::level::warn));
  EXPECT_TRUE(parameters.restoredChannel.empty());
  EXPECT_EQ(int(parameters.getTree()[PluginParametersBase::getIds().selectedChannelIndex]), 3);
}

TEST(PluginParametersBaseTest, RestoreFromAHostThreadHappensLaterFromACopyTakenThen) {
  const Ids& ids = PluginParametersBase::getIds();
  Parameters source;
  source.setSelectedChannelIndex(8, nullptr);
  juce::ValueTree parent("ZonegramControllerState");
  source.getStateInformation(parent);

  Parameters target;
  std::thread host([&] { target.setStateInformation(parent); });
  host.join();
  // The message loop has not run since the call, so neither the hook nor the tree may show
  // anything of the restore yet.
  EXPECT_TRUE(target.restoredChannel.empty());
  EXPECT_FALSE(target.getTree().hasProperty(ids.selectedChannelIndex));
  // The host's tree changes after the call: the restore still brings what it held then.
  parent.getChild(0).setProperty(ids.selectedChannelIndex, 1, nullptr);

  ASSERT_TRUE(pumpUntil([&] { return !target.restoredChannel.empty(); }));
  // A single entry with 8 and not 1: the hook ran once, with the value from the time of the call.
  EXPECT_EQ(target.restoredChannel, (std::vector<int>{8}));
  EXPECT_EQ(int(target.getTree()[ids.selectedChannelIndex]), 8);
}

TEST(PluginParametersBaseTest, RestorePostedForAnObjectDestroyedBeforeItRunsDoesNothing) {
  Parameters source;
  source.setSelectedChannelIndex(8, nullptr);
  juce::ValueTree parent("ZonegramControllerState");
  source.getStateInformation(parent);

  int restored = 0;
  auto target = std::make_unique<Parameters>(&restored);
  std::thread host([&] { target->setStateInformation(parent); });
  // The thread uses the target through a reference, so it has to end before the object is
  // destroyed below. By then the restore is posted but cannot have run, as this thread has not
  // pumped the loop.
  host.join();
  target.reset();

  // A marker posted after the restore: once it has run, so has the restore task.
  bool markerRan = false;
  juce::MessageManager::callAsync([&] { markerRan = true; });
  ASSERT_TRUE(pumpUntil([&] { return markerRan; }));
  // Reads the outside counter, because the object that would have raised it no longer exists.
  EXPECT_EQ(restored, 0);
}

}  // namespace
