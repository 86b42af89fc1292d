// The interface of objects that can make a heap copy of themselves (Message does).
#ifndef ZORBEL_UTIL_CLONEABLE_H
#define ZORBEL_UTIL_CLONEABLE_H

namespace zorbel {

class Cloneable {
 public:
  Cloneable() = default;
  virtual ~Cloneable() = default;

  /** A new copy made with the plain allocator, owned by the caller; null when memory ran out. */
  virtual Cloneable* Clone() const = 0;

 protected:
  Cloneable(const Cloneable&) = default;
  Cloneable& operator=(const Cloneable&) = default;
};

}  // namespace zorbel

#endif
