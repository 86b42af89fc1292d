// Gain envelopes: their byte form both ways (fixtures, refusals, unordered points), the constant
// test, the checksum and the text form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DeckTestSupport.h"
#include "util/ByteBuffer.h"

using namespace orvacommon;
using namespace decktest;
using Bytes = std::vector<zorbel::uint8>;

namespace {

// Holds gain envelopes to their byte form and checks what can be asked of them once built. A case
// lists points by section, time and level; Envelope builds from them, Flattened gives the bytes,
// and Unflatten must bring back the same type, points and checksum. The bytes begin with the type
// and a form: form 0 is followed by one level, form 1 by up to three sections, each a 32-bit count
// and then 12 bytes a point. The remaining tests cover refused and unordered bytes, constant and
// initial levels, the checksum, the text and copying.
struct FlatCase {
  const char* name;
  zorbel::uint8 type;
  std::vector<Point> points;
  Bytes bytes;
};

// Numbers are stored low byte first: -6 dB is the float 0xC0C00000, written 00 00 C0 C0, and 2 s
// is 2,000,000,000 ns or 0x77359400, written 00 94 35 77 and four zeros. Empty sections before the
// last used one still write a zero count, while those after it are left out, so the loop point
// case takes 2 + 4 + 4 + 12 = 22 bytes.
const FlatCase kFlatCases[] = {
    {"NoPoints", kLooped, {}, {1, 0, 0, 0, 0, 0}},
    {"ConstantAtZero", kLooped, {{kS0, 0, -6.0f}}, {1, 0, 0x00, 0x00, 0xC0, 0xC0}},
    {"TwoPlayTimePoints",
     kPlayTime,
     {{kS0, 0, -10.0f}, {kS0, 2 * kSecond, -40.0f}},
     {0, 1, 2, 0, 0, 0,                                 // section 0: two points
      0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x20, 0xC1,   // 0 ns, -10 dB
      0x00, 0x94, 0x35, 0x77, 0, 0, 0, 0, 0x00, 0x00, 0x20, 0xC2}},  // 2 s, -40 dB
    {"LoopPointOnly",
     kLooped,
     {{kS1, 500 * kMilli, -3.0f}},
     {1, 1, 0, 0, 0, 0,                                              // section 0: empty
      1, 0, 0, 0, 0x00, 0x65, 0xCD, 0x1D, 0, 0, 0, 0, 0x00, 0x00, 0x40, 0xC0}},  // section 1: 0.5 s, -3 dB
    {"PointAfterLoopsOnly",
     kLooped,
     {{kS2, 0, 1.0f}},
     {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
};

TEST(GainEnvelopeTest, FlattensToTheFixtureAndReadsBackTheSame) {
  for (const FlatCase& c : kFlatCases) {
    const FreeReelsGainEnvelopeRef e = Envelope(c.type, c.points);
    // Comparing with fixed bytes catches a change of format made to writing and reading alike,
    // which the round trip below would let through.
    EXPECT_EQ(Flattened(*e()), c.bytes) << c.name;

    FreeReelsGainEnvelope back;
    ASSERT_EQ(back.Unflatten(c.bytes.data(), zorbel::uint32(c.bytes.size())), zorbel::kOK) << c.name;
    EXPECT_EQ(back.GetType(), c.type) << c.name;
    // Goes over every section, because those left out of the bytes must read back as empty.
    for (zorbel::uint32 s = 0; s < FreeReelsGainEnvelope::NUM_SECTIONS; s++)
      EXPECT_EQ(PointsOf(back, s), PointsOf(*e(), s)) << c.name << " section " << s;
    EXPECT_EQ(back.CalculateChecksum(), e()->CalculateChecksum()) << c.name;
  }
}

// The expected status tells two kinds of refusal apart: kBadData for a missing or unknown type or
// form, kBadArgument when the bytes end before what the form or a count calls for.
struct BadBytesCase {
  const char* name;
  Bytes bytes;
  zorbel::status_t expected;
};

TEST(GainEnvelopeTest, RefusesBytesThatDoNotReadAsAnEnvelope) {
  // In PointsPastTheEnd the count asks for 2 points, or 24 bytes, but only 12 of the 18 bytes are
  // left after the type, form and count.
  const BadBytesCase cases[] = {
      {"OneByte", {1}, zorbel::kBadData},
      {"TypeTwo", {2, 0, 0, 0, 0, 0}, zorbel::kBadData},
      {"UnknownForm", {1, 7, 0, 0, 0, 0}, zorbel::kBadData},
      {"ShortConstant", {1, 0, 0, 0, 0}, zorbel::kBadArgument},
      {"ShortCount", {0, 1, 1, 0}, zorbel::kBadArgument},
      {"PointsPastTheEnd", {0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, zorbel::kBadArgument},
      // A count that claims four billion points is refused before anything is put.
      {"HugeCount", {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, zorbel::kBadArgument},
  };
  for (const BadBytesCase& c : cases) {
    FreeReelsGainEnvelope e;
    EXPECT_EQ(e.Unflatten(c.bytes.data(), zorbel::uint32(c.bytes.size())), c.expected) << c.name;
  }
}

TEST(GainEnvelopeTest, ReadsUpToTheBytesGivenAndIgnoresWhatFollowsTheThirdSection) {
  FreeReelsGainEnvelope e;
  // Eighteen bytes that stop right after section 0: type, form, a count of 1, time 0 and -1 dB
  // (0xBF800000). Ending between sections is no error, and the missing ones are empty.
  const Bytes sectionZeroOnly = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0xBF};
  ASSERT_EQ(e.Unflatten(sectionZeroOnly.data(), zorbel::uint32(sectionZeroOnly.size())), zorbel::kOK);
  EXPECT_EQ(PointsOf(e, kS0), (std::vector<std::pair<int64, float>>{{0, -1.0f}}));
  EXPECT_TRUE(e.GetSection(kS1).IsEmpty());
  EXPECT_TRUE(e.GetSection(kS2).IsEmpty());

  // Type, form and three zero counts make 14 bytes; the two after them belong to no section.
  const Bytes trailing = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
  // Reads into the envelope that still holds the -1 dB point, so this also shows that Unflatten
  // replaces the old points.
  ASSERT_EQ(e.Unflatten(trailing.data(), zorbel::uint32(trailing.size())), zorbel::kOK);
  for (zorbel::uint32 s = 0; s < FreeReelsGainEnvelope::NUM_SECTIONS; s++) EXPECT_TRUE(e.GetSection(s).IsEmpty());
}

TEST(GainEnvelopeTest, PointsComeInTimeOrderWhateverOrderTheyArrive) {
  // Section 0 as written by a careless peer: 2 s, 0 s, 1 s, and 1 s again.
  Bytes bytes = {0, 1, 4, 0, 0, 0};
  // Two points share the time 1 s. A section holds one level per time and the later arrival wins,
  // so four points go in and three come out, with -4 dB at 1 s.
  const std::vector<Point> arriving = {{kS0, 2 * kSecond, -1.0f}, {kS0, 0, -2.0f}, {kS0, kSecond, -3.0f},
                                       {kS0, kSecond, -4.0f}};
  for (const Point& p : arriving) {
    zorbel::uint8 point[12];
    zorbel::uint64 t = zorbel::uint64(p.time);
    // Shifting puts the low byte first whatever the byte order of the host: 1 s is 0x3B9ACA00 and
    // starts 00 CA 9A 3B.
    for (int i = 0; i < 8; i++) point[i] = zorbel::uint8(t >> (8 * i));
    zorbel::uint32 l;
    // memcpy takes over the bits of the float; a cast would convert its value instead.
    std::memcpy(&l, &p.level, 4);
    for (int i = 0; i < 4; i++) point[8 + i] = zorbel::uint8(l >> (8 * i));
    bytes.insert(bytes.end(), point, point + 12);
  }
  FreeReelsGainEnvelope e;
  ASSERT_EQ(e.Unflatten(bytes.data(), zorbel::uint32(bytes.size())), zorbel::kOK);
  EXPECT_EQ(PointsOf(e, kS0),
            (std::vector<std::pair<int64, float>>{{0, -2.0f}, {kSecond, -4.0f}, {2 * kSecond, -1.0f}}));
}

TEST(GainEnvelopeTest, ConstantLevelAndInitialLevel) {
  struct Case {
    const char* name;
    zorbel::uint8 type;
    std::vector<Point> points;
    // Matters for a play time envelope with points outside section 0: the last two cases hold the
    // same points, constant at -3 dB with true and not constant with false.
    bool skipUnused;
    bool constant;
    float level;    // of a constant
    float initial;  // GetInitialLevel
  };
  // An envelope is constant with no points, at 0 dB, or with a single one exactly at time 0; a
  // lone point one second earlier or later does not count. The initial level is the one stored at
  // time 0 in section 0, or 0 dB if there is none.
  const Case cases[] = {
      {"NoPoints", kLooped, {}, true, true, 0.0f, 0.0f},
      {"OnePointAtZero", kLooped, {{kS0, 0, -12.0f}}, true, true, -12.0f, -12.0f},
      {"OnePointLater", kLooped, {{kS0, kSecond, -12.0f}}, true, false, 0.0f, 0.0f},
      {"OnePointEarlier", kLooped, {{kS0, -kSecond, -12.0f}}, true, false, 0.0f, 0.0f},
      {"TwoPoints", kLooped, {{kS0, 0, -12.0f}, {kS0, kSecond, -6.0f}}, true, false, 0.0f, -12.0f},
      {"LoopedWithALoopPoint", kLooped, {{kS0, 0, -12.0f}, {kS1, 0, -6.0f}}, true, false, 0.0f, -12.0f},
      {"PlayTimeSkipsUnusedSections", kPlayTime, {{kS0, 0, -3.0f}, {kS2, 0, -6.0f}}, true, true, -3.0f, -3.0f},
      {"PlayTimeExaminedWhole", kPlayTime, {{kS0, 0, -3.0f}, {kS2, 0, -6.0f}}, false, false, 0.0f, -3.0f},
  };
  for (const Case& c : cases) {
    const FreeReelsGainEnvelopeRef e = Envelope(c.type, c.points);
    // A value no case uses, so that a level written despite a false result would show.
    float level = 99.0f;
    EXPECT_EQ(e()->GetConstantLevel(c.skipUnused, &level), c.constant) << c.name;
    EXPECT_EQ(level, c.constant ? c.level : 99.0f) << c.name << ": only a constant sets the level";
    EXPECT_EQ(e()->GetInitialLevel(), c.initial) << c.name;
  }
}

TEST(GainEnvelopeTest, ChecksumCountsNegativeZeroAsZero) {
  const FreeReelsGainEnvelopeRef a = Envelope(kPlayTime, {{kS0, kSecond, 0.0f}});
  // -0.0f equals 0.0f but has its sign bit set, so a checksum over the raw bits would tell two
  // equal envelopes apart.
  const FreeReelsGainEnvelopeRef b = Envelope(kPlayTime, {{kS0, kSecond, -0.0f}});
  const FreeReelsGainEnvelopeRef c = Envelope(kPlayTime, {{kS0, kSecond, -1.0f}});
  // Same point as in a, only the type differs: the type is part of the checksum.
  const FreeReelsGainEnvelopeRef d = Envelope(kLooped, {{kS0, kSecond, 0.0f}});
  EXPECT_EQ(a()->CalculateChecksum(), b()->CalculateChecksum());
  EXPECT_NE(a()->CalculateChecksum(), c()->CalculateChecksum());
  EXPECT_NE(a()->CalculateChecksum(), d()->CalculateChecksum());
}

TEST(GainEnvelopeTest, TextForms) {
  struct Case {
    zorbel::uint8 type;
    std::vector<Point> points;
    const char* text;
  };
  // Round brackets mark play time and square ones looped envelopes; L+ and O+ mark times in
  // sections 1 and 2. A level of -90 dB prints as -inf, but -89.96 dB as -90.0dB, so the limit is
  // tested before rounding. The digits after the point are no decimal fraction: 500 ms prints as
  // 48000.
  const Case cases[] = {
      {kLooped, {}, "+0.0dB"},
      {kLooped, {{kS0, 0, -6.0f}}, "-6.0dB"},
      {kPlayTime, {{kS0, 0, -6.0f}}, "(-6.0dB)"},
      {kLooped, {{kS0, 0, -90.0f}}, "-inf"},
      {kPlayTime, {{kS0, 0, -89.96f}}, "(-90.0dB)"},
      {kLooped,
       {{kS0, 0, -6.0f}, {kS1, 500 * kMilli, 2.5f}, {kS2, kSecond, -120.0f}},
       "[-6.0dB@00:00:00.00000, +2.5dB@L+00:00:00.48000, -inf@O+00:00:01.00000]"},
      {kPlayTime, {{kS0, kSecond, -3.0f}, {kS0, 2 * kSecond, -4.0f}}, "(-3.0dB@00:00:01.00000, -4.0dB@00:00:02.00000)"},
  };
  for (const Case& c : cases) {
    const FreeReelsGainEnvelopeRef e = Envelope(c.type, c.points);
    EXPECT_STREQ(e()->ToString(2).GetChars(), c.text);
  }
}

TEST(GainEnvelopeTest, CopiesAnotherEnvelopeOrBytes) {
  // Section 1 is left empty on purpose, so the point put there in the copy must vanish, while the
  // one in section 2 must be kept although the type is play time.
  const FreeReelsGainEnvelopeRef source = Envelope(kPlayTime, {{kS0, kSecond, -3.0f}, {kS2, 0, -9.0f}});
  FreeReelsGainEnvelope copy;
  (void)copy.PutPoint(kS1, 0, 1.0f);  // replaced, not kept
  ASSERT_EQ(copy.CopyFrom(*source()), zorbel::kOK);
  EXPECT_EQ(copy.GetType(), kPlayTime);
  for (zorbel::uint32 s = 0; s < FreeReelsGainEnvelope::NUM_SECTIONS; s++)
    EXPECT_EQ(PointsOf(copy, s), PointsOf(*source(), s));

  const Bytes bytes = Flattened(*source());
  const zorbel::ByteBufferRef buffer = zorbel::GetByteBufferFromPool(zorbel::uint32(bytes.size()), bytes.data());
  FreeReelsGainEnvelope fromBytes;
  // The same CopyFrom also takes a byte buffer holding the flat form, and must arrive at an
  // envelope equal to the source.
  ASSERT_EQ(fromBytes.CopyFrom(*buffer()), zorbel::kOK);
  EXPECT_EQ(fromBytes.CalculateChecksum(), source()->CalculateChecksum());
}

}  // namespace
