// The editor of a whole plug-in instance whose client connects by address to the simulated system
// on the namespace's [::1]: the page follows the connection module and both gateways' connection
// states, a row click connects by name and switches the page whatever the connection does, the
// manual address box connects, refuses and ignores, and an editor closed while connected leaves
// nothing behind that a later connection change or module could reach. The connected page's
// snapshots at scale 1 and 2.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "gui/views/PluginEditor.h"
#include "gui/views/ViewTreeDescription.h"
#include "plugin/PluginProcessor.h"
#include "plugin/gui/PageTestSupport.h"
#include "plugin/gui/ViewSnapshot.h"
#include "support/plugin/SpdlogCapture.h"
#include "zonegram/ZonegramClient.h"
#include "zonegram_sim/SimTestSupport.h"
#include "support/SimScenarioValues.h"

namespace guiloopback {
extern bool gInPrivateNetwork;
}

namespace {

using Node = ViewTreeDescription::Node;
using Page = WindowContext::SelectedPage;

constexpr int kWaitMs = 10000;

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= end) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

/** Keeps the client's latest connection module, to look at its gateways. */
class ModuleWatch : public IZonegramClientSubscriber {
 public:
  void coreConnectionModuleCreated(orvacommon::CoreConnectionModule& m) override {
    module = &m;
    created++;
  }
  bool mixerConnected() const { return module != nullptr && module->GetMixerGateway()->IsConnected(); }
  bool automationConnected() const { return module != nullptr && module->GetAutomationGateway()->IsConnected(); }
  orvacommon::CoreConnectionModule* module = nullptr;
  int created = 0;  // modules announced (a new one may reuse the old one's address)
};

/** A system whose sessions on one channel are refused from the start (kNumSimChannels: none). */
zonegramsim::Scenario Refusing(zorbel::uint32 channel) {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  if (channel < zonegramsim::kNumSimChannels) {
    zonegramsim::ScenarioAction refuse;
    refuse.kind = zonegramsim::ScenarioAction::kRefuseSessions;
    refuse.channel = channel;
    refuse.enabled = true;
    (void)s.actions.AddTail(refuse);
  }
  return s;
}

/** Channel 3 (row 2) named, on map "Stage", at rest at (250, -500); the snapshot's system. */
zonegramsim::Scenario ShowingChannelThree() {
  using orvacommon::ControlPointAddress;
  using orvacommon::ControlPointValue;
  zonegramsim::Scenario s = Refusing(zonegramsim::kNumSimChannels);
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  serve(ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Trajectory, orvacommon::CPK_TimeBase, 2),
        testsupport::RowAtRest(250.0f, -500.0f));
  serve(ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_ZoneGram, orvacommon::CPK_ID, orvacommon::CPK_A, 2),
        ControlPointValue(zorbel::int32(1)));
  serve(ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_Name, 2), ControlPointValue("Lead Vocal"));
  zonegramsim::ScenarioEntry map;
  map.path = "default/maps/1";
  map.data = pagetest::namedEntry("Stage");
  (void)s.entries.AddTail(map);
  return s;
}

class EditorOnSystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0); }
  void SetUp() override {
    if (!guiloopback::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root): skipped";
    newInstance();
  }
  void TearDown() override {
    closeInstance();
    sim.reset();
  }

  /** A new plug-in instance, its client watched. */
  void newInstance() {
    closeInstance();
    processor = std::make_unique<PluginProcessor>();
    watch = ModuleWatch();
    client().addListener(&watch);
  }
  void closeInstance() {
    pageFollower.release();
    editor.reset();
    if (processor) client().removeListener(&watch);
    processor.reset();
  }
  ZonegramClient& client() { return processor->getZonegramClient(); }

  /** Starts the simulated system; with a refused channel, once it refuses. */
  void startSystem(zorbel::uint32 refusedChannel = zonegramsim::kNumSimChannels) {
    startSystem(Refusing(refusedChannel), refusedChannel);
  }
  void startSystem(const zonegramsim::Scenario& scenario, zorbel::uint32 refusedChannel) {
    sim = std::make_unique<simtest::RunningSimulator>(scenario, false);
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
    if (refusedChannel < zonegramsim::kNumSimChannels) { ASSERT_TRUE(sim->WaitForLog("refuseSessions on")); }
  }
  /** The editor as the host wrapper asks for it (the processor's active editor until it goes). */
  void openEditor() {
    pageFollower.release();
    editor.reset();
    editor.reset(dynamic_cast<PluginEditor*>(processor->createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);
    pages.clear();
    pageFollower = root().getWindowContext().selectedPage.add([this](Page p) { pages.push_back(p); });
  }
  RootView& root() { return editor->getRootView(); }
  Page shownPage() {
    EXPECT_NE(root().getDiscoveryView().isVisible(), root().getSingleChannelView().isVisible());
    return root().getDiscoveryView().isVisible() ? Page::Discovery : Page::SingleChannel;
  }
  DiscoveredSystemsListView& list() { return root().getDiscoveryView().getList(); }

  std::unique_ptr<simtest::RunningSimulator> sim;
  std::unique_ptr<PluginProcessor> processor;
  ModuleWatch watch;
  std::unique_ptr<PluginEditor> editor;
  std::vector<Page> pages;  // every page set since the editor opened (the first: the page it opened on)
  TouchHandle pageFollower;
};

TEST_F(EditorOnSystemTest, AnEditorOpenedWhileAModuleExistsStartsOnTheSingleChannelPage) {
  // Not connected: nothing listens on [::1].
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  openEditor();
  EXPECT_EQ(shownPage(), Page::SingleChannel);
  EXPECT_EQ(root().getWindowContext().connectedSystemName.get(), "::1");
  pageFollower.release();
  editor.reset();

  // Connected.
  startSystem();
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected(); })) << sim->AllLog();
  openEditor();
  EXPECT_EQ(shownPage(), Page::SingleChannel);
  EXPECT_EQ(pages, std::vector<Page>{Page::SingleChannel});
}

TEST_F(EditorOnSystemTest, ThePageFollowsBothGatewaysConnectionStates) {
  struct Case {
    const char* what;
    zorbel::uint32 refused;
    bool mixer;       // the state waited for
    bool automation;
    Page page;
  };
  const Case cases[] = {
      {"both connected", zonegramsim::kNumSimChannels, true, true, Page::SingleChannel},
      {"the automation session refused", zonegramsim::kAutomationChannel, true, false, Page::Discovery},
      {"the control point session refused", zonegramsim::kControlPointChannel, false, true, Page::Discovery},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startSystem(c.refused);
    openEditor();
    EXPECT_EQ(shownPage(), Page::Discovery) << "no module yet";
    ASSERT_TRUE(client().connectWithIpAddress("::1"));
    EXPECT_EQ(shownPage(), Page::SingleChannel) << "a new module shows the single-channel page at once";
    ASSERT_TRUE(PumpUntil([&] {
      return watch.mixerConnected() == c.mixer && watch.automationConnected() == c.automation && shownPage() == c.page;
    })) << sim->AllLog();
    // The module's creation, then one page per state change: the last change decided.
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(pages[1], Page::SingleChannel);
    if (c.page == Page::SingleChannel) { EXPECT_EQ(pages[pages.size() - 2], Page::Discovery) << "one gateway first"; }

    // The system goes away: the first gateway that reports it switches back to discovery.
    if (c.page == Page::SingleChannel) {
      sim->Stop();
      ASSERT_TRUE(PumpUntil([&] { return shownPage() == Page::Discovery; }));
      EXPECT_FALSE(watch.mixerConnected() && watch.automationConnected());
      EXPECT_NE(watch.module, nullptr) << "the editor deletes no module";
    }
    newInstance();
    sim.reset();
  }
}

TEST_F(EditorOnSystemTest, ARowClickConnectsByNameAndSwitchesWhateverTheConnectionDoes) {
  openEditor();
  list().coreSystemDiscovered("Stage", "Core A");
  list().coreSystemDiscovered("Balcony", "Core B");
  list().getRow(1)->triggerClick();
  ASSERT_TRUE(PumpUntil([&] { return shownPage() == Page::SingleChannel; }));
  ASSERT_NE(watch.module, nullptr);
  EXPECT_EQ(juce::String(watch.module->GetSystemName().GetChars()), "Balcony");
  EXPECT_EQ(root().getWindowContext().connectedSystemName.get(), "Balcony");
  // Nothing answers the name here: the page stays until a gateway reports a state change.
  EXPECT_FALSE(client().isConnected());

  // Back on the discovery page, the same row again: the client keeps its module, the page
  // switches all the same.
  root().getWindowContext().selectedPage.set(Page::Discovery);
  ASSERT_EQ(watch.created, 1);
  testsupport::SpdlogCapture log;
  list().getRow(1)->triggerClick();
  ASSERT_TRUE(PumpUntil([&] { return shownPage() == Page::SingleChannel; }));
  EXPECT_EQ(watch.created, 1);
  EXPECT_TRUE(log.Contains("Already connecting to [Balcony], not doing anything now"));
}

TEST_F(EditorOnSystemTest, TheManualAddress) {
  startSystem();
  openEditor();
  list().getConnectManuallyButton().triggerClick();
  ASSERT_TRUE(PumpUntil([&] { return list().getAddressBox().isVisible(); }));
  juce::TextEditor& text = list().getAddressBox().getEditor();
  struct Case {
    const char* what;
    const char* typed;
    const char* textAfter;
    bool connects;
    const char* logged;  // nullptr: nothing about the address
  };
  const Case cases[] = {
      {"empty: nothing happens", "", "", false, nullptr},
      {"not an address: refused and cleared", "stage.local", "", false, "Could not parse IP address: stage.local"},
      {"passed untrimmed: a blank makes it no address", " ::1", "", false, "Could not parse IP address:  ::1"},
      {"with a port: refused", "[::1]:38002", "", false, "Could not parse IP address: [::1]:38002"},
      {"an address: connects and the box stays open", "::1", "::1", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root().getWindowContext().selectedPage.set(Page::Discovery);
    const int before = watch.created;
    testsupport::SpdlogCapture log;
    text.setText(c.typed, true);
    ASSERT_TRUE(pagetest::runPostedMessages());
    text.onReturnKey();
    ASSERT_TRUE(pagetest::runPostedMessages());
    EXPECT_EQ(text.getText(), c.textAfter);
    EXPECT_TRUE(list().getAddressBox().isVisible());
    EXPECT_EQ(watch.created - before, c.connects ? 1 : 0);
    EXPECT_EQ(shownPage(), c.connects ? Page::SingleChannel : Page::Discovery);
    if (c.logged) { EXPECT_TRUE(log.Contains(c.logged, spdlog::level::err)) << c.logged; }
  }
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected(); })) << sim->AllLog();
  EXPECT_EQ(shownPage(), Page::SingleChannel);
  EXPECT_EQ(root().getWindowContext().connectedSystemName.get(), "::1");
}

TEST_F(EditorOnSystemTest, ReconnectingMovesTheEditorToTheNewGateways) {
  startSystem();
  openEditor();
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected() && shownPage() == Page::SingleChannel; }));
  ASSERT_EQ(watch.created, 1);
  ASSERT_TRUE(client().connectWithIpAddress("::1"));  // by address: always a new module
  ASSERT_EQ(watch.created, 2);
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected() && shownPage() == Page::SingleChannel; }));
  auto* value = (const orvacommon::IControlPointValueSubscriber*)&root();
  auto* automation = (orvacommon::IAutomationSubscriber*)&root();
  EXPECT_TRUE(watch.module->GetMixerGateway()->IsSubscriberRegistered(value));
  EXPECT_TRUE(watch.module->GetAutomationGateway()->IsAutomationSubscriberRegistered(automation));
  // The new gateways' state reaches the editor.
  sim->Stop();
  ASSERT_TRUE(PumpUntil([&] { return shownPage() == Page::Discovery; }));
}

TEST_F(EditorOnSystemTest, AClosedEditorLeavesNothingThatALaterChangeCouldReach) {
  startSystem();
  const int listenersBefore = client().getNumListeners();
  openEditor();
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected(); })) << sim->AllLog();
  orvacommon::CoreConnectionModule& module = *watch.module;
  auto* rootValue = (const orvacommon::IControlPointValueSubscriber*)&root();
  auto* rootAutomation = (orvacommon::IAutomationSubscriber*)&root();
  auto* pane = pagetest::find<ControlPaneView>(root().getSingleChannelView());
  ASSERT_NE(pane, nullptr);
  const orvacommon::IControlPointValueSubscriber* paneValue = pane;
  orvacommon::IAutomationSubscriber* paneAutomation = pane;
  ASSERT_TRUE(module.GetMixerGateway()->IsSubscriberRegistered(rootValue));
  ASSERT_TRUE(module.GetMixerGateway()->IsSubscriberRegistered(paneValue));

  pageFollower.release();
  editor.reset();
  EXPECT_EQ(client().getNumListeners(), listenersBefore);
  EXPECT_FALSE(module.GetMixerGateway()->IsSubscriberRegistered(rootValue));
  EXPECT_FALSE(module.GetAutomationGateway()->IsAutomationSubscriberRegistered(rootAutomation));
  EXPECT_FALSE(module.GetMixerGateway()->IsSubscriberRegistered(paneValue));
  EXPECT_FALSE(module.GetAutomationGateway()->IsAutomationSubscriberRegistered(paneAutomation));
  EXPECT_TRUE(client().isConnected()) << "the connection outlives the editor";

  // State changes and a new module reach no destroyed view (the sanitizer build checks).
  sim->Stop();
  ASSERT_TRUE(PumpUntil([&] { return !client().isConnected(); }));
  startSystem();
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  ASSERT_TRUE(PumpUntil([&] { return client().isConnected(); })) << sim->AllLog();
  client().DiscoveryUpdate("Stage", zorbel::ConstMessageRef());
  processor->getPluginParameters().setSelectedChannelIndex(3, nullptr);

  // A new editor opens on the live connection.
  openEditor();
  EXPECT_EQ(shownPage(), Page::SingleChannel);
}

TEST_F(EditorOnSystemTest, SnapshotsOfTheConnectedSingleChannelPage) {
  startSystem(ShowingChannelThree(), zonegramsim::kNumSimChannels);
  processor->getPluginParameters().setSelectedChannelIndex(2, nullptr);
  openEditor();
  ASSERT_TRUE(client().connectWithIpAddress("::1"));
  const char* const selector = "RootView/SingleChannelView/ControlPaneView/ChannelSelectorView/juce::ComboBox";
  const char* const mapName = "RootView/SingleChannelView/ControlPaneView/ZonegramSelectionView";
  ASSERT_TRUE(PumpUntil([&] {
    const Node t = ViewTreeDescription::describe(*editor);
    return client().isConnected() && shownPage() == Page::SingleChannel &&
           t.find(selector)->fact("text") == "3: Lead Vocal" && t.find(mapName)->fact("mapAName") == "Stage";
  })) << ViewTreeDescription::describeAsText(*editor);
  const Node tree = ViewTreeDescription::describe(*editor);
  EXPECT_FALSE(tree.find("RootView/DiscoveryView")->visible);
  EXPECT_TRUE(tree.find("RootView/SingleChannelView")->visible);
  EXPECT_EQ(tree.find("RootView/SingleChannelView/SystemConfigPaneView/CustomTextButton")->fact("text"), "::1");
  EXPECT_EQ(tree.find("RootView/SingleChannelView/ControlPaneView/PannerView")->fact("position"), "0.25,-0.5");
  for (float scale : {1.0f, 2.0f}) {
    const juce::String name = scale == 1.0f ? "Editor-singleChannelConnected" : "Editor-singleChannelConnected@2x";
    const juce::Image image = guitest::ViewSnapshot::write(*editor, name, scale);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), int(800 * scale));
    EXPECT_EQ(image.getHeight(), int(512 * scale));
  }
}

}  // namespace
