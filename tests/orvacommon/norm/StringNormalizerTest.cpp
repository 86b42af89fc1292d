// The string normalizer: the format's value type (and the formats it refuses), printing with
// scale and offsets, parsing with step, offsets, scale and the range clamp, archive and checksum.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "NormTestSupport.h"
#include "norm/StringControlPointValueNormalizer.h"

using namespace orvacommon;
using namespace normtest;
using zorbel::int32;
using zorbel::uint32;

// A format is accepted when it holds exactly one conversion of a known kind; "%%" is literal text
// and does not count, so "100%% of %i" is an int32 format. The length prefix matters: "%li" is
// int32 and "%lli" is int64. A lone percent sign after a valid conversion, as in "%i%", spoils the
// whole format.
TEST(StringNormalizerTest, FormatDecidesTheValueTypeAndUnsafeFormatsHaveNone) {
  struct Case {
    const char* format;
    uint32 type;
  };
  const Case cases[] = {
      // The formats the factories use.
      {"%lli", CPV_TYPE_INT64},
      {"%llins", CPV_TYPE_INT64},
      {"%.2f%%", CPV_TYPE_FLOAT},
      {"%.2fHz", CPV_TYPE_FLOAT},
      {"%.1fm", CPV_TYPE_FLOAT},
      {"%.1fC", CPV_TYPE_FLOAT},
      {"%.03fv", CPV_TYPE_FLOAT},
      {"%+.01fdB", CPV_TYPE_FLOAT},
      {"%.02f", CPV_TYPE_FLOAT},
      {"%ims", CPV_TYPE_INT32},
      {"%s", CPV_TYPE_STRING},
      // Further accepted forms.
      {"%li", CPV_TYPE_INT32},
      {"%lu", CPV_TYPE_INT32},
      {"%x", CPV_TYPE_INT32},
      {"%05d", CPV_TYPE_INT32},
      {"%hhd", CPV_TYPE_INT32},
      {"100%% of %i", CPV_TYPE_INT32},
      {"[%-10s]", CPV_TYPE_STRING},
      // No conversion, or one the type rule does not know.
      {"", CPV_TYPE_UNSET},
      {"100%%", CPV_TYPE_UNSET},
      {"%X", CPV_TYPE_UNSET},
      {"%c", CPV_TYPE_UNSET},
      // Refused: the formatter would read what it is not given.
      {"%d %d", CPV_TYPE_UNSET},
      {"%f%s", CPV_TYPE_UNSET},
      {"%n", CPV_TYPE_UNSET},
      {"%i%n", CPV_TYPE_UNSET},
      {"%*d", CPV_TYPE_UNSET},
      {"%.*f", CPV_TYPE_UNSET},
      {"%1$d", CPV_TYPE_UNSET},
      {"%Lf", CPV_TYPE_UNSET},
      {"%lf", CPV_TYPE_UNSET},  // the type rule reads "l" as int32
      {"%ls", CPV_TYPE_UNSET},
      {"%qd", CPV_TYPE_UNSET},
      {"%5%%d", CPV_TYPE_UNSET},
      {"%i%", CPV_TYPE_UNSET},
      {"%i %m", CPV_TYPE_UNSET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(StringControlPointValueNormalizer::GetFormatValueType(c.format), c.type);
    // A refused format shows the empty text whatever it gets.
    if (c.type == CPV_TYPE_UNSET) {
      // The constructor takes a refused format without failing; the refusal shows only later.
      // Normalize then gives an empty string for a value of any listed type, including unset, and
      // Denormalize gives the unset value even for a readable number.
      const StringControlPointValueNormalizer n(c.format);
      for (const CPV& raw : {CPV(), I32(3), F(1.5f), S("x"), I64(7)}) EXPECT_EQ(Text(n.Normalize(raw, kAbsolute)), "");
      EXPECT_EQ(n.Denormalize(S("12"), kAbsolute), CPV());
    }
  }
}

// Raw values are printed only if their type matches the format's value type, so 42 as int32 under
// "%lli" shows nothing. The result is a string value even then: nothing to show means the empty
// string here, not the unset value.
TEST(StringNormalizerTest, PrintsWithScaleAndOffsets) {
  StringControlPointValueNormalizer hz("%.2fHz");
  StringControlPointValueNormalizer percent("%.2f%%");
  percent.SetScale(F(100.0f));
  StringControlPointValueNormalizer celsius("%.1fC");
  // The absolute offset is added on display: 300 - 273.15 = 26.85, printed as 26.9. It applies to
  // absolute values only, so the same 300 with the relative flag prints as 300.0.
  celsius.SetOffset(StringControlPointValueNormalizer::kAbsoluteOffset, F(-273.15f));
  const StringControlPointValueNormalizer count("%lli");
  const StringControlPointValueNormalizer longInt("%li");
  const StringControlPointValueNormalizer plain("%s");
  const StringControlPointValueNormalizer bracketed("[%s]");
  // The text is long enough to show that output is not cut to a short length, both for a bare "%s"
  // and when the format adds characters around it.
  const std::string longText(200, 'w');

  struct Case {
    const char* name;
    // The table keeps references, so the normalizers have to be declared before it and outlive the
    // loop.
    const StringControlPointValueNormalizer& n;
    CPV raw;
    uint32 flags;
    std::string text;
  };
  const Case cases[] = {
      {"float", hz, F(440.0f), kAbsolute, "440.00Hz"},
      {"scaled", percent, F(0.25f), kAbsolute, "25.00%"},
      {"int32 under an int64 format", count, I32(42), kAbsolute, ""},
      {"int64", count, I64(42), kAbsolute, "42"},
      {"int64 minimum", count, I64(INT64_MIN), kAbsolute, "-9223372036854775808"},
      {"int32 under %li", longInt, I32(-5), kAbsolute, "-5"},
      {"absolute offset", celsius, F(300.0f), kAbsolute, "26.9C"},
      {"relative value without a relative offset", celsius, F(300.0f), kRelative, "300.0C"},
      {"string under %s", plain, S(longText.c_str()), kAbsolute, longText},
      {"long string", bracketed, S(longText.c_str()), kAbsolute, "[" + longText + "]"},
      {"unset value", hz, CPV(), kAbsolute, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CPV shown = c.n.Normalize(c.raw, c.flags);
    EXPECT_EQ(shown.GetType(), uint32(CPV_TYPE_STRING));
    EXPECT_EQ(Text(shown), c.text);
  }
}

// Reading undoes what printing does: the text is trimmed, its number parsed, offset and scale
// removed, and the result clamped if there is a range. Text without a number and values that are
// not strings give 0 in the format's type rather than the unset value, and "nan" is treated as no
// number.
TEST(StringNormalizerTest, ParsesWithStepOffsetsScaleAndClamp) {
  const StringControlPointValueNormalizer hz("%.2fHz");
  StringControlPointValueNormalizer percent("%.2f%%");
  percent.SetScale(F(100.0f));
  // Giving bounds to the constructor switches the clamp on. For relative values the range is the
  // span in both directions, here -1000..1000, so -5 passes although the absolute range starts at
  // 0, and -1500 ends at -1000.
  const StringControlPointValueNormalizer millis("%ims", I32(0), I32(1000));
  StringControlPointValueNormalizer stepped("%.1f");
  // Results snap to the nearest multiple of the step: 1.3 / 0.5 = 2.6 steps, rounded to 3, gives
  // 1.5.
  stepped.SetStep(F(0.5f));
  StringControlPointValueNormalizer zeroStep("%i");
  // An integer division by a step of 0 would stop the program, so this case has to return
  // normally; the value it gives is 0.
  zeroStep.SetStep(I32(0));
  StringControlPointValueNormalizer celsius("%.1fC", F(-273.15f), F(1000.0f));
  // Reading subtracts the offset again, so "26.85" becomes 26.85 + 273.15 = 300. The relative
  // offset is a separate slot; with 0 in it a relative "5" stays 5.
  celsius.SetOffset(StringControlPointValueNormalizer::kAbsoluteOffset, F(-273.15f));
  celsius.SetOffset(StringControlPointValueNormalizer::kRelativeOffset, F(0.0f));
  const StringControlPointValueNormalizer plain("%s");
  const StringControlPointValueNormalizer count("%lli");

  struct Case {
    const char* name;
    const StringControlPointValueNormalizer& n;
    CPV text;
    uint32 flags;
    CPV raw;
  };
  const Case cases[] = {
      {"trimmed float", hz, S(" 440.5Hz "), kAbsolute, F(440.5f)},
      {"scale removed", percent, S("25%"), kAbsolute, F(0.25f)},
      {"clamped above", millis, S("2500ms"), kAbsolute, I32(1000)},
      {"clamped below", millis, S("-5"), kAbsolute, I32(0)},
      {"relative range is plus or minus the span", millis, S("-5"), kRelative, I32(-5)},
      {"relative range end", millis, S("-1500"), kRelative, I32(-1000)},
      {"step", stepped, S("1.3"), kAbsolute, F(1.5f)},
      {"zero integer step does not fault", zeroStep, S("5"), kAbsolute, I32(0)},
      {"absolute offset removed", celsius, S("26.85"), kAbsolute, F(300.0f)},
      {"relative offset", celsius, S("5"), kRelative, F(5.0f)},
      {"no number", hz, S("abc"), kAbsolute, F(0.0f)},
      {"nan is no number", hz, S("nan"), kAbsolute, F(0.0f)},
      {"not a string", hz, F(3.0f), kAbsolute, F(0.0f)},
      {"string", plain, S("  Lobby  "), kAbsolute, S("Lobby")},
      {"int64", count, S("-9000000000"), kAbsolute, CPV(zorbel::int64(-9000000000LL))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CPV got = c.n.Denormalize(c.text, c.flags);
    // Offset and scale arithmetic in float is not exact, so two floats are compared with a
    // tolerance. If the types differ, the exact comparison below reports it, because the type is
    // part of equality.
    if (got.GetType() == CPV_TYPE_FLOAT && c.raw.GetType() == CPV_TYPE_FLOAT)
      EXPECT_NEAR(got.GetFloat(), c.raw.GetFloat(), 1e-4f);
    else
      EXPECT_EQ(got, c.raw) << got.ToString().GetChars();
  }
  // Without bounds there is no range clamp, but numbers too large for int32 still stop at its
  // limits instead of wrapping around.
  const StringControlPointValueNormalizer unclamped("%i");
  EXPECT_EQ(unclamped.Denormalize(S("99999999999"), kAbsolute), I32(INT32_MAX));
  EXPECT_EQ(unclamped.Denormalize(S("-99999999999"), kAbsolute), I32(INT32_MIN));
}

TEST(StringNormalizerTest, ArchiveRoundTripKeepsEverySetting) {
  StringControlPointValueNormalizer n("%.1fC", F(-273.15f), F(1000.0f));
  n.SetKey(96);
  n.SetScale(F(2.0f));
  n.SetStep(F(0.5f));
  n.SetOffset(StringControlPointValueNormalizer::kAbsoluteOffset, F(-273.15f));
  n.SetOffset(StringControlPointValueNormalizer::kRelativeOffset, F(1.0f));
  zorbel::Message archive;
  ASSERT_EQ(n.SaveToArchive(archive), zorbel::kOK);
  EXPECT_EQ(archive.LookupField("s_er"), nullptr);  // range enforcement on is not written

  // The receiver starts as an int32 format without bounds, so everything checked below, including
  // the value type, must have come from the archive.
  StringControlPointValueNormalizer back("%i");
  ASSERT_EQ(back.SetFromArchive(ThroughBytes(archive)), zorbel::kOK);
  EXPECT_EQ(back.CalculateChecksum(), n.CalculateChecksum());
  EXPECT_EQ(back.GetFormat(), "%.1fC");
  EXPECT_EQ(back.GetValueType(), uint32(CPV_TYPE_FLOAT));
  EXPECT_TRUE(back.IsRangeEnforced());
  EXPECT_EQ(back.GetMaximum(), F(1000.0f));
  EXPECT_EQ(back.GetOffset(StringControlPointValueNormalizer::kRelativeOffset), F(1.0f));
  // Beyond comparing fields, original and restored object must convert alike in both directions,
  // which exercises scale, step and both offsets.
  EXPECT_EQ(Text(back.Normalize(F(300.0f), kAbsolute)), Text(n.Normalize(F(300.0f), kAbsolute)));
  EXPECT_EQ(back.Denormalize(S("7"), kRelative), n.Denormalize(S("7"), kRelative));

  // Clone returns a heap object that nothing owns yet, so the unique_ptr has to delete it.
  std::unique_ptr<StringControlPointValueNormalizer> copy(n.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CalculateChecksum(), n.CalculateChecksum());
  // The format text itself enters the checksum: these two differ in one precision digit only and
  // have the same value type.
  EXPECT_NE(StringControlPointValueNormalizer("%.1fC").CalculateChecksum(),
            StringControlPointValueNormalizer("%.2fC").CalculateChecksum());
}

TEST(StringNormalizerTest, ArchiveDefaultsAndRefusedFormatsOnRestore) {
  // Without bounds range enforcement is off. Only that state is written, as "s_er" = false; a
  // missing field means on.
  const StringControlPointValueNormalizer unbounded("%ims");
  zorbel::Message archive;
  ASSERT_EQ(unbounded.SaveToArchive(archive), zorbel::kOK);
  // Starting from true shows that the false comes from the archive.
  bool enforce = true;
  ASSERT_EQ(archive.FindBool("s_er", enforce), zorbel::kOK);
  EXPECT_FALSE(enforce);
  // The receiver begins with another type and with enforcement on, so reading 2500 as int32 proves
  // that both were replaced.
  StringControlPointValueNormalizer back("%s", S("a"), S("b"));
  ASSERT_EQ(back.SetFromArchive(archive), zorbel::kOK);
  EXPECT_FALSE(back.IsRangeEnforced());
  EXPECT_EQ(back.Denormalize(S("2500"), kAbsolute), I32(2500));

  // A bare archive: empty format, range enforcement on, no values.
  ASSERT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_STRING)), zorbel::kOK);
  // A restore resets what the archive lacks: enforcement goes back to on and the earlier "%ims"
  // format is dropped.
  EXPECT_TRUE(back.IsRangeEnforced());
  EXPECT_EQ(back.GetFormat(), "");
  EXPECT_EQ(back.GetValueType(), uint32(CPV_TYPE_UNSET));

  // A stored format that would make the formatter write through its argument is refused too.
  zorbel::Message hostile(NORMALIZER_TYPE_STRING);
  // The restore itself reports kOK for such a format. The refusal appears as the unset value type
  // and as empty text, the same as for a format given to the constructor.
  ASSERT_EQ(hostile.AddString("s_fs", "%s%n"), zorbel::kOK);
  ASSERT_EQ(back.SetFromArchive(hostile), zorbel::kOK);
  EXPECT_EQ(back.GetValueType(), uint32(CPV_TYPE_UNSET));
  EXPECT_EQ(Text(back.Normalize(S("x"), kAbsolute)), "");

  EXPECT_EQ(back.SetFromArchive(zorbel::Message(NORMALIZER_TYPE_MAP)), zorbel::kTypeMismatch);
}
