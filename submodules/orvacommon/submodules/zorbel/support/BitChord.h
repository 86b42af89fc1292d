// zorbel::BitChord: a fixed-size set of N flags.
//
// The tag type keeps sets of different meaning apart: a BitChord<19, CPFlagsTag> cannot be mixed
// up with a BitChord<19, OtherTag>. Bit b lives in word b / 32 at position b % 32; bits at and above
// N are always clear. A plain value without locking: its owner serialises access. Every bit number
// is checked; an out-of-range one is a programming error and stops the process.
//
//   BitChord<19> flags(0, 5, 18);
//   if (flags.IsBitSet(5)) flags.ClearBit(5);
#ifndef ZORBEL_SUPPORT_BITCHORD_H
#define ZORBEL_SUPPORT_BITCHORD_H

#include "support/Void.h"
#include "support/ZorbelSupport.h"

namespace zorbel {

/** A word with bits 0 .. n - 1 set and the others clear; 0 when n is 0 or less, all ones from 32.
 *  Built bit by bit so that n = 32 never shifts a word by its full width. */
constexpr uint32 MakeLowBitsMask(int n) {
  return (n <= 0) ? 0u : (MakeLowBitsMask(n - 1) | (1u << ((n - 1) & 31)));
}

template <uint32 NumBits, typename TagType = Void>
class BitChord {
  static_assert(NumBits > 0, "a BitChord needs at least one bit");

 public:
  static constexpr uint32 kNumBits = NumBits;
  static constexpr uint32 kNumWords = (NumBits + 31) / 32;
  static constexpr uint32 kNumBytes = (NumBits + 7) / 8;

  /** All bits clear. */
  BitChord() : mWords{} {}

  /** All bits clear, then each listed bit (one to five of them) set. */
  template <typename... Bits>
  explicit BitChord(uint32 firstBit, Bits... moreBits) : mWords{} {
    static_assert(sizeof...(Bits) <= 4, "a BitChord is built from at most five bit numbers");
    SetBit(firstBit);
    (SetBit(static_cast<uint32>(moreBits)), ...);
  }

  void SetBit(uint32 whichBit) {
    ZORBEL_ASSERT(whichBit < NumBits, kSetBitOutOfRange);
    mWords[whichBit / 32] |= (1u << (whichBit % 32));
  }

  void ClearBit(uint32 whichBit) {
    ZORBEL_ASSERT(whichBit < NumBits, kClearBitOutOfRange);
    mWords[whichBit / 32] &= ~(1u << (whichBit % 32));
  }

  /** A copy with whichBit set as well (an out-of-range bit fails as SetBit does). */
  BitChord WithBit(uint32 whichBit) const {
    BitChord copy(*this);
    copy.SetBit(whichBit);
    return copy;
  }

  bool IsBitSet(uint32 whichBit) const {
    ZORBEL_ASSERT(whichBit < NumBits, kIsBitSetOutOfRange);
    return (mWords[whichBit / 32] & (1u << (whichBit % 32))) != 0;
  }

  /** Bits 8 * whichByte .. 8 * whichByte + 7; whichByte is below ceil(N / 8). */
  uint8 GetByte(uint32 whichByte) const {
    ZORBEL_ASSERT(whichByte < kNumBytes, kGetByteOutOfRange);
    return static_cast<uint8>((mWords[whichByte / 4] >> (8 * (whichByte % 4))) & 0xFF);
  }

  bool operator==(const BitChord& o) const {
    for (uint32 i = 0; i < kNumWords; i++)
      if (mWords[i] != o.mWords[i]) return false;
    return true;
  }
  bool operator!=(const BitChord& o) const { return !(*this == o); }

 private:
  static constexpr const char* kIsBitSetOutOfRange = "BitChord::IsBitSet:  whichBit was out of range!\n";
  static constexpr const char* kSetBitOutOfRange = "BitChord::SetBit:  whichBit was out of range!\n";
  static constexpr const char* kClearBitOutOfRange = "BitChord::ClearBit:  whichBit was out of range!\n";
  static constexpr const char* kGetByteOutOfRange = "BitChord::GetByte:  whichByte was out of range!\n";

  uint32 mWords[kNumWords];
};

}  // namespace zorbel

#endif
