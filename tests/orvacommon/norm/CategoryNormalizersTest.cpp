// The gain, scale, rate and position normalizers, and the normalizer library's free functions:
// the range clamp, sample counts to nanoseconds and the port key text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "NormTestSupport.h"
#include "norm/AnalogScaleNormalizer.h"
#include "norm/CoreNormalizers.h"
#include "norm/PreampGainNormalizer.h"
#include "norm/SpacePositionDetailNormalizer.h"
#include "norm/UDPOutputRateNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int64;
using zorbel::uint32;

// Checks conversions against exact expected values and reaches the normalizers through their
// conversion, stepping, clone and archive calls. Normalize turns a raw value into a position from
// 0 to 1 and Denormalize goes back, both with a flag for absolute or relative values. The free
// functions run through tables of cases, where SCOPED_TRACE puts the failing row into the message.
// Each test builds its own objects, so no state passes from one to the next.
TEST(CategoryNormalizersTest, TypeCodesAndLinearBehaviour) {
  const PreampGainNormalizer preamp(F(10.0f), F(65.0f));
  const UDPOutputRateNormalizer rate(I32(0), I32(134217728));
  const SpacePositionDetailNormalizer position(F(-1000.0f), F(1000.0f));
  const AnalogScaleNormalizer scale(F(16.0f), F(26.0f));
  EXPECT_EQ(preamp.TypeCode(), 0x6E6F7286u);
  EXPECT_EQ(scale.TypeCode(), 0x6E6F7287u);
  EXPECT_EQ(rate.TypeCode(), 0x6E6F729Cu);
  EXPECT_EQ(position.TypeCode(), 0x6E6F72A2u);
  EXPECT_EQ(rate.Denormalize(F(0.5f), kAbsolute), I32(67108864));
  EXPECT_EQ(position.Normalize(F(500.0f), kAbsolute), F(0.75f));

  // Each reads only archives of its own code.
  zorbel::Message archive;
  ASSERT_EQ(preamp.SaveToArchive(archive), zorbel::kOK);
  // Starts with the range 0 to 1, so the equal checksum below shows that the settings came from
  // the archive.
  PreampGainNormalizer samePreamp(F(0.0f), F(1.0f));
  EXPECT_EQ(samePreamp.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(samePreamp.CalculateChecksum(), preamp.CalculateChecksum());
  SpacePositionDetailNormalizer other(F(0.0f), F(1.0f));
  EXPECT_EQ(other.SetFromArchive(archive), zorbel::kTypeMismatch);
}

TEST(CategoryNormalizersTest, PreampGainCloneKeepsItsSetUp) {
  PreampGainNormalizer source(F(10.0f), F(65.0f));
  source.SetIncrement(F(1.0f));
  source.SetQuantum(F(1.0f));
  source.SetDecimalPlaces(0);
  std::unique_ptr<PreampGainNormalizer> copy(source.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TypeCode(), source.TypeCode());
  EXPECT_EQ(copy->GetIncrement(), F(1.0f));
  EXPECT_EQ(copy->GetQuantum(), F(1.0f));
  EXPECT_EQ(copy->GetDecimalPlaces(), 0u);
  EXPECT_EQ(copy->CalculateChecksum(), source.CalculateChecksum());
  // 23.4 and 23.5 lie on either side of a rounding point for a quantum of 1, so a clone that lost
  // its quantum would be likely to differ here.
  for (float raw : {10.0f, 23.4f, 23.5f, 64.9f})
    EXPECT_EQ(copy->Normalize(F(raw), kAbsolute), source.Normalize(F(raw), kAbsolute));
  // Position 0.31 is 10 + 0.31 * 55 = 27.05 before rounding, so the whole-number check below
  // depends on the decimal places being applied.
  for (float p : {0.0f, 0.31f, 0.5f, 1.0f}) {
    EXPECT_EQ(copy->Denormalize(F(p), kAbsolute), source.Denormalize(F(p), kAbsolute));
    const float db = source.Denormalize(F(p), kAbsolute).GetFloat();
    EXPECT_EQ(db, std::round(db));  // 0 decimals
  }
  // A full increment from 64.5 would reach 65.5, so the step has to end at the maximum of 65.
  EXPECT_EQ(source.StepValue(F(64.5f), true), F(65.0f));
}

TEST(CategoryNormalizersTest, AnalogScaleIsASwitchBetweenTwoScales) {
  const AnalogScaleNormalizer scale(F(16.0f), F(26.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    bool normalize;
    CPV in;
    CPV out;
  };
  // The switch point for raw values is 20.0, not 21, the middle of 16 and 26. Values that are not
  // floats and NaN fall to the lower scale. The loop passes kRelative, yet the results are still
  // the two plain scales.
  const Case cases[] = {
      {"19.99", true, F(19.99f), F(0.0f)},
      {"20.0 is inclusive", true, F(20.0f), F(1.0f)},
      {"26.0", true, F(26.0f), F(1.0f)},
      {"int32 20 is no float", true, I32(20), F(0.0f)},
      {"NaN raw", true, F(nan), F(0.0f)},
      {"position 0.4999", false, F(0.4999f), F(16.0f)},
      {"0.5 is inclusive", false, F(0.5f), F(26.0f)},
      {"int32 1 is no float", false, I32(1), F(16.0f)},
      {"NaN position", false, F(nan), F(16.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.normalize ? scale.Normalize(c.in, kRelative) : scale.Denormalize(c.in, kRelative), c.out);
  }
  // The step direction alone picks the result: a value out of range or a string gives the same
  // answer as a valid scale.
  for (const CPV& v : {F(16.0f), F(26.0f), F(-3.0f), S("x")}) {
    EXPECT_EQ(scale.StepValue(v, true), F(26.0f));
    EXPECT_EQ(scale.StepValue(v, false), F(16.0f));
  }
  EXPECT_EQ(scale.GetRangeValue(-1), F(16.0f));
}

TEST(CategoryNormalizersTest, ClampValueToRange) {
  struct Case {
    const char* name;
    CPV value;
    uint32 flags;
    CPV out;
  };
  const CPV lo = I32(0), hi = I32(1000);
  // A relative value is a difference, so with bounds 0 and 1000 it may run from -1000 to 1000: -5
  // stays, while -1200 becomes -1000.
  const Case cases[] = {
      {"inside", I32(500), kAbsolute, I32(500)},
      {"below", I32(-5), kAbsolute, I32(0)},
      {"above", I32(2500), kAbsolute, I32(1000)},
      {"relative inside", I32(-5), kRelative, I32(-5)},
      {"relative below", I32(-1200), kRelative, I32(-1000)},
      {"relative above", I32(1200), kRelative, I32(1000)},
      // Values of another type compare by type number: a float sorts below every int32.
      {"float against int32 bounds", F(500.0f), kAbsolute, I32(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClampValueToRange(c.value, lo, hi, c.flags), c.out);
  }
  EXPECT_EQ(ClampValueToRange(F(-95.0f), F(-90.0f), F(50.0f), kAbsolute), F(-90.0f));
}

TEST(CategoryNormalizersTest, SamplesToNanoseconds) {
  struct Case {
    int64 samples;
    int64 nanos;
  };
  // 48000 samples make half a second, so one sample is 1/96000 s. Rounding is to the nearest
  // nanosecond for both signs and stays exact for large counts: one sample more than an hour adds
  // 10417. One count above the largest that fits would add about 10417 to a value only 4974 below
  // INT64_MAX.
  const Case cases[] = {
      {48000, 500000000},
      {192000, 2000000000},
      {1, 10417},  // 10416.67 rounded
      {345600000, 3600000000000},
      {345600001, 3600000010417},
      {0, 0},
      {-48000, -500000000},
      {-1, -10417},
      {INT64_MAX, INT64_MAX},
      // Beyond about 292 years of samples the nanoseconds no longer fit: they saturate.
      {INT64_MAX - 1, INT64_MAX},
      {INT64_MIN + 1, INT64_MIN},
      {INT64_MIN, INT64_MIN},
      {885443715538058, 9223372036854770833},  // the largest count that fits
      {885443715538059, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(SamplesToNanoseconds(c.samples), c.nanos);
  }
}

TEST(CategoryNormalizersTest, PortKeyToString) {
  struct Case {
    uint32 key;
    const char* text;
  };
  // A low byte of zero shows the top two bytes, so 0x0A140000 gives 10/20/0. With any other low
  // byte in these cases the first two parts read 255, so 0x0A140005 gives 255/255/5 and its upper
  // bytes do not appear.
  const Case cases[] = {
      {0x00000000, "0/0/0"},     {0x0A140000, "10/20/0"},     {0x0A14FF00, "10/20/0"},  // byte 1 is never shown
      {0x0A140005, "255/255/5"}, {0x010203FF, "255/255/255"}, {0xFFFFFF00, "255/255/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(PortKeyToString(c.key), c.text);
  }
}
