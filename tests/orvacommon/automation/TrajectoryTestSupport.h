// Helpers of the tests that fill trajectory mirrors: a node described in one line and its archive
// Message, the form in which the system sends a trajectory node.
#ifndef TESTS_ORVACOMMON_AUTOMATION_TRAJECTORYTESTSUPPORT_H
#define TESTS_ORVACOMMON_AUTOMATION_TRAJECTORYTESTSUPPORT_H

#include <gtest/gtest.h>

#include "automation/CoreTrajectoryNode.h"
#include "message/Message.h"

namespace autotest {

/** A trajectory node: where it is, how long it waits and moves (nanoseconds), its time-code
 *  anchor (-1: none) and the parameters it carries. */
struct TrajectoryNodeShape {
  float x, y;
  zorbel::int64 wait, move;
  zorbel::int32 smpte = -1;
  float crossfade = 0, spread = 0, level = 0;
};

/** The node's archive Message. */
inline zorbel::MessageRef TrajectoryNodeMessage(const TrajectoryNodeShape& shape) {
  orvacommon::CoreTrajectoryNode node;
  node.SetPosition(zorbel::Point(shape.x, shape.y));
  node.SetWaitDuration(shape.wait);
  node.SetMoveDuration(shape.move);
  node.SetSMPTEPosition(shape.smpte);
  node.SetCrossfade(shape.crossfade);
  node.SetSpread(shape.spread);
  node.SetLevel(shape.level);
  zorbel::MessageRef m = zorbel::GetMessageFromPool();
  EXPECT_EQ(node.SaveToArchive(*m()), zorbel::kOK);
  return m;
}

}  // namespace autotest

#endif
