// The float normalizers: linear conversions, quantum, decimals, stepping, range values, archive
// and checksum; the exponential and logarithmic curves.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "NormTestSupport.h"
#include "controlpoints/sets/ListValueSet.h"
#include "norm/ExponentialFloatControlPointValueNormalizer.h"
#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/LogarithmicFloatControlPointValueNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::uint32;

namespace {

// One row of a conversion table: `in` goes into the normalizer, `out` is the expected result and
// `name` labels a failure. An `out` of CPV() means that the conversion must give an unset value.
struct Conversion {
  const char* name;
  CPV in;
  CPV out;
};

// Runs the whole table even after a mismatch, since EXPECT_EQ does not stop the test. The
// comparison has no tolerance, so rows need results that are exact in float; curves with inexact
// results go through NormalizedFloat and EXPECT_NEAR instead.
void ExpectNormalizes(const FloatControlPointValueNormalizer& n, std::initializer_list<Conversion> cases) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Normalize(c.in, kAbsolute), c.out) << n.Normalize(c.in, kAbsolute).ToString().GetChars();
  }
}

// The reverse of ExpectNormalizes: `in` is a position and `out` a raw value, again compared
// without tolerance.
void ExpectDenormalizes(const FloatControlPointValueNormalizer& n, std::initializer_list<Conversion> cases) {
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Denormalize(c.in, kAbsolute), c.out) << n.Denormalize(c.in, kAbsolute).ToString().GetChars();
  }
}

// Unwraps the result for the tolerance macros. The fallback -99.0f lies outside the results these
// tests expect, so a result that is not a float shows up as a plain mismatch.
float NormalizedFloat(const FloatControlPointValueNormalizer& n, float raw) {
  return n.Normalize(F(raw), kAbsolute).GetFloat(-99.0f);
}

float DenormalizedFloat(const FloatControlPointValueNormalizer& n, float position) {
  return n.Denormalize(F(position), kAbsolute).GetFloat(-99.0f);
}

}  // namespace

TEST(FloatNormalizerTest, LinearIntegerRangeConvertsBothWays) {
  const LinearFloatControlPointValueNormalizer n(I32(0), I32(10));
  // The raw value may have another numeric type than the range: 2.5f in 0 to 10 gives 0.25.
  // Numbers outside the range clamp to 0 or 1, while a string is not parsed and gives an unset
  // value, even when it holds digits.
  ExpectNormalizes(n, {{"middle", I32(5), F(0.5f)},
                       {"below", I32(-3), F(0.0f)},
                       {"above", I32(12), F(1.0f)},
                       {"float raw", F(2.5f), F(0.25f)},
                       {"int64 raw", I64(10), F(1.0f)},
                       {"string raw", S("5"), CPV()},
                       {"unset raw", CPV(), CPV()}});
  // Position 0.25 lands on 2.5, which an integer range must turn into 3. Positions have to be
  // floats: int32 1 gives an unset value, not the maximum.
  ExpectDenormalizes(n, {{"middle", F(0.5f), I32(5)},
                         {"2.5 rounds away from zero", F(0.25f), I32(3)},
                         {"below 0", F(-2.0f), I32(0)},
                         {"above 1", F(7.0f), I32(10)},
                         {"NaN is the minimum", F(std::numeric_limits<float>::quiet_NaN()), I32(0)},
                         {"int32 position", I32(1), CPV()}});
}

TEST(FloatNormalizerTest, ResultTakesTheMinimumsType) {
  const LinearFloatControlPointValueNormalizer onOff(CPV(false), CPV(true));
  ExpectNormalizes(onOff, {{"true", CPV(true), F(1.0f)}, {"false", CPV(false), F(0.0f)}});
  // A bool range turns true just above the middle. Exactly 0.5 stays false, unlike an integer
  // range, where a half rounds away from zero.
  ExpectDenormalizes(onOff, {{"0.6", F(0.6f), CPV(true)}, {"0.5", F(0.5f), CPV(false)}});

  const LinearFloatControlPointValueNormalizer trim(I64(-500000000), I64(500000000));
  // The sum is -500000000 + 0.25 * 1000000000 = -250000000, returned as int64 because the minimum
  // is one.
  ExpectDenormalizes(trim, {{"-0.25 s", F(0.25f), I64(-250000000)}, {"top", F(1.0f), I64(500000000)}});
  // Here -10 + 0.75 * 10 = -2.5 becomes -3. Adding 0.5 and truncating would give -2, so negative
  // values pin the rounding direction.
  ExpectDenormalizes(LinearFloatControlPointValueNormalizer(I32(-10), I32(0)), {{"-2.5", F(0.75f), I32(-3)}});

  // 682656250 is 682656256.0f as a float: the ends stay within the range.
  const LinearFloatControlPointValueNormalizer qrev(I64(0), I64(682656250));
  ExpectDenormalizes(qrev, {{"top", F(1.0f), I64(682656250)}});
  // Position 0 stands for the minimum argument even when that is the larger number. Clamping to
  // the range therefore has to sort the two ends first, or a reversed range would collapse to one
  // value.
  const LinearFloatControlPointValueNormalizer reversed(I64(682656250), I64(-682656250));
  ExpectDenormalizes(reversed, {{"0", F(0.0f), I64(682656250)}, {"1", F(1.0f), I64(-682656250)}});

  // The top of a full int32 range is 2147483648.0f as a float: it must saturate, not wrap.
  const LinearFloatControlPointValueNormalizer wide(I32(0), I32(INT32_MAX));
  ExpectDenormalizes(wide, {{"top", F(1.0f), I32(INT32_MAX)}});
}

TEST(FloatNormalizerTest, EmptyRangesAndPositionRanges) {
  // The span is zero, so a fraction cannot be had by division. The raw value is compared instead:
  // 3 is below 4 and gives the low end 0.2, while 4 and 9 give the high end 0.8.
  const LinearFloatControlPointValueNormalizer flat(I32(4), I32(4), 0.2f, 0.8f);
  ExpectNormalizes(flat, {{"below", I32(3), F(0.2f)}, {"at", I32(4), F(0.8f)}, {"above", I32(9), F(0.8f)}});

  // Raw 5 is half of the range, so its position is -1 + 0.5 * 2 = 0. The way back reads 0.5 as
  // (0.5 + 1) / 2 = 0.75, hence 7.5. Since position 0 is cut to the minimum first, raw 5 does not
  // survive a round trip in this position range.
  const LinearFloatControlPointValueNormalizer ranged(F(0.0f), F(10.0f), -1.0f, 1.0f);
  ExpectNormalizes(ranged, {{"middle", F(5.0f), F(0.0f)}, {"bottom", F(0.0f), F(-1.0f)}});
  // Positions at or below 0 and at or above 1 are the ends, whatever the position range.
  ExpectDenormalizes(ranged, {{"0", F(0.0f), F(0.0f)}, {"0.5", F(0.5f), F(7.5f)}, {"1", F(1.0f), F(10.0f)}});
}

TEST(FloatNormalizerTest, QuantumRoundsRawValuesFirst) {
  LinearFloatControlPointValueNormalizer pan(F(-1.0f), F(1.0f));
  // Raw 0.3 is 0.6 quanta, which rounds to one quantum, 0.5; its position is (0.5 + 1) / 2 = 0.75.
  // With a quantum set, a string passes through unchanged, whereas without one it gives an unset
  // value.
  pan.SetQuantum(F(0.5f));
  ExpectNormalizes(pan, {{"0.3 becomes 0.5", F(0.3f), F(0.75f)},
                         {"-0.3 becomes -0.5", F(-0.3f), F(0.25f)},
                         {"a string comes back as it is", S("x"), S("x")}});

  // A zero integer quantum must not fault.
  LinearFloatControlPointValueNormalizer steps(I32(0), I32(10));
  // Dividing an integer by zero is undefined, so the quantum step has to be skipped here. The
  // check asks just for a float result, which shows that the conversion ran to its end.
  steps.SetQuantum(I32(0));
  EXPECT_EQ(steps.Normalize(I32(7), kAbsolute).GetType(), uint32(CPV_TYPE_FLOAT));
}

TEST(FloatNormalizerTest, DecimalPlacesRoundDenormalizedValues) {
  LinearFloatControlPointValueNormalizer n(F(0.0f), F(10.0f));
  // One decimal place turns 1.23 into 1.2, and 1.25, which is exact in float, into 1.3. Halves
  // thus round away from zero here as well.
  n.SetDecimalPlaces(1);
  EXPECT_FLOAT_EQ(DenormalizedFloat(n, 0.123f), 1.2f);
  EXPECT_FLOAT_EQ(DenormalizedFloat(n, 0.125f), 1.3f);
  n.SetDecimalPlaces(40);  // more than the limit means none
  EXPECT_EQ(n.GetDecimalPlaces(), FloatControlPointValueNormalizer::kNoRounding);
  EXPECT_FLOAT_EQ(DenormalizedFloat(n, 0.123f), 1.23f);
}

TEST(FloatNormalizerTest, StepValueAndRangeValues) {
  const LinearFloatControlPointValueNormalizer ints(I32(0), I32(10));
  // With no increment set, an integer range steps by 1. A step beyond an end stays on that end: 10
  // goes no higher and 0 no lower.
  EXPECT_EQ(ints.StepValue(I32(9), true), I32(10));
  EXPECT_EQ(ints.StepValue(I32(10), true), I32(10));
  EXPECT_EQ(ints.StepValue(I32(0), false), I32(0));
  // The argument selects a point of the range: 0 the middle, -1 the minimum and 1 the maximum.
  EXPECT_EQ(ints.GetRangeValue(0), I32(5));
  EXPECT_EQ(ints.GetRangeValue(-1), I32(0));
  EXPECT_EQ(ints.GetRangeValue(1), I32(10));
  // The increment takes its sign from the direction of the range, so 5 down to 1 steps by -1. A
  // range without extent has a zero increment, still in the type of its ends.
  EXPECT_EQ(LinearFloatControlPointValueNormalizer(I32(5), I32(1)).GetEffectiveIncrement(), I32(-1));
  EXPECT_EQ(LinearFloatControlPointValueNormalizer(I64(5), I64(5)).GetEffectiveIncrement(), I64(0));

  // A float range of 0 to 10 without an increment moves by 0.1, not by the whole 1 of an integer
  // range.
  LinearFloatControlPointValueNormalizer floats(F(0.0f), F(10.0f));
  EXPECT_FLOAT_EQ(floats.StepValue(F(5.0f), true).GetFloat(), 5.1f);
  // The increment of 2 would carry 9 to 11 and 1 to -1, so both steps clamp to the range. The
  // selector 7 is none of -1, 0 and 1 and returns the default.
  floats.SetIncrement(F(2.0f));
  floats.SetDefault(F(3.0f));
  EXPECT_EQ(floats.StepValue(F(9.0f), true), F(10.0f));
  EXPECT_EQ(floats.StepValue(F(1.0f), false), F(0.0f));
  EXPECT_EQ(floats.GetRangeValue(7), F(3.0f));
}

TEST(FloatNormalizerTest, ArchiveRoundTripKeepsEverySetting) {
  LinearFloatControlPointValueNormalizer n(F(-90.0f), F(10.0f), 0.1f, 0.9f);
  n.SetKey(28);
  n.SetIncrement(F(1.0f));
  // The default lies outside the range of -90 to 10 on purpose: it must be stored as given, not
  // clamped.
  n.SetDefault(F(500.0f));
  n.SetQuantum(F(0.5f));
  n.SetDecimalPlaces(2);
  zorbel::Message archive;
  ASSERT_EQ(n.SaveToArchive(archive), zorbel::kOK);
  EXPECT_NE(archive.LookupField("fn_v", ListValueSet::kTypeCode), nullptr);
  EXPECT_NE(archive.LookupField("fn_msd"), nullptr);

  // The target starts with other ends and another type, so a match can come only from the archive.
  LinearFloatControlPointValueNormalizer back(I32(0), I32(1));
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), n.CalculateChecksum());
  EXPECT_EQ(back.GetMinimum(), F(-90.0f));
  EXPECT_EQ(back.GetQuantum(), F(0.5f));
  EXPECT_EQ(back.GetDecimalPlaces(), 2u);
  EXPECT_FLOAT_EQ(back.GetLowEnd(), 0.1f);
  EXPECT_EQ(back.Denormalize(F(0.3f), kAbsolute), n.Denormalize(F(0.3f), kAbsolute));

  // The same archive while its value list is still an object in memory reads the same.
  zorbel::Message held(n.TypeCode());
  zorbel::Ref<ListValueSet> list(new ListValueSet);
  // The order carries the meaning: minimum, maximum, increment, default, quantum. The entries have
  // no names, so swapping two of them would restore wrong settings without an error.
  for (const CPV& v : {F(-90.0f), F(10.0f), F(1.0f), F(500.0f), F(0.5f)})
    ASSERT_EQ(list()->GetValueList().AddTail(v), zorbel::kOK);
  ASSERT_EQ(held.AddFlat("fn_v", zorbel::FlatCountableRef(list)), zorbel::kOK);
  // The field holds two values under one name: the low end first, then the high end.
  ASSERT_EQ(held.AddFloat("fn_f", 0.1f), zorbel::kOK);
  ASSERT_EQ(held.AddFloat("fn_f", 0.9f), zorbel::kOK);
  ASSERT_EQ(held.AddInt32("fn_msd", 2), zorbel::kOK);
  ASSERT_EQ(held.AddInt32("_dtk", 28), zorbel::kOK);
  LinearFloatControlPointValueNormalizer fromHeld(I32(0), I32(1));
  ASSERT_EQ(fromHeld.SetFromArchive(held), zorbel::kOK);
  EXPECT_EQ(fromHeld.CalculateChecksum(), n.CalculateChecksum());
}

TEST(FloatNormalizerTest, MissingArchiveFieldsReadAsDefaults) {
  // A normalizer with no key and no decimal places leaves both fields out, so a reader has to
  // treat their absence as the default.
  LinearFloatControlPointValueNormalizer defaults(I32(0), I32(10));
  zorbel::Message archive;
  ASSERT_EQ(defaults.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.LookupField("_dtk"), nullptr);
  EXPECT_EQ(archive.LookupField("fn_msd"), nullptr);

  // The bare message carries a type code and no fields. The target starts with other ends and
  // three decimals to show that a restore resets what is missing instead of keeping old settings.
  zorbel::Message bare(NORMALIZER_TYPE_LINEAR_FLOAT);
  LinearFloatControlPointValueNormalizer n(I32(0), I32(10), 0.3f, 0.4f);
  n.SetDecimalPlaces(3);
  ASSERT_EQ(n.SetFromArchive(bare), zorbel::kOK);
  EXPECT_FLOAT_EQ(n.GetLowEnd(), 0.0f);
  EXPECT_FLOAT_EQ(n.GetHighEnd(), 1.0f);
  EXPECT_EQ(n.GetDecimalPlaces(), FloatControlPointValueNormalizer::kNoRounding);
  EXPECT_EQ(n.GetMinimum(), CPV());
  EXPECT_FLOAT_EQ(n.GetMaximumAsFloat(), 1.0f);  // an unset maximum counts as 1.0

  // The type code is checked as well: settings of another curve are refused, not read as linear
  // ones.
  EXPECT_EQ(n.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_LOGARITHMIC_FLOAT)), zorbel::kTypeMismatch);
}

TEST(FloatNormalizerTest, ChecksumCountsMinusZeroAsZeroAndCloneMatches) {
  const LinearFloatControlPointValueNormalizer plus(F(0.0f), F(1.0f), 0.0f, 1.0f);
  // -0.0f equals 0.0f but has other bits, so a checksum over the raw bits would tell two equal
  // normalizers apart. The later check with 0.5 proves that the position range does count in the
  // sum.
  const LinearFloatControlPointValueNormalizer minus(F(0.0f), F(1.0f), -0.0f, 1.0f);
  EXPECT_EQ(plus.CalculateChecksum(), minus.CalculateChecksum());
  EXPECT_NE(plus.CalculateChecksum(),
            LinearFloatControlPointValueNormalizer(F(0.0f), F(1.0f), 0.0f, 0.5f).CalculateChecksum());

  LinearFloatControlPointValueNormalizer source(F(-1.0f), F(1.0f));
  source.SetKey(4);
  source.SetQuantum(F(2.0f / 201.0f));
  // The caller owns the clone. Its results are compared exactly, since equal settings and equal
  // arithmetic must give the same floats.
  std::unique_ptr<LinearFloatControlPointValueNormalizer> copy(source.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->MatchesKey(4));
  EXPECT_EQ(copy->CalculateChecksum(), source.CalculateChecksum());
  for (float raw : {-1.0f, -0.3f, 0.004f, 0.7f}) EXPECT_EQ(NormalizedFloat(*copy, raw), NormalizedFloat(source, raw));
}

TEST(FloatNormalizerTest, ExponentialCurve) {
  // The base is 20000 / 20 = 1000 and the offset is -ln(20) / ln(1000) = -0.43368. A position is
  // the logarithm of the raw value to that base plus the offset, so 632.456, the square root of 20
  // * 20000, lands on 0.5.
  const ExponentialFloatControlPointValueNormalizer n(F(20.0f), F(20000.0f));
  EXPECT_NEAR(n.GetBase(), 1000.0, 1e-6);
  EXPECT_NEAR(n.GetOffset(), -0.43368, 1e-5);
  EXPECT_NEAR(NormalizedFloat(n, 20.0f), 0.0f, 1e-6);
  EXPECT_NEAR(NormalizedFloat(n, 632.456f), 0.5f, 1e-5);
  // Twice the maximum adds ln(2) / ln(1000) = 0.1003 to the position 1.
  EXPECT_NEAR(NormalizedFloat(n, 40000.0f), 1.1003f, 1e-4);  // not clamped
  // Zero and negative numbers have no logarithm, so they get position 0 directly. An int32 raw
  // value gives an unset result, unlike with the linear normalizer.
  EXPECT_EQ(n.Normalize(F(0.0f), kAbsolute), F(0.0f));
  EXPECT_EQ(n.Normalize(F(-5.0f), kAbsolute), F(0.0f));
  EXPECT_EQ(n.Normalize(I32(100), kAbsolute), CPV());
  EXPECT_NEAR(DenormalizedFloat(n, 0.5f), 632.456f, 1e-2);
  // Positions do clamp on the way back: 2.0 gives the maximum, not 20 * 1000 * 1000.
  EXPECT_EQ(n.Denormalize(F(2.0f), kAbsolute), F(20000.0f));
  EXPECT_EQ(n.Denormalize(F(-1.0f), kAbsolute), F(20.0f));
  EXPECT_EQ(n.Denormalize(I32(0), kAbsolute), CPV());
  EXPECT_EQ(n.GetRangeValue(0), n.Denormalize(F(0.5f), kAbsolute));  // the geometric mean

  // An int32 range still gives floats.
  EXPECT_EQ(ExponentialFloatControlPointValueNormalizer(I32(10), I32(1000)).Denormalize(F(0.5f), kAbsolute).GetType(),
            uint32(CPV_TYPE_FLOAT));
}

TEST(FloatNormalizerTest, ExponentialRestoreDerivesTheCurveAgain) {
  const ExponentialFloatControlPointValueNormalizer n(F(32.0f), F(20000.0f));
  zorbel::Message archive;
  ASSERT_EQ(n.SaveToArchive(archive), zorbel::kOK);
  // The starting range has base 20, while the restored one needs 20000 / 32 = 625. A restore that
  // replaced the ends but kept the old base would fail the checks below.
  ExponentialFloatControlPointValueNormalizer back(F(0.5f), F(10.0f));
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), n.CalculateChecksum());
  EXPECT_EQ(back.GetBase(), n.GetBase());
  EXPECT_EQ(back.Denormalize(F(0.37f), kAbsolute), n.Denormalize(F(0.37f), kAbsolute));
}

TEST(FloatNormalizerTest, LogarithmicLevelCurve) {
  // The numbers fit position = (10^(1.25 f) - 1) / (10^1.25 - 1), where f is the linear fraction
  // and 1.25 the span of 100 over the log scale of 80. Raw 0 has f = 0.9, which gives 12.335 /
  // 16.783 = 0.735.
  LogarithmicFloatControlPointValueNormalizer n(80.0f, F(-90.0f), F(10.0f));
  EXPECT_NEAR(NormalizedFloat(n, 0.0f), 0.73499f, 1e-5);
  EXPECT_FLOAT_EQ(NormalizedFloat(n, 10.0f), 1.0f);
  EXPECT_FLOAT_EQ(NormalizedFloat(n, -90.0f), 0.0f);
  EXPECT_NEAR(DenormalizedFloat(n, 0.5f), -12.18f, 1e-2);
  // Rounding must leave the two ends exact. In the round trip it may move a value by 0.0005, so
  // the tolerance of 2e-3 leaves room for that and for float error.
  n.SetDecimalPlaces(3);
  EXPECT_EQ(n.Denormalize(F(0.0f), kAbsolute), F(-90.0f));
  EXPECT_EQ(n.Denormalize(F(1.0f), kAbsolute), F(10.0f));
  for (float db : {-60.0f, -12.5f, -3.0f, 6.0f}) EXPECT_NEAR(DenormalizedFloat(n, NormalizedFloat(n, db)), db, 2e-3);

  // With no span the curve's divisor would be zero, so both directions return 0 instead of NaN.
  const LogarithmicFloatControlPointValueNormalizer flat(80.0f, F(4.0f), F(4.0f));
  EXPECT_EQ(flat.FractionToPosition(0.5f), 0.0f);
  EXPECT_EQ(flat.PositionToFraction(0.5f), 0.0f);
}

TEST(FloatNormalizerTest, LogarithmicArchiveWritesOnlyAnUnusualLogScale) {
  const LogarithmicFloatControlPointValueNormalizer usual(80.0f, F(-90.0f), F(20.0f));
  zorbel::Message archive;
  ASSERT_EQ(usual.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.LookupField("lf_ls"), nullptr);
  // Starting from 40 shows that a missing field means 80, not whatever scale the target had
  // before.
  LogarithmicFloatControlPointValueNormalizer back(40.0f, F(0.0f), F(1.0f));
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  EXPECT_EQ(back.GetLogScale(), 80.0f);
  EXPECT_EQ(back.CalculateChecksum(), usual.CalculateChecksum());
  EXPECT_EQ(NormalizedFloat(back, -6.0f), NormalizedFloat(usual, -6.0f));

  // The ends equal those of `usual`, so the differing checksums come from the log scale alone.
  const LogarithmicFloatControlPointValueNormalizer unusual(40.0f, F(-90.0f), F(20.0f));
  zorbel::Message other;
  ASSERT_EQ(unusual.SaveToArchive(other), zorbel::kOK);
  EXPECT_NE(other.LookupField("lf_ls"), nullptr);
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(other)), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), unusual.CalculateChecksum());
  EXPECT_NE(unusual.CalculateChecksum(), usual.CalculateChecksum());
}
