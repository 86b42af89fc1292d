// The display normalizer getters: which instance each hands out, which are shared for the process
// and which per argument, that repeated calls allocate nothing, and what they do when memory runs
// out; and the time-code text of a nanosecond count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NormTestSupport.h"
#include "norm/CoreDisplayNormalizers.h"
#include "norm/NormalizerTypeCodes.h"
#include "norm/display/AVBPathNameDisplayNormalizer.h"
#include "norm/display/DelayDisplayNormalizer.h"
#include "norm/display/EQTypeDisplayNormalizer.h"
#include "norm/display/IndexDisplayNormalizer.h"
#include "norm/display/NanosecondSMPTEDisplayNormalizer.h"
#include "norm/display/PreampGainDisplayNormalizer.h"
#include "norm/display/UnitSuffixDisplayNormalizer.h"
#include "support/CountingAllocator.h"
#include "support/LogLineCatcher.h"

using namespace orvacommon;
using namespace normtest;
using testsupport::LogLineCatcher;
using zorbel::int32;
using zorbel::uint32;

namespace {

typedef ConstControlPointValueNormalizerRef NormalizerRef;

// In nanoseconds, the expected limit of the delays with units 1: they run from 0, or from minus
// this value when negative delays are allowed, up to this value.
constexpr zorbel::int64 kTwoSeconds = 2000000000;

// Gives null for a normalizer of another class, so asserting on the result also checks the class.
// The pointer is borrowed and does not keep a counted instance alive.
const DelayDisplayNormalizer* AsDelay(const NormalizerRef& n) {
  return dynamic_cast<const DelayDisplayNormalizer*>(n());
}

// Preamp gain and analog scale normalizers are both reached through this common base, which is
// where the tests read the suffix.
const UnitSuffixDisplayNormalizer* AsSuffixed(const NormalizerRef& n) {
  return dynamic_cast<const UnitSuffixDisplayNormalizer*>(n());
}

// Every getter once with each argument the system uses (and the clamped ones).
void CallEveryGetter() {
  (void)GetLeftRightPanDisplayNormalizer();
  (void)GetABPanDisplayNormalizer();
  // Each flag is tried both ways, and the inner loop adds the second flag, giving four
  // combinations each for the MTC and the delay getter. Units stay at 1, so the delay cache gains
  // a fixed number of entries.
  for (bool b : {false, true}) {
    (void)GetEQGainDisplayNormalizer(b);
    (void)GetSampleRateDisplayNormalizer(b);
    (void)GetWaitFadeDisplayNormalizer(b);
    for (bool c : {false, true}) {
      (void)GetMTCDisplayNormalizer(b, c);
      (void)GetDelayDisplayNormalizer(1, b, c);
    }
  }
  // Styles -1 and 4 lie just outside the range and must land on the instances of 0 and 3, without
  // an allocation of their own.
  for (int32 style = -1; style <= 4; style++) (void)GetEQTypeDisplayNormalizer(style);
  for (uint32 format = 0; format <= 9; format++) (void)GetNanosecondSMPTEDisplayNormalizer(format);
  (void)GetANZ5LocationDisplayNormalizer();
  (void)GetAESClockSourceDisplayNormalizer();
  (void)GetUDPOutputRateDisplayNormalizer();
  (void)GetDefaultDelayDisplayNormalizer();
  (void)GetQREVERDelayDisplayNormalizer();
  (void)GetMTCCountDisplayNormalizer();
  (void)GetIndexDisplayNormalizer();
  (void)GetCueListEntryIDChordDisplayNormalizer();
  (void)GetThreeDecimalDisplayNormalizer();
  // Only suffixes with a fixed instance may be listed. Any other text gets a new normalizer on
  // each call, and RepeatedCallsAllocateNothing would then count those allocations.
  for (const char* suffix : {"", "dBu"}) (void)GetPreampGainDisplayNormalizer(suffix);
  for (const char* suffix : {"", "dB"}) (void)GetAnalogScaleDisplayNormalizer(suffix);
  (void)GetTwoPartAVBPathNameDisplayNormalizer(0xFFFFFFFF);
  (void)GetThreePartAVBPathNameDisplayNormalizer(0xFFFFFFFF);
}

}  // namespace

// Takes each instance twice and compares address, reference count, type code and key, then checks
// that it differs from the instances of all earlier cases.
TEST(DisplayNormalizerGettersTest, FixedInstancesAreSharedThroughNonCountingReferences) {
  struct Case {
    const char* name;
    // A plain function pointer. Getters without parameters fit directly, and those with parameters
    // are wrapped in lambdas that capture nothing, which convert to this type.
    NormalizerRef (*get)();
    uint32 typeCode;
    // The key is not a unique number for an instance: both MTC forms and the AES clock source
    // expect 40, and many others expect -1. Nor does it have to match the category, as the AES
    // clock source is served as category 74.
    int32 key;
  };
  const Case cases[] = {
      {"left/right pan", GetLeftRightPanDisplayNormalizer, NORMALIZER_TYPE_PAN_DISPLAY, -1},
      {"A/B pan", GetABPanDisplayNormalizer, NORMALIZER_TYPE_PAN_DISPLAY, -1},
      {"wide EQ gain", [] { return GetEQGainDisplayNormalizer(false); }, NORMALIZER_TYPE_EQ_GAIN_DISPLAY, -1},
      {"narrow EQ gain", [] { return GetEQGainDisplayNormalizer(true); }, NORMALIZER_TYPE_EQ_GAIN_DISPLAY_NARROW, -1},
      {"EQ type", [] { return GetEQTypeDisplayNormalizer(1); }, NORMALIZER_TYPE_EQ_TYPE_DISPLAY, -1},
      {"ANZ5 location", GetANZ5LocationDisplayNormalizer, NORMALIZER_TYPE_ANZ5_LOCATION_DISPLAY, -1},
      {"kHz sample rate", [] { return GetSampleRateDisplayNormalizer(false); }, NORMALIZER_TYPE_SAMPLE_RATE_DISPLAY,
       73},
      {"decimal sample rate", [] { return GetSampleRateDisplayNormalizer(true); }, NORMALIZER_TYPE_SAMPLE_RATE_DISPLAY,
       73},
      {"AES clock source", GetAESClockSourceDisplayNormalizer, NORMALIZER_TYPE_AES_CLOCK_SOURCE_DISPLAY, 40},
      {"UDP output rate", GetUDPOutputRateDisplayNormalizer, NORMALIZER_TYPE_UDP_OUTPUT_RATE, -1},
      {"default delay", GetDefaultDelayDisplayNormalizer, NORMALIZER_TYPE_DELAY_DISPLAY, -1},
      {"room-acoustics delay", GetQREVERDelayDisplayNormalizer, NORMALIZER_TYPE_QREVER_DELAY_DISPLAY, -1},
      {"wait/fade", [] { return GetWaitFadeDisplayNormalizer(false); }, NORMALIZER_TYPE_WAIT_FADE_DISPLAY, -1},
      {"short wait/fade", [] { return GetWaitFadeDisplayNormalizer(true); }, NORMALIZER_TYPE_WAIT_FADE_DISPLAY, -1},
      {"MTC", [] { return GetMTCDisplayNormalizer(true, true); }, NORMALIZER_TYPE_MTC_DISPLAY, 40},
      {"MTC format only", [] { return GetMTCDisplayNormalizer(false, true); }, NORMALIZER_TYPE_MTC_DISPLAY, 40},
      {"MTC count", GetMTCCountDisplayNormalizer, NORMALIZER_TYPE_MTC_COUNT_DISPLAY, 69},
      {"index", GetIndexDisplayNormalizer, NORMALIZER_TYPE_INDEX_DISPLAY, -1},
      {"cue chord", GetCueListEntryIDChordDisplayNormalizer, NORMALIZER_TYPE_CUE_LIST_ENTRY_ID_CHORD_DISPLAY, 75},
      {"three decimals", GetThreeDecimalDisplayNormalizer, NORMALIZER_TYPE_STRING, -1},
      {"time code", [] { return GetNanosecondSMPTEDisplayNormalizer(6); }, NORMALIZER_TYPE_NANOSECOND_SMPTE_DISPLAY,
       30},
      {"preamp gain", [] { return GetPreampGainDisplayNormalizer("dBu"); }, NORMALIZER_TYPE_PREAMP_GAIN, -1},
      {"preamp gain without unit", [] { return GetPreampGainDisplayNormalizer(""); }, NORMALIZER_TYPE_PREAMP_GAIN, -1},
      {"analog scale", [] { return GetAnalogScaleDisplayNormalizer("dB"); }, NORMALIZER_TYPE_ANALOG_SCALE, -1},
      {"analog scale without unit", [] { return GetAnalogScaleDisplayNormalizer(nullptr); },
       NORMALIZER_TYPE_ANALOG_SCALE, -1},
  };
  std::vector<const IControlPointValueNormalizer*> seen;
  for (const Case& c : cases) {
    const NormalizerRef first = c.get();
    ASSERT_TRUE(first.IsValid()) << c.name;
    // Read while the first reference is held and compared after a second one is taken. If
    // references counted, the value would have gone up by then.
    const uint32 countBefore = first()->GetRefCount();
    const NormalizerRef second = c.get();
    EXPECT_EQ(first(), second()) << c.name;
    EXPECT_FALSE(first.IsRefCounting()) << c.name;
    EXPECT_EQ(first()->GetRefCount(), countBefore) << c.name << ": references do not count";
    EXPECT_EQ(first()->TypeCode(), c.typeCode) << c.name;
    EXPECT_EQ(first()->GetKey(), c.key) << c.name;
    // Comparing with the earlier ones is enough to cover every pair, because each later case does
    // the same. It catches two getters, or two variants of one getter, that return a common
    // instance by mistake.
    for (const IControlPointValueNormalizer* other : seen) EXPECT_NE(other, first()) << c.name << " is its own";
    seen.push_back(first());
  }
  // A null suffix is accepted and means the same as an empty one, down to sharing the instance.
  EXPECT_EQ(GetAnalogScaleDisplayNormalizer(nullptr)(), GetAnalogScaleDisplayNormalizer("")());
}

// Tells the variants apart by their output, which the identity test cannot do: swapping the two
// pan getters, for example, would leave every address there distinct and the type codes equal.
TEST(DisplayNormalizerGettersTest, SharedInstancesAreSetUpAsTheirGettersSay) {
  const uint32 flags = 0;
  EXPECT_EQ(Text(GetLeftRightPanDisplayNormalizer()()->Normalize(F(-0.25f), flags)), "L25");
  EXPECT_EQ(Text(GetABPanDisplayNormalizer()()->Normalize(F(0.25f), flags)), "B25");
  EXPECT_EQ(Text(GetPreampGainDisplayNormalizer("dBu")()->Normalize(F(45.0f), flags)), "45dBu");
  EXPECT_EQ(Text(GetAnalogScaleDisplayNormalizer("dB")()->Normalize(F(16.0f), flags)), "16dB");
  EXPECT_EQ(Text(GetAnalogScaleDisplayNormalizer("")()->Normalize(F(16.0f), flags)), "16");
  EXPECT_EQ(Text(GetMTCDisplayNormalizer(false, true)()->Normalize(I32(7 << 3), flags)), "30fps");
  // The short form drops the fraction, so 12345 reads "12" where the full form gives "12.34".
  EXPECT_EQ(Text(GetWaitFadeDisplayNormalizer(true)()->Normalize(I32(12345), flags)), "12");
  EXPECT_EQ(Text(GetSampleRateDisplayNormalizer(true)()->Normalize(I32(44100), flags)), "44.10");
  EXPECT_EQ(Text(GetThreeDecimalDisplayNormalizer()()->Normalize(F(1.5f), flags)), "1.500");
  // Typed input is held to the range, so "2000" comes back as the upper limit of 1000.
  EXPECT_EQ(GetThreeDecimalDisplayNormalizer()()->Denormalize(S("2000"), flags), F(1000.0f));

  const IndexDisplayNormalizer* index = dynamic_cast<const IndexDisplayNormalizer*>(GetIndexDisplayNormalizer()());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetPrefix(), "");
  // Indexes count from 0 but are shown from 1, so a largest index of 31 means that "32" is the
  // highest number shown.
  EXPECT_EQ(index->GetLargestIndex(), 31u);

  const DelayDisplayNormalizer* delay = AsDelay(GetDefaultDelayDisplayNormalizer());
  ASSERT_NE(delay, nullptr);
  EXPECT_EQ(delay->GetUnits(), 0u);
  EXPECT_FALSE(delay->ShowsUnits());
  EXPECT_FALSE(delay->AllowsNegative());
  // The limits are in nanoseconds: 0.2 seconds at the lower end and 10 seconds at the upper.
  // Unlike the delays with units 1, this one does not start at 0.
  EXPECT_EQ(delay->GetMinimum(), 200000000);
  EXPECT_EQ(delay->GetMaximum(), 10000000000);

  // The EQ type style is clamped into 0..3.
  EXPECT_EQ(GetEQTypeDisplayNormalizer(-5)(), GetEQTypeDisplayNormalizer(0)());
  EXPECT_EQ(GetEQTypeDisplayNormalizer(9)(), GetEQTypeDisplayNormalizer(3)());
  // Each style within the range must keep its own value. Together with the two clamped calls
  // above, this shows that clamping moves only the values outside.
  for (int32 style = 0; style < 4; style++) {
    const EQTypeDisplayNormalizer* n =
        dynamic_cast<const EQTypeDisplayNormalizer*>(GetEQTypeDisplayNormalizer(style)());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetStyle(), style);
  }

  // One time-code instance per format, each with its format and key 30; a larger format is the
  // last one's.
  for (uint32 format = 0; format < 9; format++) {
    const NanosecondSMPTEDisplayNormalizer* n =
        dynamic_cast<const NanosecondSMPTEDisplayNormalizer*>(GetNanosecondSMPTEDisplayNormalizer(format)());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetFormat(), format);
    EXPECT_EQ(n->GetKey(), 30);
  }
  EXPECT_EQ(GetNanosecondSMPTEDisplayNormalizer(40)(), GetNanosecondSMPTEDisplayNormalizer(8)());
  // Format 6 is written to the archive as "ssm_f", while format 7 leaves the field out. Changing
  // which format is left out would change the content of saved archives.
  zorbel::Message six, seven;
  ASSERT_EQ(GetNanosecondSMPTEDisplayNormalizer(6)()->SaveToArchive(six), zorbel::kOK);
  ASSERT_EQ(GetNanosecondSMPTEDisplayNormalizer(7)()->SaveToArchive(seven), zorbel::kOK);
  // Starts at a value other than 6, so that a lookup that leaves it untouched cannot satisfy the
  // comparison.
  int32 format = 0;
  EXPECT_EQ(six.FindInt32("ssm_f", format), zorbel::kOK);
  EXPECT_EQ(format, 6);
  EXPECT_EQ(seven.LookupField("ssm_f"), nullptr);
}

// The instance depends on both the getter and its argument: the same argument gives the same
// object, while another argument, or the same 5 given to the other path-name getter, gives a
// different one.
TEST(DisplayNormalizerGettersTest, CachedInstancesAreOnePerArgument) {
  const NormalizerRef five = GetTwoPartAVBPathNameDisplayNormalizer(5);
  ASSERT_TRUE(five.IsValid());
  EXPECT_TRUE(five.IsRefCounting());
  EXPECT_EQ(five(), GetTwoPartAVBPathNameDisplayNormalizer(5)());
  EXPECT_NE(five(), GetTwoPartAVBPathNameDisplayNormalizer(6)());
  EXPECT_NE(five(), GetThreePartAVBPathNameDisplayNormalizer(5)());
  const AVBPathNameDisplayNormalizer* two = dynamic_cast<const AVBPathNameDisplayNormalizer*>(five());
  // The reference used here is a temporary, so the pointer relies on the cache holding a reference
  // of its own to keep the instance alive.
  const AVBPathNameDisplayNormalizer* three =
      dynamic_cast<const AVBPathNameDisplayNormalizer*>(GetThreePartAVBPathNameDisplayNormalizer(5)());
  ASSERT_TRUE(two && three);
  EXPECT_EQ(two->GetMaxEntries(), 5u);
  EXPECT_EQ(two->GetMaxParts(), 2u);
  EXPECT_EQ(three->GetMaxParts(), 3u);
  EXPECT_EQ(two->GetKey(), -1);

  // These two differ only in the last argument, which allows negative delays. It must be part of
  // the cache lookup, or the second request would return the first instance with a minimum of 0.
  const NormalizerRef positive = GetDelayDisplayNormalizer(1, true, false);
  const NormalizerRef trim = GetDelayDisplayNormalizer(1, true, true);
  ASSERT_TRUE(AsDelay(positive) && AsDelay(trim));
  EXPECT_TRUE(positive.IsRefCounting());
  EXPECT_NE(positive(), trim());
  EXPECT_EQ(positive(), GetDelayDisplayNormalizer(1, true, false)());
  EXPECT_EQ(AsDelay(positive)->GetMinimum(), 0);
  EXPECT_EQ(AsDelay(trim)->GetMinimum(), -kTwoSeconds);
  EXPECT_EQ(AsDelay(positive)->GetMaximum(), kTwoSeconds);
  EXPECT_EQ(AsDelay(trim)->GetMaximum(), kTwoSeconds);
  EXPECT_TRUE(AsDelay(trim)->AllowsNegative());
  // 1234567 ns is 1.234567 ms, rounded to three decimals and followed by the unit.
  EXPECT_EQ(Text(positive()->Normalize(I64(1234567), kAbsolute)), "1.235mS");
  // Every bit of the units counts: units 65537 are not units 1.
  const NormalizerRef far = GetDelayDisplayNormalizer(65537, true, false);
  ASSERT_TRUE(AsDelay(far));
  // 65537 is 0x10001, whose low 16 bits equal 1. A lookup key that kept only those bits would
  // return the instance for units 1 here.
  EXPECT_NE(far(), positive());
  EXPECT_EQ(AsDelay(far)->GetUnits(), 65537u);
}

// "dbu" differs from the fixed "dBu" in case alone, so the suffix comparison has to be exact.
// Suffixes without a fixed instance are not cached, and two equal requests give two objects.
TEST(DisplayNormalizerGettersTest, OtherSuffixesGetANewInstanceHoldingItsOwnCopy) {
  const NormalizerRef a = GetPreampGainDisplayNormalizer("dbu");
  const NormalizerRef b = GetPreampGainDisplayNormalizer("dbu");
  ASSERT_TRUE(a.IsValid() && b.IsValid());
  // Both references are still held, so the second object cannot have been given the address of a
  // released first one.
  EXPECT_NE(a(), b());
  EXPECT_TRUE(a.IsRefCounting());
  EXPECT_NE(a(), GetPreampGainDisplayNormalizer("dBu")());

  // The suffix is put in a buffer that can be overwritten and freed. "kOhm" takes 5 of the 8 bytes
  // with its terminator.
  char* unit = new char[8];
  strcpy(unit, "kOhm");
  const NormalizerRef preamp = GetPreampGainDisplayNormalizer(unit);
  const NormalizerRef scale = GetAnalogScaleDisplayNormalizer(unit);
  // Overwrites the text and its terminator before the buffer is freed, so a normalizer that had
  // kept the caller's pointer would not be able to show "kOhm" below.
  memset(unit, 'X', 7);
  delete[] unit;
  ASSERT_TRUE(AsSuffixed(preamp) && AsSuffixed(scale));
  EXPECT_EQ(AsSuffixed(preamp)->GetSuffix(), "kOhm");
  EXPECT_EQ(Text(preamp()->Normalize(F(12.0f), kAbsolute)), "12kOhm");
  EXPECT_EQ(Text(scale()->Normalize(F(26.0f), kAbsolute)), "26kOhm");
  EXPECT_EQ(scale()->TypeCode(), uint32(NORMALIZER_TYPE_ANALOG_SCALE));
}

TEST(DisplayNormalizerGettersTest, RepeatedCallsAllocateNothing) {
  // Fills the caches and builds whatever is made on first use, so that the counted rounds see only
  // repeated calls.
  CallEveryGetter();
  testsupport::AllocationCounter counter;
  for (int round = 0; round < 3; round++) CallEveryGetter();
  EXPECT_EQ(counter.Allocations(), 0u);
}

// Refuses the memory for a new normalizer and expects a null reference, a log line where one is
// due, and a normal result once memory is available again.
TEST(DisplayNormalizerGettersTest, FailedAllocationsGiveNullAndCacheNothing) {
  LogLineCatcher& catcher = LogLineCatcher::Get();
  struct Case {
    const char* name;
    size_t size;
    // The arguments must be ones that no other test here has requested. With a cached instance the
    // getter would have nothing to allocate, and the case would return a valid reference.
    NormalizerRef (*get)();
    // Whether the failure is expected to write a memory error to the log. The path-name getter
    // returns null without one.
    bool logged;
  };
  const Case cases[] = {
      {"delay", sizeof(DelayDisplayNormalizer), [] { return GetDelayDisplayNormalizer(2, false, true); }, true},
      {"AVB path name", sizeof(AVBPathNameDisplayNormalizer), [] { return GetTwoPartAVBPathNameDisplayNormalizer(77); },
       false},
      {"preamp gain", sizeof(PreampGainDisplayNormalizer), [] { return GetPreampGainDisplayNormalizer("mV"); }, true},
  };
  for (const Case& c : cases) {
    // Empties the catcher, so that lines from earlier tests or from the previous case are not
    // taken for this one.
    catcher.Take();
    {
      // The size of the class aims the refusal at the normalizer object itself. The inner block
      // ends the refusal before the log lines are collected and the getter is called again.
      testsupport::ScopedAllocationFailure failure(c.size, c.size);
      EXPECT_TRUE(c.get().IsNull()) << c.name;
      // Shows that the null came from a refused allocation and not from some other early return.
      EXPECT_GE(failure.Refused(), 1u) << c.name;
    }
    const std::vector<LogLineCatcher::Line> lines = catcher.Take();
    bool reported = false;
    for (const LogLineCatcher::Line& line : lines) {
      if (line.text.find("ERROR--MEMORY ALLOCATION FAILURE!") == std::string::npos) continue;
      reported = true;
      EXPECT_NE(line.text.find("CoreDisplayNormalizers"), std::string::npos) << line.text;
    }
    // Works in both directions: a missing report fails for the cases that log, and an unexpected
    // one fails for the path name.
    EXPECT_EQ(reported, c.logged) << c.name;
    // Nothing was cached: the next request makes the instance.
    const NormalizerRef again = c.get();
    // The call is the same as the failed one. If the null had been stored for these arguments, it
    // would come back here.
    EXPECT_TRUE(again.IsValid()) << c.name;
  }
}

TEST(DisplayNormalizerGettersTest, NanosecondTimesFormatAsTimeCodes) {
  struct Case {
    zorbel::int64 time;
    uint32 format;
    const char* text;
  };
  // Half a second is 15 frames at 30 frames per second and 12 at 24, so 1.5 s ends in 15 for
  // formats 7 and 8 and in 12 for format 3. Format 8 separates with semicolons, a negative time
  // puts its sign in front, and the largest 64-bit time gives an empty text.
  const Case cases[] = {
      {1500000000, 7, "00:00:01:15.00"},
      {1500000000, 8, "00;00;01;15.00"},
      {-1500000000, 3, "-00:00:01:12.00"},
      {1500000000, 12, "00:00:00.00000"},  // a format beyond the table is format 0
      {INT64_MAX, 7, ""},
  };
  // A format out of range is handled differently here than in GetNanosecondSMPTEDisplayNormalizer:
  // 12 becomes format 0 in this function, whereas the getter returns its instance for format 8.
  for (const Case& c : cases) EXPECT_EQ(FormatNanosecondsAsTimeCode(c.time, c.format), c.text) << c.format;
}
