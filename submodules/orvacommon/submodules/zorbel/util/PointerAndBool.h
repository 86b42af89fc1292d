// One machine word holding a pointer and a flag.
//
// The flag lives in bit 0 of the word and the pointer in the other bits, so only even pointers
// can be stored; an odd pointer stops the process (CheckAlignment). The references of RefCount.h
// keep their object pointer and counting flag this way, which keeps a reference one word wide.
// Building with -DZORBEL_AVOID_BITSTUFFING keeps the flag in a separate member instead.
// A plain value: not atomic, used by one thread at a time.
#ifndef ZORBEL_UTIL_POINTERANDBOOL_H
#define ZORBEL_UTIL_POINTERANDBOOL_H

#include <cstdint>

#include "support/ZorbelSupport.h"

namespace zorbel {

/** The assertion text for an odd pointer given to a PointerAndBool. */
inline constexpr char kUnalignedPointerText[] =
    "Unaligned pointer detected!  PointerAndBool's bit-stuffing code can't handle that.  Either align "
    "your pointers to even memory addresses, or recompile with -DZORBEL_AVOID_BITSTUFFING.";

template <typename T>
class PointerAndBool {
 public:
  PointerAndBool() : PointerAndBool(nullptr, false) {}
  PointerAndBool(T* pointer, bool flag) { SetPointerAndBool(pointer, flag); }

  T* GetPointer() const {
#ifdef ZORBEL_AVOID_BITSTUFFING
    return mPointer;
#else
    return reinterpret_cast<T*>(mBits & ~std::uintptr_t(1));
#endif
  }

  bool GetBool() const {
#ifdef ZORBEL_AVOID_BITSTUFFING
    return mFlag;
#else
    return (mBits & 1u) != 0;
#endif
  }

  /** Stores a pointer (which must be even) and keeps the flag. */
  void SetPointer(T* pointer) { SetPointerAndBool(pointer, GetBool()); }

  void SetBool(bool flag) {
#ifdef ZORBEL_AVOID_BITSTUFFING
    mFlag = flag;
#else
    mBits = flag ? (mBits | 1u) : (mBits & ~std::uintptr_t(1));
#endif
  }

  void SetPointerAndBool(T* pointer, bool flag) {
    CheckAlignment(pointer);
#ifdef ZORBEL_AVOID_BITSTUFFING
    mPointer = pointer;
    mFlag = flag;
#else
    mBits = reinterpret_cast<std::uintptr_t>(pointer) | (flag ? 1u : 0u);
#endif
  }

  /** Stops the process when the pointer is odd (bit 0 is taken by the flag). */
  static void CheckAlignment(const void* pointer) {
#ifndef ZORBEL_AVOID_BITSTUFFING
    ZORBEL_ASSERT((reinterpret_cast<std::uintptr_t>(pointer) & 1u) == 0, kUnalignedPointerText);
#else
    (void)pointer;
#endif
  }

  void SwapContents(PointerAndBool& other) {
    PointerAndBool tmp = *this;
    *this = other;
    other = tmp;
  }

  bool operator==(const PointerAndBool& o) const {
    return GetPointer() == o.GetPointer() && GetBool() == o.GetBool();
  }
  bool operator!=(const PointerAndBool& o) const { return !(*this == o); }

 private:
#ifdef ZORBEL_AVOID_BITSTUFFING
  T* mPointer;
  bool mFlag;
#else
  std::uintptr_t mBits;  // pointer | flag in bit 0
#endif
};

}  // namespace zorbel

#endif
