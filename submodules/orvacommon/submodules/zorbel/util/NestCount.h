// zorbel::NestCount: a re-entrancy counter, and zorbel::NestCountGuard which holds one level of it.
//
// Code that may be re-entered (a log sink that logs, a report inside a report) counts its depth
// here to tell the outermost call from nested ones. A plain counter: its owner serialises access.
// Decrementing below zero is a broken invariant and stops the process.
//
//   static NestCount sDepth;
//   NestCountGuard ncg(sDepth);
//   if (sDepth.IsOutermost()) ...
#ifndef ZORBEL_UTIL_NESTCOUNT_H
#define ZORBEL_UTIL_NESTCOUNT_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class NestCount {
 public:
  NestCount() : mCount(0) {}

  void Increment() { ++mCount; }

  /** Returns true when the count has just reached zero (the outermost level ended). */
  bool Decrement() {
    ZORBEL_ASSERT(mCount > 0, kBelowZero);
    return --mCount == 0;
  }

  uint32 GetCount() const { return mCount; }
  bool IsInBatch() const { return mCount > 0; }
  /** True while exactly one level is held (the outermost call, not a nested one). */
  bool IsOutermost() const { return mCount == 1; }

 private:
  static constexpr const char* kBelowZero = "NestCount Decremented to below zero!";

  uint32 mCount;
};

/** Increments the counter for its own lifetime. The counter must outlive the guard. */
class NestCountGuard {
 public:
  explicit NestCountGuard(NestCount& count) : mCount(count) { mCount.Increment(); }
  ~NestCountGuard() { (void)mCount.Decrement(); }
  NestCountGuard(const NestCountGuard&) = delete;
  NestCountGuard& operator=(const NestCountGuard&) = delete;

 private:
  NestCount& mCount;
};

}  // namespace zorbel

#endif
