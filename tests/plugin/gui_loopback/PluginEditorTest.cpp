// The editor shell over a whole plug-in instance: the processor makes it at the fixed size with
// the root view over all of it; closing and reopening it, also while connected to the simulated
// system, leaves the processor's state, its host parameters and its connection as they were; and
// the whole editor's snapshots on the discovery page, at scale 1 and 2.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gui/views/PluginEditor.h"
#include "gui/views/ViewTreeDescription.h"
#include "plugin/PluginProcessor.h"
#include "plugin/gui/PageTestSupport.h"
#include "plugin/gui/ViewSnapshot.h"
#include "zonegram_sim/SimTestSupport.h"

namespace guiloopback {
extern bool gInPrivateNetwork;
}

namespace {

using Node = ViewTreeDescription::Node;

constexpr int kWaitMs = 10000;

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= end) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

/** Counts the client's connection modules. */
class ModuleCount : public IZonegramClientSubscriber {
 public:
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule&) override { created++; }
  int created = 0;
};

/** What closing an editor must not change: the saved state, the host parameters' values, the
 *  connection and the number of client listeners. */
struct InstanceState {
  juce::MemoryBlock state;
  std::vector<float> values;
  bool connected;
  int listeners;

  static InstanceState of(PluginProcessor& p) {
    InstanceState s;
    p.getStateInformation(s.state);
    for (auto* parameter : p.getParameters()) s.values.push_back(parameter->getValue());
    s.connected = p.getZonegramClient().isConnected();
    s.listeners = p.getZonegramClient().getNumListeners();
    return s;
  }
  bool operator==(const InstanceState& o) const {
    return state == o.state && values == o.values && connected == o.connected && listeners == o.listeners;
  }

  /** The state once the system's first values have stopped arriving: after connecting, the
   *  channel's values come a little later than the connection itself (later still on a loaded
   *  machine), so the state counts as settled when it stays the same over a quiet while. */
  static InstanceState settled(PluginProcessor& p) {
    InstanceState last = of(p);
    for (int tries = 0; tries < 40; tries++) {
      juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
      InstanceState now = of(p);
      if (now == last) return now;
      last = std::move(now);
    }
    return last;
  }
};

class PluginEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0); }
  void SetUp() override {
    if (!guiloopback::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root): skipped";
    processor = std::make_unique<PluginProcessor>();
    processor->getZonegramClient().addListener(&modules);
  }
  void TearDown() override {
    if (processor) processor->getZonegramClient().removeListener(&modules);
    processor.reset();
    sim.reset();
  }
  /** As the host wrapper asks for it: the processor's active editor until it is deleted. */
  std::unique_ptr<PluginEditor> open() {
    return std::unique_ptr<PluginEditor>(dynamic_cast<PluginEditor*>(processor->createEditorIfNeeded()));
  }

  std::unique_ptr<simtest::RunningSimulator> sim;
  std::unique_ptr<PluginProcessor> processor;
  ModuleCount modules;
};

TEST_F(PluginEditorTest, TheProcessorMakesItAtTheFixedSizeWithTheRootViewOverAllOfIt) {
  auto editor = open();
  ASSERT_NE(editor, nullptr) << "createEditor makes the editor shell";
  EXPECT_EQ(processor->getActiveEditor(), editor.get());
  EXPECT_EQ(editor->getBounds().toString(), "0 0 800 512");
  EXPECT_FALSE(editor->isResizable()) << "no resize offered to the host";
  const Node tree = ViewTreeDescription::describe(*editor);
  EXPECT_EQ(tree.className, "PluginEditor");
  ASSERT_EQ(tree.children.size(), 1u);
  EXPECT_EQ(tree.children[0].className, "RootView");
  EXPECT_EQ(tree.children[0].bounds.toString(), "0 0 800 512");
  EXPECT_TRUE(tree.children[0].visible);
  // The root view follows the editor's bounds, whatever sets them.
  editor->setBounds(0, 0, 640, 480);
  EXPECT_EQ(editor->getRootView().getBounds().toString(), "0 0 640 480");
  editor.reset();
  EXPECT_EQ(processor->getActiveEditor(), nullptr) << "the processor is told that its editor went";
}

TEST_F(PluginEditorTest, ClosingAndReopeningLeavesTheProcessorItsParametersAndItsConnectionAsTheyWere) {
  sim = std::make_unique<simtest::RunningSimulator>(zonegramsim::Scenario(), false);
  ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
  processor->getPluginParameters().setSelectedChannelIndex(4, nullptr);
  processor->getPluginParameters().setMixSnapshotsEnabled(true);
  struct Case {
    const char* what;
    bool connect;
  };
  for (const Case c : {Case{"not connected", false}, Case{"connected", true}}) {
    SCOPED_TRACE(c.what);
    if (c.connect) {
      ASSERT_TRUE(processor->getZonegramClient().connectWithIpAddress("::1"));
      ASSERT_TRUE(PumpUntil([&] { return processor->getZonegramClient().isConnected(); })) << sim->AllLog();
    }
    ASSERT_TRUE(pagetest::runPostedMessages());
    const InstanceState before = InstanceState::settled(*processor);
    const int modulesBefore = modules.created;
    for (int round = 0; round < 2; round++) {
      auto editor = open();
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(pagetest::runPostedMessages());
      const Node tree = ViewTreeDescription::describe(*editor);
      EXPECT_EQ(tree.find("RootView/SingleChannelView")->visible, c.connect);
      EXPECT_EQ(tree.find("RootView/SingleChannelView/ControlPaneView/ChannelSelectorView/juce::ComboBox")
                    ->fact("selectedId"),
                "5")
          << "a new editor starts from the stored channel (id = index + 1)";
      EXPECT_EQ(tree.find("RootView/SingleChannelView/SetlistControlsPaneView/juce::TextButton#0")->fact("toggle"),
                "1");
      editor.reset();
      ASSERT_TRUE(pagetest::runPostedMessages());
      EXPECT_TRUE(InstanceState::of(*processor) == before) << "round " << round;
    }
    EXPECT_EQ(modules.created, modulesBefore) << "no connection made or dropped";
  }
}

TEST_F(PluginEditorTest, SnapshotsOfTheDiscoveryPage) {
  auto editor = open();
  ASSERT_NE(editor, nullptr);
  DiscoveredSystemsListView& list = editor->getRootView().getDiscoveryView().getList();
  struct State {
    const char* name;
    std::function<void()> enter;
    int rows;
    bool boxVisible;
  };
  const State states[] = {
      {"Editor-discoveryEmpty", [] {}, 0, false},
      {"Editor-discoveryThreeSystems",
       [&] {
         list.coreSystemDiscovered("Stage", "Core A");
         list.coreSystemDiscovered("Balcony", "Core B");
         list.coreSystemDiscovered("Apron", "n/a");
       },
       3, false},
      {"Editor-discoveryAddressBox",
       [&] {
         ASSERT_TRUE(pagetest::clickToRest(list.getConnectManuallyButton()));
         ASSERT_TRUE(list.getAddressBox().isVisible());
         list.getAddressBox().getEditor().setText("fd5a::2", true);
         ASSERT_TRUE(pagetest::runPostedMessages());
       },
       3, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    s.enter();
    const Node tree = ViewTreeDescription::describe(*editor);
    const Node* listNode = tree.find("RootView/DiscoveryView/DiscoveredSystemsListView");
    ASSERT_NE(listNode, nullptr);
    int rows = 0;
    for (const Node& c : listNode->children) rows += (c.className == "DiscoveredSystemsListView::Row");
    EXPECT_EQ(rows, s.rows);
    EXPECT_EQ(listNode->find("TextBox")->visible, s.boxVisible);
    EXPECT_TRUE(tree.find("RootView/DiscoveryView")->visible);
    EXPECT_FALSE(tree.find("RootView/SingleChannelView")->visible);
    for (float scale : {1.0f, 2.0f}) {
      const juce::String name = juce::String(s.name) + (scale == 1.0f ? "" : "@2x");
      const juce::Image image = guitest::ViewSnapshot::write(*editor, name, scale);
      ASSERT_TRUE(image.isValid()) << name;
      EXPECT_EQ(image.getWidth(), int(800 * scale));
    }
  }
  EXPECT_EQ(ViewTreeDescription::describe(*editor)
                .find("RootView/DiscoveryView/DiscoveredSystemsListView/TextBox/juce::TextEditor")
                ->fact("text"),
            "fd5a::2");
}

}  // namespace
