// The editor shell: its fixed size with the root view over all of it, closing and reopening it
// over the same parameter set and client (nothing written, every listener gone with it), and the
// whole editor's snapshots on the discovery page, at scale 1 and 2.
#include <gtest/gtest.h>

#include <memory>

#include "GuiTest.h"
#include "PageTestSupport.h"
#include "gui/views/PluginEditor.h"
#include "zonegram/ZonegramClient.h"

namespace {

using Node = ViewTreeDescription::Node;

/** An audio processor that owns nothing: the editor only hands it to the framework's base. */
class BareProcessor : public juce::AudioProcessor {
 public:
  const juce::String getName() const override { return "bare"; }
  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  double getTailLengthSeconds() const override { return 0.0; }
  bool acceptsMidi() const override { return false; }
  bool producesMidi() const override { return false; }
  // Null because the tests build the editor through open() and do not ask the processor for one.
  juce::AudioProcessorEditor* createEditor() override { return nullptr; }
  bool hasEditor() const override { return true; }
  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return {}; }
  void changeProgramName(int, const juce::String&) override {}
  void getStateInformation(juce::MemoryBlock&) override {}
  void setStateInformation(const void*, int) override {}
};

// Holds what an editor is built over. The editors are locals of the test bodies, so they are
// destroyed before these members, which they refer to while they live.
class PluginEditorTest : public guitest::GuiTest {
 protected:
  std::unique_ptr<PluginEditor> open() { return std::make_unique<PluginEditor>(processor, parameters, client); }

  BareProcessor processor;
  ZonegramClient client;
  pagetest::CountingParameters parameters;
};

TEST_F(PluginEditorTest, FixedSizeWithTheRootViewOverAllOfIt) {
  auto editor = open();
  EXPECT_EQ(editor->getBounds().toString(), "0 0 800 512");
  EXPECT_FALSE(editor->isResizable());
  const Node tree = describe(*editor);
  // Asserted rather than expected, because the lines below index the first child.
  ASSERT_EQ(tree.children.size(), 1u);
  EXPECT_EQ(tree.children[0].className, "RootView");
  EXPECT_EQ(tree.children[0].bounds.toString(), "0 0 800 512");
  EXPECT_TRUE(tree.children[0].visible);
  EXPECT_EQ(editor->getAudioProcessor(), &processor);
}

TEST_F(PluginEditorTest, ClosingAndReopeningLeavesTheParametersAndTheClientAsTheyWere) {
  // The qualified call bypasses any override in the counting class, so this setup does not show up
  // in channelWrites, which must still be empty at the end.
  parameters.PluginParametersBase::setSelectedChannelIndex(4, nullptr);
  parameters.PluginParametersBase::setMixSnapshotsEnabled(true);
  // Taken after both settings are made, so the comparison at the end covers values that differ
  // from what the test started with.
  const juce::String stateBefore = parameters.getTree().toXmlString();
  const int listenersBefore = client.getNumListeners();
  // The second round opens an editor over a store and client that have already been through one
  // closing, so leftovers of the first would show in its counts.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    auto editor = open();
    // Lets work the constructor has posted run before anything is checked.
    ASSERT_TRUE(pagetest::runPostedMessages());
    EXPECT_GT(client.getNumListeners(), listenersBefore);
    // Channel index 4 was stored above, so the combo box has to show id 5.
    EXPECT_EQ(describe(*editor).find("RootView/SingleChannelView/ControlPaneView/ChannelSelectorView/juce::ComboBox")
                  ->fact("selectedId"),
              "5")
        << "a new editor starts from the stored channel (id = index + 1)";
    editor.reset();
    // Runs once more with the editor gone, so messages still queued at its destruction are
    // delivered before the listeners are counted.
    ASSERT_TRUE(pagetest::runPostedMessages());
    // An exact match with the count from before opening: a listener left behind raises it, one
    // removed too often lowers it.
    EXPECT_EQ(client.getNumListeners(), listenersBefore);
  }
  EXPECT_TRUE(parameters.channelWrites.empty()) << "the editor wrote no channel";
  // The mix snapshots button writes back the value it was given (a write of the held value);
  // nothing the store holds changed.
  EXPECT_EQ(parameters.getTree().toXmlString(), stateBefore);
  // The store changing after the editor has gone reaches no destroyed view.
  parameters.PluginParametersBase::setSelectedChannelIndex(7, nullptr);
  // No expectation follows these two writes; the test passes here if they return without calling
  // into a view that no longer exists.
  parameters.PluginParametersBase::setMixLevelEnabled(true);
}

TEST_F(PluginEditorTest, SnapshotsOfTheDiscoveryPage) {
  auto editor = open();
  // This reference and the list below point into the editor, which therefore stays open for the
  // whole test.
  RootView& root = editor->getRootView();
  DiscoveredSystemsListView& list = root.getDiscoveryView().getList();
  struct State {
    const char* name;
    std::function<void()> enter;
    int rows;
    bool boxVisible;
  };
  // The states build on each other in this order on one editor: the third adds no systems but
  // still expects the 3 rows of the second.
  const State states[] = {
      {"Editor-discoveryEmpty", [] {}, 0, false},
      {"Editor-discoveryThreeSystems",
       [&] {
         // Fed straight into the list's discovery callback, so the rows do not depend on a
         // network.
         list.coreSystemDiscovered("Stage", "Core A");
         list.coreSystemDiscovered("Balcony", "Core B");
         list.coreSystemDiscovered("Apron", "n/a");
       },
       3, false},
      {"Editor-discoveryAddressBox",
       [&] {
         list.getConnectManuallyButton().triggerClick();
         // triggerClick() only posts the click, so the box appears once messages have run. A
         // failed assertion here leaves just this lambda; the loop body carries on with its own
         // checks.
         ASSERT_TRUE(pumpUntil([&] { return list.getAddressBox().isVisible(); }));
         // The second argument asks for change notifications, as typing would send them; the
         // messages are then run so listeners have reacted before the snapshot.
         list.getAddressBox().getEditor().setText("fd5a::2", true);
         ASSERT_TRUE(pagetest::runPostedMessages());
       },
       3, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    s.enter();
    const Node tree = describe(*editor);
    const Node* listNode = tree.find("RootView/DiscoveryView/DiscoveredSystemsListView");
    // The lookup gives null for a path that does not exist, and the node is dereferenced right
    // below.
    ASSERT_NE(listNode, nullptr);
    int rows = 0;
    // Counts by class name, since the list has other children too, such as the text box; each
    // match adds 1.
    for (const Node& c : listNode->children) rows += (c.className == "DiscoveredSystemsListView::Row");
    EXPECT_EQ(rows, s.rows);
    EXPECT_EQ(listNode->find("TextBox")->visible, s.boxVisible);
    EXPECT_TRUE(tree.find("RootView/DiscoveryView")->visible);
    EXPECT_FALSE(tree.find("RootView/SingleChannelView")->visible);
    snapshot(*editor, s.name);
    // The same state drawn again at twice the scale, under a name of its own so the two images are
    // kept apart.
    snapshot(*editor, juce::String(s.name) + "@2x", 2.0f);
  }
  // Read after the loop, so it also shows that taking the snapshots left the typed address in
  // place.
  EXPECT_EQ(describe(*editor).find("RootView/DiscoveryView/DiscoveredSystemsListView/TextBox/juce::TextEditor")
                ->fact("text"),
            "fd5a::2");
}

}  // namespace
