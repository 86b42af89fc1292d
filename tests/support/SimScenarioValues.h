// Builders for the values a test's simulated system serves: a row's position as the system keeps
// it, a database record that carries only its name, and one served value added to a scenario.
// Plain functions, usable on any thread.
#ifndef TESTS_SUPPORT_SIMSCENARIOVALUES_H
#define TESTS_SUPPORT_SIMSCENARIOVALUES_H

#include "Scenario.h"
#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreStub.h"
#include "controlpoints/TrajectoryPlaybackTimeBaseObjectPool.h"
#include "message/Message.h"

namespace testsupport {

/** A row's position: its trajectory time base at rest at the point. */
inline orvacommon::ControlPointValue RowAtRest(float x, float y) {
  orvacommon::TrajectoryPlaybackTimeBase tb;
  tb.SetPosition(zorbel::Point(x, y));
  tb.SetCreationTime(1);
  return orvacommon::ControlPointValue(orvacommon::GetTrajectoryPlaybackTimeBaseFromPool(tb));
}

/** A database record (a map's or a trajectory's) that holds only its name. */
inline zorbel::MessageRef NamedRecord(const char* name) {
  zorbel::MessageRef m = zorbel::GetMessageFromPool(orvacommon::CoreStub::kTypeCode);
  (void)m()->AddString("o_name", name);
  return m;
}

/** Adds the value the scenario's system serves at the address. */
inline void ServeValue(zonegramsim::Scenario& s, const orvacommon::ControlPointAddress& a,
                       const orvacommon::ControlPointValue& v) {
  zonegramsim::ScenarioValue sv;
  sv.address = a;
  sv.value = v;
  (void)s.values.AddTail(sv);
}

}  // namespace testsupport

#endif
