// The single-channel page with its channel subscribers on the simulated system, connected by
// address to ::1: the page follows what the system reports for the selected channel and another
// console's changes, the selector's repeated report after a name refresh re-subscribes the
// parameter set's subscriber, and nothing the page was given comes back as a write. A page built
// while connected shows at once what the gateway already holds, the channel names included.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FramedMessageClient.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "controlpoints/sets/SingleAddressSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "gui/views/EditorStyle.h"
#include "gui/views/SingleChannelView.h"
#include "gui/views/ViewTreeDescription.h"
#include "plugin/PluginParametersBase.h"
#include "util/GatewayMessageFunctions.h"
#include "zonegram/ZonegramClient.h"
#include "zonegram/ZonegramSingleChannelSubscriber.h"
#include "zonegram_sim/SimTestSupport.h"
#include "support/SimScenarioValues.h"

namespace guiloopback {
extern bool gInPrivateNetwork;
}

namespace {

using testsupport::RowAtRest;
using testsupport::NamedRecord;

using namespace orvacommon;
using Node = ViewTreeDescription::Node;

constexpr int kWaitMs = 10000;
constexpr int kChannel = 3;

/** The parameter set as the plug-in has it: the selected channel's setter also makes the set's
 *  own channel subscriber subscribe to the channel written, even when it is the stored one. */
class ResubscribingParameters : public PluginParametersBase {
 public:
  explicit ResubscribingParameters(ZonegramClient& client) : subscriber(client, "Plugin Parameters") {}
  void setSelectedChannelIndex(int index, Listener* excluded) override {
    channelWrites.push_back(index);
    subscriber.subscribeToChannel(index);
    PluginParametersBase::setSelectedChannelIndex(index, excluded);
  }

  ZonegramSingleChannelSubscriber subscriber;
  std::vector<int> channelWrites;
};

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= end) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

ControlPointAddress Row(zorbel::uint16 k0, zorbel::uint16 k1, zorbel::uint16 row) {
  return ControlPointAddress(CPK_MatrixRow, k0, k1, row);
}

/** Channel 3 with both maps, a playing trajectory and its values; rows 0 to 32 named "Row k". */
zonegramsim::Scenario ChannelThree() {
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  serve(Row(CPK_Trajectory, CPK_TimeBase, kChannel), RowAtRest(250.0f, -500.0f));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, kChannel), ControlPointValue(zorbel::int32(1)));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, kChannel), ControlPointValue(zorbel::int32(2)));
  serve(Row(CPK_Trajectory, CPK_Crossfade, kChannel), ControlPointValue(-0.5f));
  serve(Row(CPK_Trajectory, CPK_Spread, kChannel), ControlPointValue(0.25f));
  serve(Row(CPK_Trajectory, CPK_Rate, kChannel), ControlPointValue(1.5f));
  serve(Row(CPK_Trajectory, CPK_ID, kChannel), ControlPointValue(zorbel::int32(1)));
  serve(Row(CPK_Trajectory, CPK_Status, kChannel), ControlPointValue(zorbel::int32(2)));
  for (zorbel::uint16 row = 0; row <= 32; row++)
    serve(ControlPointAddress(CPK_MatrixRow, CPK_Name, row), ControlPointValue(("Row " + std::to_string(row)).c_str()));
  auto entry = [&](const char* path, const char* name) {
    zonegramsim::ScenarioEntry e;
    e.path = path;
    e.data = NamedRecord(name);
    (void)s.entries.AddTail(e);
  };
  entry("default/maps/1", "Stage");
  entry("default/maps/2", "Hall");
  entry("default/traj/1", "Circle");
  return s;
}

class SingleChannelPageOnSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guiloopback::gInPrivateNetwork) GTEST_SKIP() << "no private network namespace (needs root): skipped";
    sim = std::make_unique<simtest::RunningSimulator>(ChannelThree(), false);
    ASSERT_EQ(sim->setupStatus, zorbel::kOK) << sim->setupError.GetChars();
    parameters.PluginParametersBase::setSelectedChannelIndex(kChannel, nullptr);
  }
  void TearDown() override {
    pages.clear();
    console.reset();
    sim.reset();
  }

  SingleChannelView& makePage() {
    pages.push_back(std::make_unique<SingleChannelView>(parameters, client, context));
    pages.back()->setBounds(0, 0, 800, 512);
    return *pages.back();
  }
  static Node describe(juce::Component& c) { return ViewTreeDescription::describe(c); }
  static juce::String factAt(juce::Component& page, const char* path, const char* key) {
    const Node tree = describe(page);
    const Node* node = tree.find(path);
    return node != nullptr ? node->fact(key) : juce::String("<no " + juce::String(path) + ">");
  }

  /** The page shows every fact of the list. */
  struct Shown {
    const char* path;
    const char* key;
    juce::String value;
  };
  static std::string missing(juce::Component& page, const std::vector<Shown>& facts) {
    std::string out;
    for (const Shown& f : facts) {
      const juce::String got = factAt(page, f.path, f.key);
      if (got != f.value)
        out += std::string(f.path) + " " + f.key + ": " + got.toStdString() + " (not " + f.value.toStdString() + ")\n";
    }
    return out;
  }

  /** Another console of the system writes one value. */
  void consoleWrites(const ControlPointAddress& address, const ControlPointValue& value) {
    if (!console) console = sim->Connect(zonegramsim::kControlPointChannel);
    const SingleAddressSet a(address);
    const SingleValueSet v{value};
    ASSERT_TRUE(console->Send(CreateGatewayMessage(zorbel::FourCC("qnt4"), &a, &v, 0)).IsOK());
  }

  /** The system's log lines of the writes ('qnt4') it received from the plug-in's session, found
   *  by the recall the test sends last. */
  std::vector<std::string> pluginWrites() {
    std::vector<std::string> lines;
    std::string session;
    std::istringstream in(sim->AllLog());
    const std::regex marker(" recv (cp#[0-9]+) 'qnt4'.*CueListPlayer Active Cue ID 2");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, marker)) session = m[1];
    }
    std::istringstream again(sim->AllLog());
    for (std::string line; std::getline(again, line);)
      if (!session.empty() && line.find(" recv " + session + " 'qnt4'") != std::string::npos) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<simtest::RunningSimulator> sim;
  ZonegramClient client;
  ResubscribingParameters parameters{client};
  WindowContext context;
  std::unique_ptr<zonegramsim::FramedMessageClient> console;
  std::vector<std::unique_ptr<SingleChannelView>> pages;
};

const juce::ComboBox* FindComboBox(const juce::Component& c) {
  for (int i = 0; i < c.getNumChildComponents(); i++) {
    const juce::Component* child = c.getChildComponent(i);
    if (auto* box = dynamic_cast<const juce::ComboBox*>(child)) return box;
    if (auto* box = FindComboBox(*child)) return box;
  }
  return nullptr;
}

const EditorStyle::Palette& palette() { return EditorStyle::get().palette; }
juce::String argb(juce::Colour c) { return c.toDisplayString(true); }

TEST_F(SingleChannelPageOnSystemTest, ThePageFollowsTheChannelAndNothingItIsGivenIsWrittenBack) {
  SingleChannelView& page = makePage();
  ASSERT_TRUE(client.connectWithIpAddress("::1"));
  const std::vector<Shown> reported = {
      {"ControlPaneView/PannerView", "position", "0.25,-0.5"},
      {"ControlPaneView/PannerView", "rimColour", argb(palette().mapA)},
      {"ControlPaneView/ZonegramSelectionView", "mapAName", "Stage"},
      {"ControlPaneView/ZonegramSelectionView", "mapBName", "Hall"},
      {"ControlPaneView/CrossfadeSliderView/juce::Slider", "value", "-50"},
      {"ControlPaneView/SpreadSliderView", "valueText", "25.0 %"},
      {"ControlPaneView/RateSliderView", "valueText", "1.50 x"},
      {"ControlPaneView/TrajectoryTransportView", "trajectoryName", "Circle"},
      {"ControlPaneView/TrajectoryTransportView/TransportButton#0", "icon", "Pause"},
      {"ControlPaneView/ChannelSelectorView/juce::ComboBox", "text", "4: Row 3"},
  };
  ASSERT_TRUE(PumpUntil([&] { return missing(page, reported).empty(); })) << missing(page, reported) << sim->AllLog();
  // The name of the selected channel came in: the selector reported the channel again, which
  // made the parameter set subscribe once more.
  ASSERT_TRUE(PumpUntil([&] { return !parameters.channelWrites.empty(); }));
  EXPECT_EQ(parameters.channelWrites, std::vector<int>{kChannel});

  // Another console changes the channel and renames it.
  consoleWrites(Row(CPK_Trajectory, CPK_Spread, kChannel), ControlPointValue(0.5f));
  consoleWrites(Row(CPK_Trajectory, CPK_Crossfade, kChannel), ControlPointValue(0.5f));
  consoleWrites(Row(CPK_Trajectory, CPK_TimeBase, kChannel), RowAtRest(-750.0f, 500.0f));
  consoleWrites(Row(CPK_Trajectory, CPK_Status, kChannel), ControlPointValue(zorbel::int32(0)));
  consoleWrites(ControlPointAddress(CPK_MatrixRow, CPK_Name, kChannel), ControlPointValue("Lead"));
  const std::vector<Shown> changed = {
      {"ControlPaneView/SpreadSliderView", "valueText", "50.0 %"},
      {"ControlPaneView/CrossfadeSliderView/juce::Slider", "value", "50"},
      {"ControlPaneView/PannerView", "rimColour", argb(palette().mapB)},
      {"ControlPaneView/PannerView", "position", "-0.75,0.5"},
      {"ControlPaneView/TrajectoryTransportView/TransportButton#0", "icon", "Play"},
      {"ControlPaneView/ChannelSelectorView/juce::ComboBox", "text", "4: Lead"},
  };
  ASSERT_TRUE(PumpUntil([&] { return missing(page, changed).empty(); })) << missing(page, changed) << sim->AllLog();
  ASSERT_TRUE(PumpUntil([&] { return parameters.channelWrites.size() == 2; }));
  EXPECT_EQ(parameters.channelWrites, (std::vector<int>{kChannel, kChannel}));

  // A recall from the plug-in marks the end: the session's writes are ordered, so any write the
  // page had made from what it was given would have reached the system before it.
  parameters.subscriber.sendMixSnapshot(923);
  ASSERT_TRUE(PumpUntil([&] { return !pluginWrites().empty(); })) << sim->AllLog();
  const std::vector<std::string> writes = pluginWrites();
  ASSERT_EQ(writes.size(), 1u) << sim->AllLog();
  EXPECT_NE(writes[0].find("CueListPlayer Active Cue ID 2"), std::string::npos) << writes[0];
}

TEST_F(SingleChannelPageOnSystemTest, APageBuiltWhileConnectedShowsWhatTheGatewayHoldsAtOnce) {
  SingleChannelView& first = makePage();
  ASSERT_TRUE(client.connectWithIpAddress("::1"));
  const std::vector<Shown> shown = {
      {"ControlPaneView/ZonegramSelectionView", "mapBName", "Hall"},
      {"ControlPaneView/SpreadSliderView", "valueText", "25.0 %"},
      {"ControlPaneView/ChannelSelectorView/juce::ComboBox", "text", "4: Row 3"},
  };
  ASSERT_TRUE(PumpUntil([&] { return missing(first, shown).empty(); })) << missing(first, shown);
  // The editor opened again while connected: the values and the channel names the value gateway
  // holds are shown at once; the map names follow as the automation gateway answers.
  SingleChannelView& second = makePage();
  const std::vector<Shown> atOnce = {
      {"ControlPaneView/SpreadSliderView", "valueText", "25.0 %"},
      {"ControlPaneView/CrossfadeSliderView/juce::Slider", "value", "-50"},
      {"ControlPaneView/ChannelSelectorView/juce::ComboBox", "text", "4: Row 3"},
  };
  EXPECT_EQ(missing(second, atOnce), "");
  const juce::ComboBox* box = FindComboBox(second);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getItemText(1), "1: Row 0");
  EXPECT_EQ(box->getItemText(32), "32: Row 31");
  EXPECT_TRUE(PumpUntil([&] { return missing(second, shown).empty(); })) << missing(second, shown);
}

}  // namespace
