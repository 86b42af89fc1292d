// A rectangle of four floats (left, top, right, bottom): the item of 'RECT' Message fields
// (16 bytes flattened, in that order). The default rectangle (0, 0, -1, -1) is empty on purpose:
// its right edge lies left of its left edge. A plain value; copy it freely.
#ifndef ZORBEL_MESSAGE_RECT_H
#define ZORBEL_MESSAGE_RECT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class String;

class Rect {
 public:
  constexpr Rect() : left(0.0f), top(0.0f), right(-1.0f), bottom(-1.0f) {}
  constexpr Rect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  /** All four coordinates compare equal; a NaN coordinate therefore makes two Rects unequal. */
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }

  /** "Rect: leftTop=(%f,%f) rightBottom=(%f,%f)". */
  String ToString() const;

  float left;
  float top;
  float right;
  float bottom;
};

}  // namespace zorbel

#endif
