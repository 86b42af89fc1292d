/*
 * Checks a fixed-size bit set through its bits, bytes and comparisons, with one set that fits a
 * single word and one of 256 bits. The first three tests stay within the accepted range and
 * compare with values worked out by hand. The last one steps just past the range and expects the
 * process to stop; each of its checks runs in a child process, so the parent's sets stay as they
 * were.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "support/BitChord.h"

using namespace zorbel;

namespace {

struct CPFlagsTag {};
using Flags19 = BitChord<19, CPFlagsTag>;

// A failed check ends in the breakpoint trap. The log line goes to standard output, where the
// death test cannot see it, so the child sends its standard output to standard error; no core file.
void InDeathChild() {
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

TEST(BitChord, BytesOfNineteenBitSet) {
  const Flags19 flags(0, 5, 18);
  static_assert(sizeof(flags) == 4, "19 bits fit one word");
  // Byte b holds bits 8b to 8b+7, lowest first: bits 0 and 5 give 0x01 + 0x20 = 0x21, and bit 18
  // is bit 2 of byte 2, so 0x04.
  EXPECT_EQ(flags.GetByte(0), 0x21);
  EXPECT_EQ(flags.GetByte(1), 0x00);
  EXPECT_EQ(flags.GetByte(2), 0x04);
  for (uint32 b = 0; b < 19; b++) EXPECT_EQ(flags.IsBitSet(b), b == 0 || b == 5 || b == 18) << b;

  // WithBit leaves its source alone.
  const Flags19 more = flags.WithBit(1);
  EXPECT_EQ(more.GetByte(0), 0x23);
  EXPECT_EQ(more.GetByte(2), 0x04);
  EXPECT_FALSE(flags.IsBitSet(1));
  EXPECT_EQ(more.WithBit(1), more);
}

TEST(BitChord, SetClearAcrossWordsAndEquality) {
  BitChord<256> bytes;
  // Bits on both sides of the word edges 31/32 and 63/64, ending with the last valid one.
  const uint32 bits[] = {0, 31, 32, 63, 64, 200, 255};
  for (uint32 b : bits) bytes.SetBit(b);
  for (uint32 b : bits) EXPECT_TRUE(bytes.IsBitSet(b)) << b;
  EXPECT_FALSE(bytes.IsBitSet(1));
  EXPECT_FALSE(bytes.IsBitSet(33));
  EXPECT_EQ(bytes.GetByte(3), 0x80);  // bit 31
  EXPECT_EQ(bytes.GetByte(4), 0x01);  // bit 32
  EXPECT_EQ(bytes.GetByte(31), 0x80);  // bit 255

  BitChord<256> copy = bytes;
  EXPECT_EQ(copy, bytes);
  copy.ClearBit(200);
  EXPECT_FALSE(copy.IsBitSet(200));
  EXPECT_TRUE(copy.IsBitSet(255));
  EXPECT_NE(copy, bytes);
  copy.ClearBit(200);  // clearing a clear bit changes nothing
  copy.SetBit(200);
  EXPECT_EQ(copy, bytes);
}

TEST(BitChord, LowBitsMask) {
  struct Case {
    int n;
    uint32 mask;
  };
  // A count of zero or less gives an empty mask. 32 is the edge case: shifting a 32-bit one by 32
  // is undefined in C++.
  static const Case kCases[] = {{-3, 0}, {0, 0}, {1, 1}, {19, 0x7FFFF}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}};
  for (const Case& c : kCases) EXPECT_EQ(MakeLowBitsMask(c.n), c.mask) << c.n;
}

TEST(BitChordDeathTest, OutOfRangeStopsTheProcess) {
  Flags19 flags;
  BitChord<256> bytes;
  // Nineteen bits fill bytes 0 to 2, so byte 3 is refused although the object is four bytes long.
  // The outer parentheses keep the comma from splitting the macro's arguments.
  EXPECT_EXIT((InDeathChild(), (void)flags.GetByte(3)), testing::KilledBySignal(SIGTRAP),
              "BitChord::GetByte:  whichByte was out of range!");
  EXPECT_EXIT((InDeathChild(), flags.SetBit(19)), testing::KilledBySignal(SIGTRAP),
              "BitChord::SetBit:  whichBit was out of range!");
  EXPECT_EXIT((InDeathChild(), bytes.SetBit(256)), testing::KilledBySignal(SIGTRAP),
              "BitChord::SetBit:  whichBit was out of range!");
  EXPECT_EXIT((InDeathChild(), flags.ClearBit(19)), testing::KilledBySignal(SIGTRAP),
              "BitChord::ClearBit:  whichBit was out of range!");
  EXPECT_EXIT((InDeathChild(), (void)flags.IsBitSet(19)), testing::KilledBySignal(SIGTRAP),
              "BitChord::IsBitSet:  whichBit was out of range!");
}
