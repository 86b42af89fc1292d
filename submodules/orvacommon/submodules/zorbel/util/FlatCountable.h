// Base of the objects that are both reference-counted and flattenable: Messages, byte buffers,
// Message field arrays, and the control point sets and values of the higher layers.
#ifndef ZORBEL_UTIL_FLATCOUNTABLE_H
#define ZORBEL_UTIL_FLATCOUNTABLE_H

#include "util/Flattenable.h"
#include "util/RefCount.h"

namespace zorbel {

class FlatCountable : public RefCountable, public Flattenable {
 public:
  FlatCountable() = default;

 protected:
  FlatCountable(const FlatCountable&) = default;
  FlatCountable& operator=(const FlatCountable&) = default;
};

typedef Ref<FlatCountable> FlatCountableRef;
typedef ConstRef<FlatCountable> ConstFlatCountableRef;

}  // namespace zorbel

#endif
