// orvacommon::PooledSetIterator<T, Interface>: what every pooled set iterator class T shares: its
// own process-wide pool and the taking of a ready iterator from it. T derives from it instead of
// straight from its iterator interface (IControlPointAddressSetIteratorImplementation or
// IControlPointValueSetIteratorImplementation):
//
//   class NegateValueSetIteratorImplementation
//       : public PooledSetIterator<NegateValueSetIteratorImplementation, IControlPointValueSetIteratorImplementation>
//
// The pool is built on the first GetPool() call, which each iterator's own source file makes when
// the library loads; it is destroyed at exit in the reverse order of that building, so it outlives
// everything built after it. An iterator goes back to its pool reset to T's default state when its
// last reference goes. Any thread may obtain one; an iterator is used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_POOLEDSETITERATOR_H
#define ORVACOMMON_CONTROLPOINTS_SETS_POOLEDSETITERATOR_H

#include "util/ObjectPool.h"
#include "util/RefCount.h"

namespace orvacommon {

template <class T, class Interface>
class PooledSetIterator : public Interface {
 public:
  /** The process-wide pool of T (100 spare objects). */
  static zorbel::ObjectPool<T>& GetPool() {
    // Function-local so that no other file's static initialiser can reach it unbuilt.
    static zorbel::ObjectPool<T> sPool;
    return sPool;
  }

 protected:
  /** An iterator from the pool, made ready by prepare(T&) before it is handed out; null when the
   *  pool has no memory (the pool reports it). */
  template <class Prepare>
  static zorbel::Ref<Interface> ObtainPrepared(Prepare&& prepare) {
    T* it = GetPool().ObtainObject();
    if (it == nullptr) return zorbel::Ref<Interface>();
    prepare(*it);
    return zorbel::Ref<Interface>(it);
  }

  /** For a Clone() that holds an inner walk: copy becomes a clone of inner, or null when inner is
   *  null. False when inner's clone could not be made (the whole clone then fails). */
  template <class InnerRef>
  static bool CloneInner(const InnerRef& inner, InnerRef& copy) {
    if (inner() == nullptr) return true;
    copy = inner()->Clone();
    return copy() != nullptr;
  }
};

}  // namespace orvacommon

#endif
