// The two ways the normalizer factories share their instances.
//
// A normalizer for a fixed kind of value is one function-local static object, built and set up by
// the first call and handed out through non-counting references: copying and dropping them does no
// atomic work, and nothing ever frees the instance through one. A normalizer whose parameters come
// from arguments is a heap object kept in a NormalizerCache under its arguments and handed out
// through counting references; the cache drops its own references at process exit, which frees
// every instance no caller still holds.
//
//   ConstControlPointValueNormalizerRef GetPanNormalizer() {
//     return SharedNormalizer([] { return BuildPanNormalizer(); });   // one instance per lambda
//   }
//
//   static NormalizerCache<zorbel::uint64> sCache;
//   return sCache.GetOrMake(key, [&] { return new (std::nothrow) LinearFloatControlPointValueNormalizer(...); });
//
// SharedNormalizer may be called from any thread: the build runs once, under the thread-safe
// initialisation of the static, and finishes before any caller gets the instance. A cache guards
// its table with its own mutex, held while it looks up or makes an instance.
#ifndef ORVACOMMON_NORM_SHAREDNORMALIZERS_H
#define ORVACOMMON_NORM_SHAREDNORMALIZERS_H

#include "norm/IControlPointValueNormalizer.h"
#include "system/Mutex.h"
#include "util/Hashtable.h"

namespace orvacommon {

/** A non-counting reference to the one instance that build() returns (by value) on the first call.
 *  Each lambda expression has a type of its own and so an instance of its own; two categories
 *  share an instance only by calling through the same lambda. */
template <class Build>
ConstControlPointValueNormalizerRef SharedNormalizer(Build build) {
  static const auto sInstance = build();
  return ConstControlPointValueNormalizerRef(&sInstance, false);
}

/** Heap normalizers kept by key, one per distinct key, for the process's life. */
template <class Key>
class NormalizerCache {
 public:
  NormalizerCache() = default;
  NormalizerCache(const NormalizerCache&) = delete;
  NormalizerCache& operator=(const NormalizerCache&) = delete;

  /** A counting reference to the instance cached under key; on a miss, to make()'s new heap
   *  normalizer (a pointer nobody else holds yet, or null when memory ran out), which is cached
   *  unless it is null. When the table cannot grow the new instance is returned uncached, so the
   *  next request makes another. */
  template <class Make>
  ConstControlPointValueNormalizerRef GetOrMake(const Key& key, Make make) {
    zorbel::MutexGuard guard(mMutex);
    if (const ConstControlPointValueNormalizerRef* hit = mTable.FindValue(key)) return *hit;
    const ConstControlPointValueNormalizerRef made(make(), true);
    if (made.IsValid()) (void)mTable.Put(key, made);
    return made;
  }

 private:
  zorbel::Mutex mMutex;
  zorbel::Hashtable<Key, ConstControlPointValueNormalizerRef> mTable;
};

}  // namespace orvacommon

#endif
