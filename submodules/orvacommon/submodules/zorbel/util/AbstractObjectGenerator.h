// Something that hands out new reference-counted objects without the caller knowing their type;
// the set factories obtain set objects through it by type code.
#ifndef ZORBEL_UTIL_ABSTRACTOBJECTGENERATOR_H
#define ZORBEL_UTIL_ABSTRACTOBJECTGENERATOR_H

namespace zorbel {

class RefCountable;

class AbstractObjectGenerator {
 public:
  virtual ~AbstractObjectGenerator() {}

  /** A new object in its default state, or null when memory ran out. */
  virtual RefCountable* ObtainUntypedObject() = 0;
};

}  // namespace zorbel

#endif
