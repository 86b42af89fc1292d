// What the plug-in's benchmarks share: the simulated system of a show (a channel with both maps, a
// playing trajectory and the first rows named) and the message loop pumped until a condition
// holds. On the benchmark's main thread (the JUCE message thread).
#ifndef BENCH_SUPPORT_PLUGINBENCHSUPPORT_H
#define BENCH_SUPPORT_PLUGINBENCHSUPPORT_H

#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <utility>

#include "Scenario.h"
#include "support/SimScenarioValues.h"

namespace benchmarksupport {

/** The channel (zero-based row) with maps 1 and 2, trajectory 1 playing, its crossfade, spread and
 *  rate, rows 0 to 31 named "Input k", and the database names "Stage", "Hall Surround" and
 *  "Circle left". */
inline zonegramsim::Scenario ShowScenario(zorbel::uint16 channel) {
  using namespace orvacommon;
  zonegramsim::Scenario s;
  s.clockPushMicros = 0;
  auto serve = [&](const ControlPointAddress& a, const ControlPointValue& v) { testsupport::ServeValue(s, a, v); };
  auto row = [channel](zorbel::uint16 k0, zorbel::uint16 k1) { return ControlPointAddress(CPK_MatrixRow, k0, k1, channel); };
  serve(row(CPK_Trajectory, CPK_TimeBase), testsupport::RowAtRest(250.0f, -500.0f));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_A, channel), ControlPointValue(zorbel::int32(1)));
  serve(ControlPointAddress(CPK_MatrixRow, CPK_ZoneGram, CPK_ID, CPK_B, channel), ControlPointValue(zorbel::int32(2)));
  serve(row(CPK_Trajectory, CPK_Crossfade), ControlPointValue(0.3f));
  serve(row(CPK_Trajectory, CPK_Spread), ControlPointValue(0.12f));
  serve(row(CPK_Trajectory, CPK_Rate), ControlPointValue(1.0f));
  serve(row(CPK_Trajectory, CPK_ID), ControlPointValue(zorbel::int32(1)));
  serve(row(CPK_Trajectory, CPK_Status), ControlPointValue(zorbel::int32(2)));
  for (zorbel::uint16 r = 0; r < 32; r++)
    serve(ControlPointAddress(CPK_MatrixRow, CPK_Name, r), ControlPointValue(("Input " + std::to_string(r + 1)).c_str()));
  for (auto [path, name] : {std::pair<const char*, const char*>{"default/maps/1", "Stage"},
                            {"default/maps/2", "Hall Surround"},
                            {"default/traj/1", "Circle left"}}) {
    zonegramsim::ScenarioEntry e;
    e.path = path;
    e.data = testsupport::NamedRecord(name);
    (void)s.entries.AddTail(e);
  }
  return s;
}

/** Runs the message loop until done() holds or timeoutMs have passed; whether it holds. */
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
  while (!done()) {
    if (juce::Time::getMillisecondCounter() >= end) return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
  }
  return true;
}

}  // namespace benchmarksupport

#endif
