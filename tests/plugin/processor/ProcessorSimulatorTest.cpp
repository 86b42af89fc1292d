// A whole instance against the simulated system inside the program's own network namespace: the
// processor's discovery finds the system, the processor connects to it by name, a host change of
// X (from a host thread) reaches the system as one write, and a change of the position on the
// system's side reaches the X and Y parameters without being written back.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/PluginProcessor.h"
#include "plugin/zonegram/ZonegramTestSupport.h"
#include "zonegram_sim/SimTestSupport.h"
#include "support/SimScenarioValues.h"

using namespace zonegramtest;
using orvacommon::ControlPointAddress;
using orvacommon::ControlPointValue;

namespace {

constexpr int kConnectWait = 15000;  // lookup by name, then two sessions: a few seconds, loaded machine allowed

const ControlPointAddress kRowZeroPosition(orvacommon::CPK_MatrixRow, orvacommon::CPK_Position, 0);

/** "Stage" with map A on row 0; once a second control point session opens (the test's own), the
 *  system moves row 0 to (250, -500). */
zonegramsim::Scenario StageSystem() {
  zonegramsim::Scenario s;
  s.systemName = "Stage";
  s.discovery = true;
  s.clockPushMicros = 0;
  zonegramsim::ScenarioModule module;
  module.serialNumber = 1001;
  module.moduleName = "Core A";
  (void)s.modules.AddTail(module);
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  serve(ControlPointAddress(orvacommon::CPK_MatrixRow, orvacommon::CPK_ZoneGram, orvacommon::CPK_ID, orvacommon::CPK_A, 0),
        ControlPointValue(zorbel::int32(1)));
  serve(kRowZeroPosition, ControlPointValue(zorbel::Point(0.0f, 0.0f)));
  zonegramsim::ScenarioAction move;
  move.kind = zonegramsim::ScenarioAction::kSetValue;
  move.address = kRowZeroPosition;
  move.value = ControlPointValue(zorbel::Point(250.0f, -500.0f));
  move.triggerChannel = zonegramsim::kControlPointChannel;
  move.triggerCount = 2;
  (void)s.actions.AddTail(move);
  return s;
}

/** The simulator's log lines of writes it received. */
std::vector<std::string> ReceivedWrites(simtest::RunningSimulator& sim) {
  std::vector<std::string> writes;
  std::istringstream in(sim.AllLog());
  for (std::string line; std::getline(in, line);)
    if ((line.find(" recv cp#") != std::string::npos) && (line.find("'qnt4'") != std::string::npos))
      writes.push_back(line);
  return writes;
}

TEST(ProcessorSimulatorTest, AProcessorFindsTheSystemConnectsByNameAndKeepsXAndYInStepBothWays) {
  REQUIRE_PRIVATE_NETWORK();
  simtest::RunningSimulator sim(StageSystem(), false);
  ASSERT_EQ(sim.setupStatus, zorbel::kOK) << sim.setupError.GetChars();

  PluginProcessor processor;
  std::vector<std::string> heard;
  RecordingListener listener(heard);
  processor.getZonegramClient().addListener(&listener);
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }, kConnectWait)) << sim.AllLog();
  EXPECT_EQ(Joined(heard), "found Stage|Core A");

  processor.getZonegramClient().connectWithSystemName("Stage");
  AutomatedPluginParameters& parameters = processor.getPluginParameters();
  ASSERT_TRUE(PumpUntil([&] { return processor.getZonegramClient().isConnected() && parameters.isMapAssigned(0); },
                        kConnectWait))
      << sim.AllLog();

  // The console moves X on a thread of its own.
  juce::RangedAudioParameter* x = nullptr;
  juce::RangedAudioParameter* y = nullptr;
  for (auto* p : processor.getParameters())
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p)) {
      if (ranged->getParameterID() == "ZGL_X") x = ranged;
      if (ranged->getParameterID() == "ZGL_Y") y = ranged;
    }
  ASSERT_TRUE(x && y);
  std::thread host([&] { x->setValueNotifyingHost(x->convertTo0to1(100.0f)); });
  host.join();
  ASSERT_TRUE(PumpUntil([&] { return ReceivedWrites(sim).size() == 1; }, kConnectWait)) << sim.AllLog();
  EXPECT_NE(ReceivedWrites(sim)[0].find("pt=(100.000000,0.000000)"), std::string::npos) << ReceivedWrites(sim)[0];

  // The system moves the channel (a session of the test's own sets it off).
  std::unique_ptr<zonegramsim::FramedMessageClient> trigger = sim.Connect(zonegramsim::kControlPointChannel);
  auto plain = [](juce::RangedAudioParameter* p) { return p->convertFrom0to1(p->getValue()); };
  ASSERT_TRUE(PumpUntil([&] { return plain(x) == 250.0f && plain(y) == -500.0f; }, kConnectWait))
      << plain(x) << ", " << plain(y) << "\n"
      << sim.AllLog();
  PumpFor(300);
  EXPECT_EQ(ReceivedWrites(sim).size(), 1u) << "nothing written back: " << sim.AllLog();
  processor.getZonegramClient().removeListener(&listener);
}

}  // namespace
