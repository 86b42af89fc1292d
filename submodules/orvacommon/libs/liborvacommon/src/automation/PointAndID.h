// orvacommon::PointAndID: a node's position with its id, the point type of the zone map watcher's
// convex hull computation. Ordered by x, then y, then id (as a signed number); any comparison
// with a NaN coordinate is false. A plain value; copy it freely.
#ifndef ORVACOMMON_AUTOMATION_POINTANDID_H
#define ORVACOMMON_AUTOMATION_POINTANDID_H

#include "message/Point.h"

namespace orvacommon {

class PointAndID {
 public:
  PointAndID() : id(-1) {}
  PointAndID(const zorbel::Point& p, zorbel::int32 nodeId) : position(p), id(nodeId) {}

  bool operator<(const PointAndID& o) const {
    if (position.x != o.position.x) return position.x < o.position.x;
    if (position.y != o.position.y) return position.y < o.position.y;
    return id < o.id;
  }
  bool operator==(const PointAndID& o) const { return (position == o.position) && (id == o.id); }

  zorbel::Point position;
  zorbel::int32 id;  // -1: none
};

}  // namespace orvacommon

#endif
