// A map watcher on the complete automation stack against the simulated system over loopback TCP:
// the map's nodes, links and trisets arrive as the initial download, the "zg_dld" reply ends it
// and tells the holder once, the levels and names come out of what arrived, and a change another
// console makes reaches the holder again.
#include <gtest/gtest.h>

#include <cmath>

#include "SimulatedSessionSupport.h"
#include "ZoneMapTestSupport.h"

using namespace orvacommon;
using namespace autotest;
using namespace zmtest;

namespace {

zonegramsim::Scenario ZoneMapScenario() {
  return ScenarioWithEntries({
      {"default/maps/1", Record("Stage")},
      {"default/maps/1/nodes/1", NodeEntry({0, 0, 1, 1})},
      {"default/maps/1/nodes/2", NodeEntry({10, 0, 1, 2})},
      {"default/maps/1/nodes/3", NodeEntry({0, 10, 1, 3})},
      {"default/maps/1/nodes/4", NodeEntry({50, 50, 3, 4})},
      {"default/maps/1/nodes/4/0", LinkEntry(1, 0.5f)},
      {"default/maps/1/sets/1", TrisetEntry(1, 2, 3, "Front")},
      {"default/maps/2/nodes/1", NodeEntry({5, 5, 1, 9})},  // another map
  });
}

}  // namespace

TEST(ZoneGramLoopback, TheDownloadFromTheSimulatedSystemEndsWithTheZgDldReply) {
  SimulatedAutomationSystem system(ZoneMapScenario());
  ASSERT_EQ(system.Problem(), "");
  simtest::RunningSimulator& sim = system.sim;
  zonegramsim::FramedMessageClient& session = *system.session;
  zonegramsim::FramedMessageClient& console = *system.console;
  CompleteAutomationUpdateGateway& stack = system.stack;
  ZoneGramWatcherHolder::Registry registry;
  CountingHolder holder(&stack, &registry);
  holder.SetMapIndex(1);
  ZoneGramWatcher& watcher = *holder.GetWatcher();

  stack.ServerConnected();
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return watcher.IsDownloadComplete(); })) << sim.AllLog();
  PumpQuietly(session, stack);
  EXPECT_EQ(holder.Take(), 1);
  EXPECT_EQ(watcher.GetNodes().GetCount(), 4u);  // map 1's, not map 2's; the map record is no node
  EXPECT_EQ(watcher.GetLinks().GetCount(), 1u);
  EXPECT_EQ(watcher.GetTrisets().GetCount(), 1u);
  EXPECT_EQ(watcher.GetNodeCount(1), 3u);
  uint32 status = 0;
  EXPECT_EQ(watcher.GetMapStatus(status), 0u);

  uint32 triset = kNone;
  EXPECT_EQ(holder.GetTrisetName(Point(2, 3), 0, triset), "Front");
  const float expected[] = {0.6770f, 0.4830f, 0.5553f};
  for (uint16 out = 1; out <= 3; out++)
    EXPECT_NEAR(watcher.GetMatrixLevel(Point(2, 3), 0.25f, kOutput, 0, out, triset), expected[out - 1], 5e-5);
  EXPECT_NEAR(watcher.GetMatrixLevel(Point(2, 3), 0.25f, kOutput, 0, 4, triset), std::sqrt(0.5f * 0.458333f), 5e-5);

  // Another console turns node 3 down by 6 dB: one notice, and the level follows.
  MessageRef change = zorbel::GetMessageFromPool(zorbel::FourCC("CueB"));
  ASSERT_EQ(change()->AddMessage("default/maps/1/nodes/3", NodeEntry({0, 10, 1, 3, kOutput, -6})), zorbel::kOK);
  ASSERT_EQ(console.Send(change), zorbel::kOK);
  ASSERT_TRUE(PumpUntil(session, stack, [&] { return holder.changes > 0; })) << sim.AllLog();
  EXPECT_EQ(holder.Take(), 1);
  EXPECT_NEAR(watcher.GetMatrixLevel(Point(2, 3), 0.25f, kOutput, 0, 3, triset), 0.2783f, 5e-5);
}
