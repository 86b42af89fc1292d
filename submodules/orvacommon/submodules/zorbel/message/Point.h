// A two-dimensional point of two floats: the item of 'BPNT' Message fields (8 bytes flattened:
// x then y). A plain value; copy it freely.
#ifndef ZORBEL_MESSAGE_POINT_H
#define ZORBEL_MESSAGE_POINT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class String;

class Point {
 public:
  constexpr Point() : x(0.0f), y(0.0f) {}
  constexpr Point(float ax, float ay) : x(ax), y(ay) {}

  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }

  /** "Point: x=%f y=%f". */
  String ToString() const;

  float x;
  float y;
};

}  // namespace zorbel

#endif
