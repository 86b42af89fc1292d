// Control point values: byte form against fixed vectors, round trips, arithmetic, ordering, hash,
// checksum, interpolation and text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestValueSet.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/CoreGeometry.h"
#include "controlpoints/sets/ListValueSet.h"
#include "controlpoints/sets/SingleValueSet.h"
#include "controlpoints/TrajectoryPlaybackTimeBase.h"
#include "support/HashFunctions.h"

using namespace orvacommon;
using zorbel::int64;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;
using zorbel::uint8;
using Bytes = std::vector<uint8>;
using CPV = ControlPointValue;

namespace {

// The buffer is sized from FlattenedSize before Flatten writes into it, so the two must agree: a
// size that is too small would let Flatten write past the vector's end. The status is checked with
// EXPECT because an ASSERT returns without a value and so cannot be used in a function that
// returns one.
Bytes FlattenToBytes(const CPV& v) {
  Bytes b(v.FlattenedSize());
  EXPECT_EQ(v.Flatten(b.data()), zorbel::kOK);
  return b;
}

// Works on its own copy, so the argument of the caller stays as it was. The indices pass through
// the setters and their clamping, while the subcue is cast to 16 bits first and has to lie within
// -32768 to 32767 to arrive unchanged.
CPV Timed(CPV v, int64 ts, int clp = -1, int subcue = -1) {
  v.SetTimeStamp(ts);
  v.SetCueListPlayerIndex(clp);
  v.SetSubcueIndex(static_cast<zorbel::int16>(subcue));
  return v;
}

// The std::string is built before the temporary String dies at the end of the statement; returning
// the bare character pointer would leave it dangling.
std::string Text(const CPV& v) { return v.ToString().GetChars(); }

// Equal payload and equal time information.
void ExpectIdentical(const CPV& a, const CPV& b, const std::string& what) {
  // The operator compares type and payload and ignores time information, so the three time fields
  // need comparisons of their own below.
  EXPECT_TRUE(a == b) << what << ": " << Text(a) << " vs " << Text(b);
  EXPECT_EQ(a.GetTimeStamp(), b.GetTimeStamp()) << what;
  EXPECT_EQ(a.GetCueListPlayerIndex(), b.GetCueListPlayerIndex()) << what;
  EXPECT_EQ(a.GetSubcueIndex(), b.GetSubcueIndex()) << what;
}

// The first byte packs the type number into its low four bits, with 0x10 marking a null reference
// and 0x40 marking time information. The writer sets 0x20 in each of these vectors. Numbers follow
// in little-endian order.
TEST(ControlPointValueByteFormTest, WrittenBytesMatchTheVectors) {
  struct Case {
    const char* what;
    CPV value;
    Bytes bytes;
  };
  // The timed int32 shows the full layout: 0x63 is 0x40 + 0x20 + type 3, then come 8 bytes of time
  // stamp, 2 of cue list player index, 2 of subcue and 4 of payload, 17 bytes in total. A null
  // reference ends after its first byte, so a null Message is 0x20 + 0x10 + 6 = 0x36 and nothing
  // more.
  const Case kCases[] = {
      {"float 1.0 plain", CPV(1.0f), {0x22, 0x00, 0x00, 0x80, 0x3F}},
      {"timed int32",
       Timed(CPV(int32_t(-1)), 5, 2, -1),
       {0x63, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"only a negative subcue: plain", Timed(CPV(int32_t(3)), 0, -1, -5), {0x23, 0x03, 0, 0, 0}},
      {"subcue 0 is time information",
       Timed(CPV(true), 0, -1, 0),
       {0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x01}},
      {"null Message", CPV(zorbel::MessageRef()), {0x36}},
      {"null geometry", CPV(CoreGeometryRef()), {0x37}},
      {"null value set", CPV(ControlPointValueSetRef()), {0x3A}},
      {"null byte buffer", CPV(zorbel::ByteBufferRef()), {0x3B}},
      {"null time base", CPV(ConstTrajectoryPlaybackTimeBaseRef()), {0x3C}},
      {"string", CPV("ab"), {0x24, 0x61, 0x62, 0x00}},
      {"empty string", CPV(""), {0x24, 0x00}},
      {"bool", CPV(true), {0x21, 0x01}},
      {"unset", CPV(), {0x20}},
      {"int64", CPV(int64(-2)), {0x29, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"point", CPV(zorbel::Point(1.0f, -2.0f)), {0x25, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
      {"address",
       CPV(ControlPointAddress(CPK_Input, CPK_Level, 3)),
       {0x28, 0x0A, 0x80, 0x18, 0x80, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"byte buffer", CPV(zorbel::GetByteBufferFromPool(2, (const uint8*)"\x07\x08")), {0x2B, 2, 0, 0, 0, 7, 8}},
  };
  for (const Case& c : kCases) {
    // The size is compared on its own as well, because callers allocate by it and a sequence of
    // values is laid out by it.
    EXPECT_EQ(c.value.FlattenedSize(), c.bytes.size()) << c.what;
    EXPECT_EQ(FlattenToBytes(c.value), c.bytes) << c.what;
  }
  // SetType accepts a number that names no type. Such a value is written as its first byte alone,
  // 0x20 + 13 = 0x2D, and the reading test below refuses type 13, so it does not survive a round
  // trip.
  CPV invalid;
  invalid.SetType(13);
  EXPECT_EQ(FlattenToBytes(invalid), Bytes({0x2D}));
}

// The refusals come in two kinds: kBadData when the time information is cut short, and kError for
// empty input, an unknown type or a payload that is too short. Without bit 0x20 the time
// information is just the 8 byte stamp, and with it the two 16 bit indices follow.
TEST(ControlPointValueByteFormTest, ReadingVectorsAndRefusals) {
  struct Case {
    const char* what;
    Bytes bytes;
    status_t expected;
    uint32 used;     // on success
    CPV value;       // on success (payload and time information)
  };
  // Out-of-range content is bent into range where that is possible: the bytes 0x88 0x13 are 0x1388
  // = 5000 and read as player index 4094, and 0xF9 0xFF is -7 and reads as -1. A byte buffer that
  // claims 9 bytes when 2 remain yields those 2, so 1 + 4 + 2 = 7 bytes are used. If even the 4
  // byte count is incomplete, the result is a null buffer and one byte is used.
  const Case kCases[] = {
      {"float with bit 0x20 clear", {0x02, 0x00, 0x00, 0x80, 0x3F}, zorbel::kOK, 5, CPV(1.0f)},
      {"time stamp only", {0x42, 9, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}, zorbel::kOK, 13, Timed(CPV(1.0f), 9)},
      {"full time info",
       {0x63, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       zorbel::kOK, 17, Timed(CPV(int32_t(-1)), 5, 2, -1)},
      {"clp 5000 clamps", {0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x13, 0xFF, 0xFF, 1}, zorbel::kOK, 14,
       Timed(CPV(true), 0, 4094, -1)},
      {"clp -7 is none", {0x61, 1, 0, 0, 0, 0, 0, 0, 0, 0xF9, 0xFF, 0x03, 0x00, 1}, zorbel::kOK, 14,
       Timed(CPV(true), 1, -1, 3)},
      {"null Message bit", {0x36}, zorbel::kOK, 1, CPV(zorbel::MessageRef())},
      {"Message header without bytes", {0x26}, zorbel::kOK, 1, CPV(zorbel::MessageRef())},
      {"string stops at its zero", {0x24, 'a', 'b', 0, 'c'}, zorbel::kOK, 4, CPV("ab")},
      {"bool byte 7 is true", {0x21, 7}, zorbel::kOK, 2, CPV(true)},
      {"byte count beyond the input is clamped", {0x2B, 9, 0, 0, 0, 1, 2}, zorbel::kOK, 7,
       CPV(zorbel::GetByteBufferFromPool(2, (const uint8*)"\x01\x02"))},
      {"byte buffer with fewer than 4 bytes is null", {0x2B, 1, 0}, zorbel::kOK, 1, CPV(zorbel::ByteBufferRef())},
      {"bit 7 ignored", {0xA3, 4, 0, 0, 0}, zorbel::kOK, 5, CPV(int32_t(4))},
      {"empty input", {}, zorbel::kError, 0, CPV()},
      {"time info cut short", {0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, zorbel::kBadData, 0, CPV()},
      {"time stamp cut short", {0x42, 0, 0, 0, 0, 0, 0, 0}, zorbel::kBadData, 0, CPV()},
      {"invalid type 13", {0x0D}, zorbel::kError, 0, CPV()},
      {"invalid type 15 with time info", {0x6F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, zorbel::kError, 0, CPV()},
      {"float cut short", {0x22, 0, 0, 0x80}, zorbel::kError, 0, CPV()},
      {"address cut short", {0x28, 1, 2, 3}, zorbel::kError, 0, CPV()},
      {"string without its zero", {0x24, 'a', 'b'}, zorbel::kError, 0, CPV()},
      {"bool without payload", {0x21}, zorbel::kError, 0, CPV()},
  };
  for (const Case& c : kCases) {
    // Both start values are recognisable: 42 must still be there after a refusal, and 999 must
    // have been overwritten by the call, with 0 if it failed.
    CPV v(int32_t(42));
    uint32 used = 999;
    // A heap copy of exactly the input, so that a read past its end shows under the sanitizers.
    std::vector<uint8> input(c.bytes);
    EXPECT_EQ(v.Unflatten(input.empty() ? nullptr : input.data(), static_cast<uint32>(input.size()), &used),
              c.expected)
        << c.what;
    if (c.expected.IsOK()) {
      EXPECT_EQ(used, c.used) << c.what;
      // Two byte buffers with the same content are still unequal under the operator because it
      // compares the objects, so a buffer that was read is compared by its bytes. A null buffer
      // has no bytes to fetch and goes through the ordinary comparison.
      if (c.value.GetType() == CPV_TYPE_BYTE_BUFFER && c.value.GetByteBuffer()()) {
        // This must stop the test, since the next statement dereferences the pointer.
        ASSERT_NE(v.GetByteBuffer()(), nullptr) << c.what;
        EXPECT_EQ(std::string((const char*)v.GetByteBuffer()()->GetBuffer(), v.GetByteBuffer()()->GetNumBytes()),
                  std::string((const char*)c.value.GetByteBuffer()()->GetBuffer(),
                              c.value.GetByteBuffer()()->GetNumBytes()))
            << c.what;
        EXPECT_EQ(v.GetTimeStamp(), c.value.GetTimeStamp());
      } else {
        ExpectIdentical(v, c.value, c.what);
      }
    } else {
      // A refused payload leaves the old one in place.
      EXPECT_EQ(v.GetType(), CPV_TYPE_INT32) << c.what;
      EXPECT_EQ(v.GetInt32(), 42) << c.what;
      EXPECT_EQ(used, 0u) << c.what;
    }
  }
}

// Each value is read back twice: alone, where the used count must equal its whole length, and from
// one long run of bytes, where the used count is what finds the start of the next value.
TEST(ControlPointValueByteFormTest, RoundTripsOfEveryTypeWithAndWithoutTimeInfo) {
  // References are compared by identity, so the reference values here are null ones, apart from
  // the time base at the end, which comes back as the very same object. A filled byte buffer would
  // fail the comparison and is handled separately below.
  const std::vector<CPV> kValues = {
      CPV(),
      CPV(false),
      CPV(true),
      CPV(-3.25f),
      CPV(std::numeric_limits<float>::infinity()),
      CPV(int32_t(INT32_MIN)),
      CPV("a longer string than the inline buffer"),
      CPV(""),
      CPV(zorbel::Point(0.5f, -7.0f)),
      CPV(zorbel::MessageRef()),
      CPV(CoreGeometryRef()),
      CPV(ControlPointAddress(CPK_MatrixRow, CPK_Position, 0xFFFF, 0x7FFF, 0, 0, 0, 0x80D2)),
      CPV(int64(INT64_MIN)),
      CPV(ControlPointValueSetRef()),
      CPV(zorbel::ByteBufferRef()),
      CPV(ConstTrajectoryPlaybackTimeBaseRef()),
      CPV(GetTrajectoryPlaybackTimeBaseFromPool(TrajectoryPlaybackTimeBase())),  // shared: same object back
  };
  // The first and last rows lead to the plain form, since a stamp of 0, player -1 and a negative
  // subcue count as no time information. The rows between use the extremes of the stamp, the
  // largest player index 4094 and subcue 0, which does count.
  const struct {
    int64 ts;
    int clp;
    int subcue;
  } kTimes[] = {{0, -1, -1}, {1, -1, -1}, {-1, 0, -1}, {INT64_MAX, 4094, 0}, {INT64_MIN, -1, 32767}, {0, -1, -32768}};

  for (const auto& t : kTimes) {
    Bytes all;  // every value back to back, read again in one pass
    std::vector<CPV> written;
    for (const CPV& plain : kValues) {
      const CPV v = Timed(plain, t.ts, t.clp, t.subcue);
      const Bytes b = FlattenToBytes(v);
      // Starting from an int32 makes sure that reading an unset value really replaces what was
      // there.
      CPV back(int32_t(1));
      uint32 used = 0;
      ASSERT_EQ(back.Unflatten(b.data(), static_cast<uint32>(b.size()), &used), zorbel::kOK) << Text(v);
      EXPECT_EQ(used, b.size()) << Text(v);
      // A negative subcue other than -1 is not time information and reads back as -1.
      const CPV expected = (t.subcue < -1) ? Timed(plain, t.ts, t.clp, -1) : v;
      ExpectIdentical(back, expected, Text(v));
      all.insert(all.end(), b.begin(), b.end());
      written.push_back(expected);
    }
    uint32 pos = 0;
    // More bytes follow each value but the last here, so a read that took the rest of the input as
    // its own would shift the following values and fail.
    for (const CPV& expected : written) {
      CPV back;
      uint32 used = 0;
      ASSERT_EQ(back.Unflatten(all.data() + pos, static_cast<uint32>(all.size() - pos), &used), zorbel::kOK);
      ExpectIdentical(back, expected, "in sequence");
      pos += used;
    }
    // Nothing may be left over, which shows that the used counts add up to what was written.
    EXPECT_EQ(pos, all.size());
  }

  // Byte buffers are compared by identity, so their round trip is checked by content.
  const CPV bb(zorbel::GetByteBufferFromPool(3, (const uint8*)"xyz"));
  const Bytes b = FlattenToBytes(Timed(bb, 77, 3, 4));
  CPV back;
  // The used count may be left out when the caller does not need it.
  ASSERT_EQ(back.Unflatten(b.data(), static_cast<uint32>(b.size())), zorbel::kOK);
  ASSERT_NE(back.GetByteBuffer()(), nullptr);
  EXPECT_EQ(std::string((const char*)back.GetByteBuffer()()->GetBuffer(), 3), "xyz");
  EXPECT_EQ(back.GetTimeStamp(), 77);
  EXPECT_EQ(back.GetCueListPlayerIndex(), 3);
  EXPECT_EQ(back.GetSubcueIndex(), 4);
}

// The number after the first byte is the length of the flattened set in bytes, not its number of
// entries: two entries are stored, yet it is 7, made of 5 bytes for the float and 2 for the bool.
TEST(ControlPointValueByteFormTest, ValueSetPayloadWritesCountThenSet) {
  zorbel::Ref<testsets::TestValueSet> set(new testsets::TestValueSet({CPV(1.0f), CPV(true)}));
  const CPV v{ControlPointValueSetRef(set)};
  EXPECT_EQ(FlattenToBytes(v), Bytes({0x2A, 7, 0, 0, 0, 0x22, 0, 0, 0x80, 0x3F, 0x21, 0x01}));
}

// Equality ignores time information, so the marker compares equal to a default value. Its contents
// differ from one in the time stamp -1 and the subcue -2, and code that looks for the marker by
// content has to check those.
TEST(ControlPointValueByteFormTest, NoPreviousValueMarker) {
  const CPV& m = GetNoPreviousValueMarker();
  EXPECT_EQ(m.GetType(), CPV_TYPE_UNSET);
  EXPECT_EQ(m.GetTimeStamp(), -1);
  EXPECT_EQ(m.GetCueListPlayerIndex(), -1);
  EXPECT_EQ(m.GetSubcueIndex(), -2);
}

// Arithmetic works within one type and leaves the left operand unchanged when the types differ or
// the operation has no meaning for the type, as with multiplied strings. The integer rows fix
// results that plain C++ leaves undefined, so the operators may not simply use the built-in signed
// operations.
TEST(ControlPointValueTest, ArithmeticTable) {
  enum Op { kAdd, kSub, kMul, kDiv };
  struct Case {
    CPV left;
    Op op;
    CPV right;
    CPV expected;
  };
  const ControlPointAddress kIL4(CPK_Input, CPK_Level, 4), kIL2(CPK_Input, CPK_Level, 2);
  // For bools, adding acts as "or" and multiplying as "and". Integers wrap on overflow, divide
  // towards zero and give 0 for a zero divisor. Subtracting a string removes its last occurrence:
  // "abcabc" minus "bc" is "abca", not "aabc". Addresses work part by part in 16 bits, so 0x100 *
  // 0x100 = 0x10000 becomes 0, and they divide as signed numbers: 0x8000 / 0xFFFF is -32768 / -1 =
  // 32768, which is stored as 0x8000 again.
  const Case kCases[] = {
      {CPV(1.5f), kAdd, CPV(int32_t(2)), CPV(1.5f)},  // different types: unchanged
      {CPV(true), kDiv, CPV(true), CPV(true)},
      {CPV(false), kAdd, CPV(true), CPV(true)},
      {CPV(true), kAdd, CPV(false), CPV(true)},
      {CPV(true), kSub, CPV(true), CPV(false)},
      {CPV(true), kMul, CPV(false), CPV(false)},
      {CPV(false), kMul, CPV(true), CPV(false)},
      {CPV(1.5f), kMul, CPV(2.0f), CPV(3.0f)},
      {CPV(1.0f), kDiv, CPV(0.0f), CPV(std::numeric_limits<float>::infinity())},
      {CPV(int32_t(INT32_MAX)), kAdd, CPV(int32_t(1)), CPV(int32_t(INT32_MIN))},
      {CPV(int32_t(7)), kDiv, CPV(int32_t(0)), CPV(int32_t(0))},
      {CPV(int32_t(-7)), kDiv, CPV(int32_t(2)), CPV(int32_t(-3))},
      {CPV(int32_t(INT32_MIN)), kDiv, CPV(int32_t(-1)), CPV(int32_t(INT32_MIN))},
      {CPV(int32_t(6)), kMul, CPV(int32_t(-7)), CPV(int32_t(-42))},
      {CPV(int64(-7)), kDiv, CPV(int64(2)), CPV(int64(-3))},
      {CPV(int64(7)), kDiv, CPV(int64(0)), CPV(int64(0))},
      {CPV(int64(INT64_MIN)), kDiv, CPV(int64(-1)), CPV(int64(INT64_MIN))},
      {CPV(int64(INT64_MAX)), kAdd, CPV(int64(1)), CPV(int64(INT64_MIN))},
      {CPV("abcabc"), kSub, CPV("bc"), CPV("abca")},
      {CPV("abc"), kSub, CPV("abc"), CPV("")},
      {CPV("abc"), kSub, CPV("x"), CPV("abc")},
      {CPV("ab"), kAdd, CPV("cd"), CPV("abcd")},
      {CPV("ab"), kMul, CPV("cd"), CPV("ab")},
      {CPV(zorbel::Point(1, 2)), kMul, CPV(zorbel::Point(3, -1)), CPV(zorbel::Point(3, -2))},
      {CPV(zorbel::Point(1, 2)), kDiv, CPV(zorbel::Point(2, 4)), CPV(zorbel::Point(0.5f, 0.5f))},
      {CPV(kIL4), kDiv, CPV(kIL2), CPV(ControlPointAddress(1, 1, 2))},
      {CPV(ControlPointAddress(0xFFFF, 3)), kAdd, CPV(ControlPointAddress(1, 2)), CPV(ControlPointAddress(0, 5))},
      {CPV(ControlPointAddress(0x8000, 7)), kDiv, CPV(ControlPointAddress(0xFFFF, 2)),
       CPV(ControlPointAddress(0x8000, 3))},
      {CPV(ControlPointAddress(0x100, 3)), kMul, CPV(ControlPointAddress(0x100, 2)), CPV(ControlPointAddress(0, 6))},
  };
  for (const Case& c : kCases) {
    // The left operand gets time information that the right one lacks, so a result that took it
    // from the right would be noticed.
    CPV v = Timed(c.left, 11, 2, 3);
    switch (c.op) {
      case kAdd: v += c.right; break;
      case kSub: v -= c.right; break;
      case kMul: v *= c.right; break;
      case kDiv: v /= c.right; break;
    }
    EXPECT_TRUE(v == c.expected) << Text(c.left) << " op" << c.op << " " << Text(c.right) << " gave " << Text(v);
    EXPECT_EQ(v.GetTimeStamp(), 11);  // the left keeps its time information
    EXPECT_EQ(v.GetCueListPlayerIndex(), 2);
    EXPECT_EQ(v.GetSubcueIndex(), 3);
  }

  CPV self("ab");
  // Here the appended text is the storage being extended, so it must be read completely before
  // that storage changes or moves.
  self += self;
  EXPECT_EQ(self.GetString(), "abab");
  EXPECT_TRUE(CPV(int32_t(3)) * CPV(int32_t(4)) == CPV(int32_t(12)));
}

// Negating a number or a point builds a fresh value without time information. A type that cannot
// be negated, such as a string, is returned as a copy and so keeps its stamp.
TEST(ControlPointValueTest, UnaryMinus) {
  const CPV f = -Timed(CPV(2.0f), 5, 1, 1);
  EXPECT_TRUE(f == CPV(-2.0f));
  EXPECT_FALSE(f.HasTimeInfo());
  // The magnitude of INT32_MIN does not fit into an int32, so the negation wraps back to the same
  // number.
  EXPECT_TRUE(-CPV(int32_t(INT32_MIN)) == CPV(int32_t(INT32_MIN)));
  EXPECT_TRUE(-CPV(int64(4)) == CPV(int64(-4)));
  EXPECT_TRUE(-CPV(zorbel::Point(1, -2)) == CPV(zorbel::Point(-1, 2)));
  const CPV s = -Timed(CPV("x"), 5);
  EXPECT_TRUE(s == CPV("x"));
  EXPECT_EQ(s.GetTimeStamp(), 5);
}

// Less and greater do not complement equality for every type, so code that sorts or searches by
// them must not conclude that two values are equal because neither is less.
TEST(ControlPointValueTest, EqualityAndOrdering) {
  // Two messages with the same code but separate objects, to tell identity from equal contents.
  zorbel::MessageRef m1 = zorbel::GetMessageFromPool(1), m2 = zorbel::GetMessageFromPool(1);
  const float nan = std::nanf("");
  struct Case {
    CPV a, b;
    bool equal, less, greater;
  };
  // Points are ordered by squared length: (3, 4) and (-5, 0) both give 25, so neither is less
  // although they are unequal, and an ordered container would take them for duplicates. (1, 1)
  // gives 2 and sorts before (0, 2) with 4. Address parts compare as signed 16 bit numbers, which
  // puts CPK_Input, 0x800A, before 1.
  const Case kCases[] = {
      {CPV(), CPV(), true, false, false},
      {CPV(1.0f), Timed(CPV(1.0f), 9, 3, 4), true, false, false},
      {CPV(0.0f), CPV(-0.0f), true, false, false},
      {CPV(nan), CPV(nan), false, false, false},
      {CPV(true), CPV(int32_t(0)), false, true, false},  // type number first
      {CPV(false), CPV(true), false, true, false},
      {CPV(int32_t(-1)), CPV(int32_t(1)), false, true, false},
      {CPV(int64(5)), CPV(int64(-5)), false, false, true},
      {CPV("x9"), CPV("x10"), false, true, false},  // number-aware
      {CPV(zorbel::Point(3, 4)), CPV(zorbel::Point(-5, 0)), false, false, false},  // same squared length
      {CPV(zorbel::Point(1, 1)), CPV(zorbel::Point(0, 2)), false, true, false},
      {CPV(ControlPointAddress(CPK_Input)), CPV(ControlPointAddress(1)), false, true, false},
      {CPV(m1), CPV(m1), true, false, false},
      {CPV(m1), CPV(m2), false, m1() < m2(), m1() > m2()},  // identity, not contents
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.a == c.b, c.equal) << Text(c.a) << " / " << Text(c.b);
    EXPECT_EQ(c.a < c.b, c.less) << Text(c.a) << " / " << Text(c.b);
    EXPECT_EQ(c.a > c.b, c.greater) << Text(c.a) << " / " << Text(c.b);
    // Swapping the operands of less must agree with greater, even for pairs that are not ordered
    // at all.
    EXPECT_EQ(c.b < c.a, c.greater) << Text(c.a) << " / " << Text(c.b);
  }
  // A value of an unknown type equals nothing but itself as an object, so even a fresh copy of it
  // is unequal.
  CPV invalid;
  invalid.SetType(14);
  EXPECT_FALSE(invalid == CPV(invalid));
  EXPECT_TRUE(invalid == invalid);  // the same object
}

// Values that differ in time information alone share a hash but not a checksum, so the checksum
// can reveal a changed time stamp and the hash cannot.
TEST(ControlPointValueTest, HashIgnoresTimeInfoChecksumDoesNot) {
  struct Case {
    CPV a, b;
    bool sameHash, sameChecksum;
  };
  // 0.0 and -0.0 are equal under the operator and share a checksum, yet their hashes differ, so a
  // hash table keyed by these values can hold both. The hash of a point does not depend on the
  // order of its coordinates. The type number takes part in both results, which separates int32 1
  // from int64 1.
  const Case kCases[] = {
      {CPV(int32_t(5)), Timed(CPV(int32_t(5)), 1), true, false},
      {CPV(int32_t(5)), Timed(CPV(int32_t(5)), 0, 0), true, false},
      {CPV(int32_t(5)), Timed(CPV(int32_t(5)), 0, -1, 0), true, false},
      {CPV(0.0f), CPV(-0.0f), false, true},
      {CPV(zorbel::Point(0.0f, 1.0f)), CPV(zorbel::Point(-0.0f, 1.0f)), false, true},
      {CPV(zorbel::Point(1.0f, 2.0f)), CPV(zorbel::Point(2.0f, 1.0f)), true, false},  // y weighs 3 in the checksum
      {CPV("ab"), CPV("ab"), true, true},
      {CPV("ab"), CPV("ba"), false, false},
      {CPV(int32_t(1)), CPV(int64(1)), false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.a.HashCode() == c.b.HashCode(), c.sameHash) << Text(c.a) << " / " << Text(c.b);
    EXPECT_EQ(c.a.CalculateChecksum() == c.b.CalculateChecksum(), c.sameChecksum) << Text(c.a) << " / " << Text(c.b);
  }
  // Fixed parts of the two formulas.
  const int64 zero = 0;
  // A stamp of 0 still contributes, because its 8 bytes are hashed rather than added as a number.
  const uint32 tsPart = zorbel::MurmurHash2(&zero, 8, 0);
  EXPECT_EQ(CPV().HashCode(), 1u);
  EXPECT_EQ(CPV(true).HashCode(), 3u);
  EXPECT_EQ(CPV().CalculateChecksum(), tsPart - 2u);             // clp -1, subcue -1
  // The sum is type number 3, payload 7, the hashed stamp and twice -1 for the absent player and
  // subcue, in unsigned arithmetic that may wrap.
  EXPECT_EQ(CPV(int32_t(7)).CalculateChecksum(), 3u + 7u + tsPart - 2u);
  const ControlPointAddress a(CPK_Input, 2);
  EXPECT_EQ(CPV(a).CalculateChecksum(), 8u + a.HashCode() + tsPart - 2u);
}

TEST(ControlPointValueTest, SettersGettersAndTypes) {
  CPV v("text");
  // A getter for another type returns its default, which is -1 for a float here, or the fallback
  // that the caller passes in, as on the next line.
  EXPECT_EQ(v.GetFloat(), -1.0f);  // no conversion between types
  EXPECT_EQ(v.GetInt32(9), 9);
  EXPECT_EQ(v.GetString(), "text");
  v.SetCueListPlayerIndex(7);
  v.SetTimeStamp(3);
  v.SetPoint(zorbel::Point(1, 2));
  // Setting the point replaced the string, so the string getter falls back to empty text.
  EXPECT_EQ(v.GetString(), "");
  EXPECT_EQ(v.GetPoint().y, 2.0f);
  EXPECT_EQ(v.GetCueListPlayerIndex(), 7);  // setters keep the time information
  EXPECT_EQ(v.GetTimeStamp(), 3);
  // Changing the type discards the payload but, like the setters, leaves the time information
  // alone.
  v.SetType(CPV_TYPE_UNSET);
  EXPECT_EQ(v.GetType(), CPV_TYPE_UNSET);
  EXPECT_EQ(v.GetCueListPlayerIndex(), 7);
  // The player index is clamped to the range -1 to 4094 without any report, where -1 stands for
  // none.
  v.SetCueListPlayerIndex(9999);
  EXPECT_EQ(v.GetCueListPlayerIndex(), 4094);
  v.SetCueListPlayerIndex(-50);
  EXPECT_EQ(v.GetCueListPlayerIndex(), -1);
  EXPECT_EQ(v.GetAddress(), ControlPointAddress());
  EXPECT_EQ(v.GetMessage()(), nullptr);

  // Copies share references and count them.
  zorbel::MessageRef m = zorbel::GetMessageFromPool(zorbel::FourCC("test"));
  ASSERT_NE(m(), nullptr);
  // The count is compared relative to this point because m already holds a reference of its own.
  const uint32 before = m()->GetRefCount();
  {
    CPV a(m);
    CPV b(a);
    EXPECT_EQ(b.GetMessage()(), m());
    EXPECT_EQ(m()->GetRefCount(), before + 2);
    // Replacing the payload releases the reference at once, not when the value is destroyed; the
    // one held by a goes at the end of the block.
    b.SetInt32(1);
    EXPECT_EQ(m()->GetRefCount(), before + 1);
  }
  EXPECT_EQ(m()->GetRefCount(), before);
}

// The result lies between the last entry at or before the requested time and the one after it,
// weighted by the elapsed share: at 15 between stamps 10 and 20 this is (15 - 10) / (20 - 10) =
// 0.5, and at 12 it is 0.2.
TEST(ControlPointValueTest, InterpolationAlongTimeStampedList) {
  zorbel::Ref<testsets::TestValueSet> set(
      new testsets::TestValueSet({Timed(CPV(0.0f), 10), Timed(CPV(1.0f), 20)}));
  const CPV list{ControlPointValueSetRef(set)};
  struct Case {
    int64 time;
    float expected;
    bool stillChanging;
  };
  // Before the first entry its value is returned and a change is still to come. At exactly 20, the
  // stamp of the last entry, the flag is still true; it becomes false for a time after that.
  const Case kCases[] = {{15, 0.5f, true}, {5, 0.0f, true}, {10, 0.0f, true}, {25, 1.0f, false},
                         {20, 1.0f, true}, {12, 0.2f, true}};
  // The same entries as a list value set, the form a received list reads as: its iterator repeats
  // the last entry for ever, so only its size may end the search for a time after the list.
  zorbel::Ref<ListValueSet> repeating(new ListValueSet(Timed(CPV(0.0f), 10)));
  ASSERT_EQ(repeating->GetValueList().AddTail(Timed(CPV(1.0f), 20)), zorbel::kOK);
  const CPV received{ControlPointValueSetRef(repeating)};
  for (const CPV* l : {&list, &received}) {
    for (const Case& c : kCases) {
      // The flag starts as the opposite of the expected result, so a call that failed to set it
      // would be caught.
      bool changing = !c.stillChanging;
      const CPV r = l->GetInterpolatedValueAtTime(c.time, changing);
      EXPECT_EQ(r.GetType(), CPV_TYPE_FLOAT) << c.time;
      EXPECT_NEAR(r.GetFloat(), c.expected, 1e-6) << c.time;
      EXPECT_EQ(changing, c.stillChanging) << c.time;
    }
  }
  bool changing = true;
  EXPECT_EQ(list.GetInterpolatedValueAtTime(15, changing).GetTimeStamp(), 20);  // next's time information

  // The never time on the first entry: nothing is going to change.
  zorbel::Ref<testsets::TestValueSet> never(new testsets::TestValueSet({Timed(CPV(3.0f), INT64_MAX)}));
  EXPECT_TRUE(CPV(ControlPointValueSetRef(never)).GetInterpolatedValueAtTime(0, changing) == CPV(3.0f));
  EXPECT_FALSE(changing);

  // Entries of different types: the earlier one, or the later one after an unset entry.
  zorbel::Ref<testsets::TestValueSet> mixed(
      new testsets::TestValueSet({Timed(CPV(int32_t(4)), 10), Timed(CPV(1.0f), 20), Timed(CPV(), 30),
                                  Timed(CPV(true), 40)}));
  const CPV m{ControlPointValueSetRef(mixed)};
  EXPECT_TRUE(m.GetInterpolatedValueAtTime(15, changing) == CPV(int32_t(4)));
  EXPECT_TRUE(changing);
  EXPECT_TRUE(m.GetInterpolatedValueAtTime(35, changing) == CPV(true));

  // Points glide coordinate by coordinate.
  zorbel::Ref<testsets::TestValueSet> pts(new testsets::TestValueSet(
      {Timed(CPV(zorbel::Point(0, 10)), 0), Timed(CPV(zorbel::Point(10, 0)), 100)}));
  const CPV p = CPV(ControlPointValueSetRef(pts)).GetInterpolatedValueAtTime(25, changing);
  EXPECT_NEAR(p.GetPoint().x, 2.5f, 1e-5);
  EXPECT_NEAR(p.GetPoint().y, 7.5f, 1e-5);

  // Empty list, null set and plain values.
  zorbel::Ref<testsets::TestValueSet> empty(new testsets::TestValueSet());
  EXPECT_EQ(CPV(ControlPointValueSetRef(empty)).GetInterpolatedValueAtTime(1, changing).GetType(), CPV_TYPE_UNSET);
  const CPV plain = Timed(CPV(int32_t(8)), 4);
  // A value that is not a set comes back with its time information intact, whatever time is asked
  // for, and reports no further change.
  const CPV copy = plain.GetInterpolatedValueAtTime(100, changing);
  ExpectIdentical(copy, plain, "plain value");
  EXPECT_FALSE(changing);
}

namespace {

// A set of one value that reports count values and yields its value for ever, counting the steps
// taken; a negative count: it cannot tell its size.
class RepeatingValueSet : public testsets::TestValueSet {
 public:
  // The count is signed and 64 bits wide so that it can hold both four billion and the negative
  // number that stands for an unknown size.
  RepeatingValueSet(const CPV& value, int64 count) : TestValueSet({value}), mCount(count) {}
  // Mutable because the iterator holds the set through a pointer to const and still has to count
  // its steps.
  mutable uint32 mSteps = 0;

  status_t GetSize(uint32& count) const override {
    // On failure the caller's count stays untouched, so a caller must look at the status before
    // using it.
    if (mCount < 0) return zorbel::kBadObject;
    count = uint32(mCount);
    return zorbel::kOK;
  }
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override {
    return ControlPointValueSetIteratorRef(new Iterator(this));
  }

 private:
  class Iterator : public IControlPointValueSetIteratorImplementation {
   public:
    // Keeps a plain pointer without a reference, so the set must outlive its iterators; in the
    // test below the Ref holds it across the call.
    explicit Iterator(const RepeatingValueSet* set) : mSet(set) {}
    // There is no position to copy, and the clone counts its steps in the same set, so steps taken
    // through a clone are included in the total.
    zorbel::Ref<IControlPointValueSetIteratorImplementation> Clone() const override {
      return zorbel::Ref<IControlPointValueSetIteratorImplementation>(new Iterator(mSet));
    }
    // Never returns null, so a loop that waits for the end of the list would not finish by itself.
    const CPV* GetNext() override {
      mSet->mSteps++;
      return &mSet->mValues[0];
    }

   private:
    const RepeatingValueSet* mSet;
  };
  const int64 mCount;
};

}  // namespace

// What a set reports is the sender's word: a single value set read from a peer's bytes may say it
// stands for four billion copies of its value. The interpolation runs on every tick of a fade, so
// its walk is bounded whatever the set reports, while a list of that bound's length is read to
// its end.
TEST(ControlPointValueTest, InterpolationWalksABoundedListWhateverTheSetReports) {
  const CPV entry = Timed(CPV(0.5f), 10);
  // One count is absurdly large and the other makes GetSize fail; the walk has to stop in both
  // cases.
  for (const int64 count : {int64(4000000000), int64(-1)}) {
    zorbel::Ref<RepeatingValueSet> set(new RepeatingValueSet(entry, count));
    bool changing = true;
    const CPV r = CPV(ControlPointValueSetRef(set)).GetInterpolatedValueAtTime(20, changing);
    ExpectIdentical(r, entry, "after the only entry");
    EXPECT_FALSE(changing);
    // One step beyond the bound is tolerated, so the walk may fetch an entry before it notices
    // that the limit is reached.
    EXPECT_LE(set->mSteps, CPV::kMaxInterpolatedEntries + 1) << count;
  }

  // The same shape as a peer sends it: a single value set's byte form, count 4,000,000,000.
  Bytes flat(entry.FlattenedSize());
  ASSERT_EQ(entry.Flatten(flat.data()), zorbel::kOK);
  Bytes form = {0x00, 0x28, 0x6B, 0xEE};  // 4,000,000,000, little-endian
  form.insert(form.end(), flat.begin(), flat.end());
  zorbel::Ref<SingleValueSet> single(new SingleValueSet);
  ASSERT_EQ(single->Unflatten(form.data(), uint32(form.size())), zorbel::kOK);
  // Reading keeps the reported count as it is, so the limit has to come from the interpolation and
  // not from the reader.
  ASSERT_EQ(single->GetCount(), 4000000000u);
  bool changing = true;
  ExpectIdentical(CPV(ControlPointValueSetRef(single)).GetInterpolatedValueAtTime(20, changing), entry, "single");
  EXPECT_FALSE(changing);

  // A rising list exactly as long as the bound: its last two entries are still blended.
  std::vector<CPV> rising;
  // Entry i has the value i and the stamp 10 * i, so the expected result follows directly from the
  // requested time.
  for (uint32 i = 0; i < CPV::kMaxInterpolatedEntries; i++) rising.push_back(Timed(CPV(float(i)), 10 * int64(i)));
  zorbel::Ref<testsets::TestValueSet> longest(new testsets::TestValueSet(rising));
  const int64 last = 10 * int64(CPV::kMaxInterpolatedEntries - 1);
  // Five units before the last stamp is halfway between the last two entries, whose values are the
  // bound minus 2 and the bound minus 1, which gives the bound minus 1.5. A walk that ended one
  // entry early could not produce this.
  const CPV blended = CPV(ControlPointValueSetRef(longest)).GetInterpolatedValueAtTime(last - 5, changing);
  EXPECT_NEAR(blended.GetFloat(), float(CPV::kMaxInterpolatedEntries) - 1.5f, 1e-3);
  EXPECT_TRUE(changing);
}

TEST(ControlPointValueTest, TextForms) {
  struct Case {
    CPV value;
    const char* text;
  };
  // The letter in parentheses depends on the type, and null references have different texts:
  // "(nil)" for a Message, a zero hash and size for a byte buffer and "NULL" for the others. The
  // part with the time fields appears when at least one of them is set, and then shows all three.
  const Case kCases[] = {
      {Timed(CPV(int32_t(7)), 100), "value(i)=7 (ts=100 clp=-1 subcue=-1)"},
      {CPV(), "unset"},
      {CPV(true), "value(b)=1"},
      {CPV(1.5f), "value(f)=1.500000"},
      {CPV("hi"), "value(s)=hi"},
      {CPV(zorbel::Point(1, -2)), "value(p)=1.000000,-2.000000"},
      {CPV(ControlPointAddress(CPK_Input, CPK_Level, 3)), "value(a)=Input Level 3"},
      {CPV(int64(-5)), "value(L)=-5"},
      {CPV(zorbel::MessageRef()), "value(m)=(nil)"},
      {CPV(CoreGeometryRef()), "value(C)=NULL"},
      {CPV(ControlPointValueSetRef()), "value(v)=NULL"},
      {CPV(zorbel::ByteBufferRef()), "value(B)=(hash=0,size=0)"},
      {CPV(ConstTrajectoryPlaybackTimeBaseRef()), "value(T)=NULL"},
      {Timed(CPV(false), 0, 3, -1), "value(b)=0 (ts=0 clp=3 subcue=-1)"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Text(c.value), c.text);
  CPV invalid;
  invalid.SetType(15);
  EXPECT_EQ(Text(invalid), "type=15???");
  const uint8 bytes[] = {1, 2, 3};
  char expected[64];
  // The expected hash is computed from the same bytes with seed 0, so the test fixes the formula
  // rather than a number.
  snprintf(expected, sizeof(expected), "value(B)=(hash=%u,size=3)", zorbel::MurmurHash2(bytes, 3, 0));
  EXPECT_EQ(Text(CPV(zorbel::GetByteBufferFromPool(3, bytes))), expected);

  // PrintToStream differs from ToString: the time information comes before the value, and a null
  // Message prints as "<null>".
  testing::internal::CaptureStdout();
  Timed(CPV(int32_t(7)), 100).PrintToStream();
  CPV(zorbel::MessageRef()).PrintToStream();
  CPV(ControlPointAddress(CPK_Output, 1)).PrintToStream();
  CPV(zorbel::GetByteBufferFromPool(3, bytes)).PrintToStream();  // the foundation's dump, 16 bytes a row
  // The three bytes are not printable and show as dots, followed by 13 spaces that fill the row up
  // to 16 columns before the hexadecimal part.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "CPV (@ts=100 clp=-1 subcue=-1) value(i)=7\nCPV value(m)=<null>\nCPV value(a)=Output 1\n"
            "CPV value(B)=---  (3 bytes): " + std::string(72 - 16, '-') + "\n0000: ..." + std::string(13, ' ') +
                " [01 02 03]\n");
}

}  // namespace
