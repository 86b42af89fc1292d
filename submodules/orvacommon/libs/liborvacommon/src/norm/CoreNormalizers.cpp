/*
 * Decides how raw values of a category map to positions 0 to 1 and back.
 * GetNormalizerForValueCategory switches on the category and either builds a shared instance
 * through Make or forwards to a specialized getter. Level and delay getters hold static pairs
 * whose halves differ in step size, and the integer getters cache heap instances by their
 * arguments. The static instances are handed out as non-counting references, so their storage must
 * never be local. The helpers at the end clamp values, convert samples at 96 kHz to nanoseconds
 * and write port keys as text.
 */
#include "norm/CoreNormalizers.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "controlpoints/ControlPointAddress.h"
#include "norm/AnalogScaleNormalizer.h"
#include "norm/ExponentialFloatControlPointValueNormalizer.h"
#include "norm/LinearFloatControlPointValueNormalizer.h"
#include "norm/LogarithmicFloatControlPointValueNormalizer.h"
#include "norm/PreampGainNormalizer.h"
#include "norm/SharedNormalizers.h"
#include "norm/SpacePositionDetailNormalizer.h"
#include "norm/UDPOutputRateNormalizer.h"
#include "settings/CoreSettings.h"
#include "syslog/SysLog.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

const char* const kPortKeyTemplate = "%1/%2/%3";
const char* const kPortKeyPartFormat = "%u";

constexpr uint64 kSampleRate = 96000;
constexpr uint64 kSamplesPerHour = kSampleRate * 3600;
constexpr uint64 kNanosPerSecond = 1000000000;
constexpr uint64 kNanosPerHour = kNanosPerSecond * 3600;

// Nanoseconds of a non-negative count, saturated at INT64_MAX. Whole hours are taken apart so
// that the remainder's product stays within 64 bits; the hours' product is what can overflow.
uint64 MagnitudeToNanoseconds(uint64 samples) {
  const uint64 hours = samples / kSamplesPerHour;
  const uint64 rest = samples % kSamplesPerHour;
  // Adding half the divisor rounds to the nearest nanosecond: one sample is 10416.67 ns and
  // becomes 10417. The remainder is below 345600000 samples, so the product stays under 3.5e17 and
  // cannot overflow.
  const uint64 restNanos = (rest * kNanosPerSecond + kSampleRate / 2) / kSampleRate;
  const uint64 limit = static_cast<uint64>(INT64_MAX);
  // The test divides instead of multiplying, so it cannot overflow itself. With no remainder,
  // 2562047 hours still fit and 2562048 saturate.
  if (hours > (limit - restNanos) / kNanosPerHour) return limit;
  return hours * kNanosPerHour + restNanos;
}

// ---- Building the category normalizers -------------------------------------------------------

typedef ConstControlPointValueNormalizerRef NormalizerRef;
typedef LinearFloatControlPointValueNormalizer Linear;
typedef ExponentialFloatControlPointValueNormalizer Exponential;
typedef LogarithmicFloatControlPointValueNormalizer Logarithmic;

const char* const kUnsupportedDelayCategory = "GetDelayNormalizerForCategory:  Unsupported category [%s]\n";
const char* const kUnsupportedDelayTrimCategory = "GetDelayTrimNormalizerForCategory:  Unsupported category [%s]\n";

// The step (and quantum) of the pan positions: the float nearest to 2 / 201, so that -1 .. 1 has
// 201 positions with 0 among them.
constexpr float kPanStep = 2.0f / 201.0f;

// Delays in nanoseconds: 48000 and 192000 samples at 96 kHz, and the steps 1 ms and 0.1 ms.
constexpr int64 kHalfSecondDelay = 500000000;
// This is also the end of the range in GetDelayDisplayNormalizer. The Input and MatrixRow delays
// stop at a quarter of it but are shown through the same display instance as Output.
constexpr int64 kTwoSecondDelay = 2000000000;
constexpr int64 kCoarseDelayStep = 1000000;
constexpr int64 kFineDelayStep = 100000;

// The level normalizers: their lower end, steps and decimal places.
constexpr float kLevelMinimumDb = -90.0f;
constexpr float kCoarseLevelStep = 1.0f;
constexpr float kFineLevelStep = 0.1f;
constexpr uint32 kLevelDecimalPlaces = 3;

// The integer-step getter's range when it is given no maximum.
constexpr int32 kIntegerStepUnboundedMaximum = 999990;
// Every instance from GetIntegerStepNormalizer carries this key, whatever its step and maximum, so
// the key does not tell such instances apart.
constexpr int32 kIntegerStepKey = 17;
// Shared by the four band normalizers of categories 83 to 86, and equal to the key of category 7.
// Code that looks at the key sees all of them as 7.
constexpr int32 kFrequencyKey = 7;

// These helpers fix which ControlPointValue constructor is used. I32(0) and I64(0) hold the same
// number but are built from different integer types, so a range should be written with the type
// its raw values have.
ControlPointValue B(bool v) { return ControlPointValue(v); }
ControlPointValue F(float v) { return ControlPointValue(v); }
ControlPointValue I32(int32 v) { return ControlPointValue(v); }
ControlPointValue I64(int64 v) { return ControlPointValue(v); }

// What a row of the category table sets after construction; what it leaves unset follows the
// float normalizer's own rules (derived step, middle default, no quantum, no rounding).
struct Setup {
  int32 key = IControlPointValueNormalizer::kNoKey;
  ControlPointValue step;
  ControlPointValue defaultValue;
  ControlPointValue quantum;
  uint32 decimals = FloatControlPointValueNormalizer::kNoRounding;

  // The setters change the object in place and return it for chaining. To derive a variant from a
  // shared Setup, copy it first, as in Setup(setup).Step(...).
  Setup& Step(const ControlPointValue& v) {
    step = v;
    return *this;
  }
  Setup& Default(const ControlPointValue& v) {
    defaultValue = v;
    return *this;
  }
  Setup& Quantum(const ControlPointValue& v) {
    quantum = v;
    return *this;
  }
  Setup& Decimals(uint32 n) {
    decimals = n;
    return *this;
  }
};

Setup Key(int32 key) {
  Setup s;
  s.key = key;
  return s;
}

// The set-up of the four category classes that carry no key.
const Setup kNoKeySetup;

template <class T>
T Construct(const ControlPointValue& minimum, const ControlPointValue& maximum) {
  return T(minimum, maximum);
}
// The logarithmic class takes its log scale before the range. This specialization hides the
// difference, so Make can stay one template for all the normalizer classes.
template <>
Logarithmic Construct<Logarithmic>(const ControlPointValue& minimum, const ControlPointValue& maximum) {
  return Logarithmic(Logarithmic::kDefaultLogScale, minimum, maximum);
}

// A normalizer over minimum .. maximum (positions 0 to 1), set up as the row says.
template <class T>
T Make(const ControlPointValue& minimum, const ControlPointValue& maximum, const Setup& setup) {
  // The setters below are all called, also for fields the row left out. Those pass an unset value,
  // or kNoKey and kNoRounding, and do not skip the call.
  T n = Construct<T>(minimum, maximum);
  n.SetKey(setup.key);
  n.SetIncrement(setup.step);
  n.SetDefault(setup.defaultValue);
  n.SetQuantum(setup.quantum);
  n.SetDecimalPlaces(setup.decimals);
  return n;
}

// A getter's coarse and fine instances, built and set up together on its first call.
template <class T>
struct NormalizerPair {
  T coarse;
  T fine;

  // The reference points into this pair without counting, so Get may be called only on a pair that
  // stays alive, such as the function statics below. On a temporary it would leave a dangling
  // reference.
  NormalizerRef Get(bool wantFine) const { return NormalizerRef(wantFine ? &fine : &coarse, false); }
};

NormalizerPair<Logarithmic> MakeLevelPair(float maximumDb, int32 key, bool coarseStepFollowsToggle) {
  // Stays false when the toggle is not consulted, which gives the coarse instance its 1 dB step.
  bool fineCoarseSteps = false;
  if (coarseStepFollowsToggle)
    (void)IsCaseToggleEnabled(fineCoarseSteps, kTicketGroupFogbugz, kCaseFineLevelSteps, false, kNoVersionThreshold);
  // The base set-up is const and copied for each instance, because Step changes the object it is
  // called on. Both halves therefore share key, default of 0 dB and three decimals.
  const Setup setup = Key(key).Default(F(0.0f)).Decimals(kLevelDecimalPlaces);
  // When the toggle is on, the coarse instance gets the 0.1 dB step as well and the two halves
  // behave alike. The toggle is read while the caller's static pair is being built, so a later
  // change has no effect on that pair.
  return {Make<Logarithmic>(F(kLevelMinimumDb), F(maximumDb),
                            Setup(setup).Step(F(fineCoarseSteps ? kFineLevelStep : kCoarseLevelStep))),
          Make<Logarithmic>(F(kLevelMinimumDb), F(maximumDb), Setup(setup).Step(F(kFineLevelStep)))};
}

// The halves have the same range and key and differ in step alone: 1 ms for coarse, 0.1 ms for
// fine.
NormalizerPair<Linear> MakeDelayPair(int64 minimum, int64 maximum, int32 key) {
  return {Make<Linear>(I64(minimum), I64(maximum), Key(key).Step(I64(kCoarseDelayStep))),
          Make<Linear>(I64(minimum), I64(maximum), Key(key).Step(I64(kFineDelayStep)))};
}

// The format must hold exactly one %s, which receives the keyword written as an address.
void LogUnsupportedKeyword(const char* format, uint16 keyword) {
  ZLOG(zorbel::ZORBEL_LOG_ERROR, format, ControlPointAddress(keyword).ToString(true).GetChars());
}

// The key of the integer-range cache: the three arguments, compared field by field.
struct IntegerRangeKey {
  int32 category = 0;
  int32 minimum = 0;
  int32 maximum = 0;

  // The casts make the arithmetic unsigned, so a negative bound wraps instead of overflowing. For
  // category 25 with -1 to 576 the sum is 25 - 13 + 40896 = 40908. Different triples can collide,
  // for example (13, 0, x) and (0, 1, x), and operator== then decides.
  uint32 HashCode() const { return uint32(category) + 13u * uint32(minimum) + 71u * uint32(maximum); }
  bool operator==(const IntegerRangeKey& o) const {
    return (category == o.category) && (minimum == o.minimum) && (maximum == o.maximum);
  }
};

}  // namespace

// ---- The normalizer of a value category ------------------------------------------------------

NormalizerRef GetNormalizerForValueCategory(uint32 category) {
  // One case per row of the category table. Each lambda is its own shared instance (see
  // SharedNormalizer), so the only categories that share one are those under a single case.
  switch (category) {
    case 3:
      // The range ends are bools, so false sits at position 0 and true at position 1.
      return SharedNormalizer([] { return Make<Linear>(B(false), B(true), Key(3)); });
    case 4:
      return SharedNormalizer(
          [] { return Make<Linear>(F(-1.0f), F(1.0f), Key(4).Step(F(kPanStep)).Quantum(F(kPanStep))); });
    case 5:
      return SharedNormalizer([] { return Make<Linear>(F(1.0f), F(20.0f), Key(5).Step(F(0.1f))); });
    case 6:
    case 113:
      // Both categories get the same object, so the normalizer of category 113 carries key 6.
      return SharedNormalizer([] { return Make<Exponential>(F(0.5f), F(10.0f), Key(6)); });
    case 7:
      return SharedNormalizer(
          [] { return Make<Exponential>(F(10.0f), F(20000.0f), Key(7).Step(F(10.0f)).Default(F(2000.0f))); });
    case 8:
      return SharedNormalizer([] { return Make<Linear>(F(-100.0f), F(100.0f), Key(8).Step(F(0.1f))); });
    case 9:
      return SharedNormalizer([] { return Make<Linear>(F(-360.0f), F(360.0f), Key(9).Step(F(1.0f))); });
    case 11:
      return SharedNormalizer([] { return Make<Linear>(F(-18.0f), F(18.0f), Key(11).Step(F(1.0f)).Default(F(0.0f))); });
    case 12:
      // The category table asks for the coarse instance of each pair. A caller who wants fine
      // steps has to call the getter directly.
      return GetLevelNormalizer(false);
    case 15:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(1.0f), Key(15).Step(F(0.01f))); });
    case 17:
      // The -1 stands for no maximum, which the getter turns into 999990. The step is 100.
      return GetIntegerStepNormalizer(100, -1);
    case 18:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(100.0f), Key(18)); });
    case 19:
      return SharedNormalizer(
          [] { return Make<Linear>(I64(200000000), I64(10000000000), Key(19).Step(I64(kCoarseDelayStep))); });
    case 20:
      return SharedNormalizer([] { return Make<Linear>(F(0.7f), F(0.99f), Key(20)); });
    case 21:
      return SharedNormalizer([] { return Make<Linear>(F(2.0f), F(20.0f), Key(21)); });
    case 22:
      // A QREV delay: at most 65535 samples at 96 kHz, which is also its default.
      return SharedNormalizer([] {
        // 65535 / 96000 s is exactly 0.68265625 s, so the limit needs no rounding.
        return Make<Linear>(I64(0), I64(682656250), Key(22).Step(I64(kCoarseDelayStep)).Default(I64(682656250)));
      });
    case 24:
      return GetDelayNormalizerForCategory(CPK_Output, false);
    case 25:
      return GetIntegerRangeNormalizer(25, -1, 576);
    case 26:
      return SharedNormalizer([] {
        // The constant is copied before the chained setters run, because they modify their object
        // and kNoKeySetup is const.
        return Make<PreampGainNormalizer>(F(10.0f), F(65.0f),
                                          Setup(kNoKeySetup).Step(F(1.0f)).Quantum(F(1.0f)).Decimals(0));
      });
    case 27:
      return SharedNormalizer([] { return Make<AnalogScaleNormalizer>(F(16.0f), F(26.0f), kNoKeySetup); });
    case 28:
      return SharedNormalizer(
          [] { return Make<Linear>(F(-1.0f), F(1000.0f), Key(28).Step(F(1.0f)).Default(F(500.0f)).Decimals(2)); });
    case 31:
    case 60:
    case 105:
      // Unlike categories 6 and 113, these get separate instances although they share a case. The
      // category is passed on, takes part in the cache key and becomes the key of the instance.
      return GetIntegerRangeNormalizer(category, 0, 1);
    case 33:
      return SharedNormalizer(
          [] { return Make<Linear>(F(-1.0f), F(1.0f), Key(33).Step(F(kPanStep)).Quantum(F(kPanStep))); });
    case 35:
      return SharedNormalizer(
          [] { return Make<Linear>(I64(200000), I64(5000000000), Key(35).Step(I64(kFineDelayStep))); });
    case 37:
    case 41:
    case 55:
    case 64:
      return GetIntegerRangeNormalizer(category, 0, 3);
    case 38:
      return GetIntegerRangeNormalizer(38, -512, 512);
    case 43:
      return GetMakeupGainNormalizer(false);
    case 44:
      return SharedNormalizer([] { return Make<Linear>(I64(0), I64(5000000000), Key(44).Step(I64(kFineDelayStep))); });
    case 47:
    case 94:
      return GetIntegerRangeNormalizer(category, 0, 2);
    case 48:
      // Category 49 has the same range but steps by 0.01 where this one steps by 10.
      return SharedNormalizer([] { return Make<Linear>(F(-10000.0f), F(10000.0f), Key(48).Step(F(10.0f))); });
    case 49:
      return SharedNormalizer([] { return Make<Linear>(F(-10000.0f), F(10000.0f), Key(49).Step(F(0.01f))); });
    case 53:
      return SharedNormalizer([] { return Make<Linear>(F(0.1f), F(1.0f), Key(53).Step(F(0.01f))); });
    case 57:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(5.0f), Key(57).Step(F(0.01f))); });
    case 63:
    case 89:
    case 95:
      return GetIntegerRangeNormalizer(category, 0, 4);
    case 68:
      return SharedNormalizer([] { return Make<UDPOutputRateNormalizer>(I32(0), I32(134217728), kNoKeySetup); });
    case 69:
      return GetIntegerRangeNormalizer(69, 0, 2591999);
    case 70:
      return GetIntegerRangeNormalizer(70, -1, 31);
    case 73:
      return GetIntegerRangeNormalizer(73, -1, 96000);
    case 74:
      return GetIntegerRangeNormalizer(74, 0, 13);
    case 76:
      return SharedNormalizer([] { return Make<SpacePositionDetailNormalizer>(F(-1000.0f), F(1000.0f), kNoKeySetup); });
    case 78:
      return GetDelayNormalizerForCategory(CPK_MatrixRow, false);
    case 79:
      return GetDelayNormalizerForCategory(CPK_Input, false);
    case 80:
      return SharedNormalizer([] { return Make<Linear>(F(-15.0f), F(15.0f), Key(80).Step(F(1.0f)).Default(F(0.0f))); });
    case 83:
    case 84:
    case 85:
    case 86:
      // The case labels keep the difference within 0 to 3. Category 84 becomes band 1, which runs
      // from 40 to 5000.
      return GetFrequencyBandNormalizer(int32(category - 83));
    case 87:
      return GetDelayTrimNormalizerForCategory(CPK_Input, false);
    case 88:
      return GetDelayTrimNormalizerForCategory(CPK_Output, false);
    case 90:
      return GetIntegerRangeNormalizer(90, 0, 5);
    case 91:
      return GetIntegerRangeNormalizer(91, 1, 16);
    case 92:
      return GetIntegerRangeNormalizer(92, 0, 14);
    case 96:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(45.0f), Key(96).Step(F(1.0f))); });
    case 97:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(150.0f), Key(97).Step(F(1.0f))); });
    case 98:
      return SharedNormalizer([] { return Make<Linear>(F(0.0f), F(15000.0f), Key(98).Step(F(100.0f))); });
    case 99:
    case 101:
      return GetIntegerRangeNormalizer(category, 0, 12);
    case 100:
      return SharedNormalizer(
          [] { return Make<Exponential>(F(32.0f), F(20000.0f), Key(100).Step(F(1.0f)).Default(F(10000.0f))); });
    case 102:
      return SharedNormalizer(
          [] { return Make<Exponential>(F(16.0f), F(10000.0f), Key(102).Step(F(1.0f)).Default(F(5000.0f))); });
    case 104:
      return SharedNormalizer(
          [] { return Make<Linear>(F(10.0f), F(99.0f), Key(104).Step(F(1.0f)).Default(F(45.0f))); });
    case 106:
      return SharedNormalizer([] { return Make<Linear>(I32(1), I32(2), Key(106)); });
    case 107:
      return SharedNormalizer([] { return Make<Linear>(I32(8), I32(32), Key(107)); });
    case 108:
      return SharedNormalizer([] { return Make<Linear>(I32(1), I32(32), Key(108)); });
    case 109:
      return SharedNormalizer([] { return Make<Linear>(I32(1), I32(16), Key(109)); });
    case 110:
      return GetIntegerRangeNormalizer(110, 0, 8);
    case 111:
      return GetMatrixRowLevelNormalizer(false);
    case 114:
      return GetDelayTrimNormalizerForCategory(CPK_MatrixRow, false);
    case 115:
      return SharedNormalizer([] {
        // The default is the upper end of the range, not the middle.
        return Make<Linear>(I64(250000), I64(2000000), Key(115).Step(I64(kFineDelayStep)).Default(I64(2000000)));
      });
    case 117:
      // The diagonal of a 1000 by 1000 square, computed in single precision (1414.2135).
      return SharedNormalizer(
          [] { return Make<Linear>(F(0.0f), F(std::sqrt(2.0f) * 1000.0f), Key(117).Step(F(1.0f))); });
    case 118:
      return SharedNormalizer([] { return Make<Linear>(F(-180.0f), F(180.0f), Key(118).Step(F(1.0f))); });
    // An unlisted category yields a null reference without a log entry, so callers must test the
    // result before using it.
    default:
      return NormalizerRef();
  }
}

NormalizerRef GetLevelNormalizer(bool fine) {
  // Range -90 to 10 dB with key 12. The pair is built on the first call, and its step sizes stay
  // as they were decided then.
  static const NormalizerPair<Logarithmic> sPair = MakeLevelPair(10.0f, 12, true);
  return sPair.Get(fine);
}

NormalizerRef GetMatrixRowLevelNormalizer(bool fine) {
  // Like the level pair, but reaching up to 20 dB and keyed 111.
  static const NormalizerPair<Logarithmic> sPair = MakeLevelPair(20.0f, 111, true);
  return sPair.Get(fine);
}

NormalizerRef GetMakeupGainNormalizer(bool fine) {
  // Reaches up to 50 dB and passes false for the toggle, so its coarse step stays at 1 dB whatever
  // the toggle says.
  static const NormalizerPair<Logarithmic> sPair = MakeLevelPair(50.0f, 43, false);
  return sPair.Get(fine);
}

NormalizerRef GetDelayNormalizerForCategory(uint16 keyword, bool fine) {
  switch (keyword) {
    case CPK_Input: {
      // Each case has its own static pair, built when that keyword is first asked for. Input and
      // MatrixRow have equal ranges but need separate pairs because their keys differ.
      static const NormalizerPair<Linear> sPair = MakeDelayPair(0, kHalfSecondDelay, 79);
      return sPair.Get(fine);
    }
    case CPK_Output: {
      static const NormalizerPair<Linear> sPair = MakeDelayPair(0, kTwoSecondDelay, 24);
      return sPair.Get(fine);
    }
    case CPK_MatrixRow: {
      static const NormalizerPair<Linear> sPair = MakeDelayPair(0, kHalfSecondDelay, 78);
      return sPair.Get(fine);
    }
    default:
      // An unsupported keyword is logged as an error and answered with a null reference, which the
      // caller has to check.
      LogUnsupportedKeyword(kUnsupportedDelayCategory, keyword);
      return NormalizerRef();
  }
}

NormalizerRef GetDelayTrimNormalizerForCategory(uint16 keyword, bool fine) {
  switch (keyword) {
    case CPK_Input: {
      // Trims may be negative, so each range mirrors the delay range of the same keyword around 0.
      static const NormalizerPair<Linear> sPair = MakeDelayPair(-kHalfSecondDelay, kHalfSecondDelay, 87);
      return sPair.Get(fine);
    }
    case CPK_Output: {
      static const NormalizerPair<Linear> sPair = MakeDelayPair(-kTwoSecondDelay, kTwoSecondDelay, 88);
      return sPair.Get(fine);
    }
    case CPK_MatrixRow: {
      static const NormalizerPair<Linear> sPair = MakeDelayPair(-kHalfSecondDelay, kHalfSecondDelay, 114);
      return sPair.Get(fine);
    }
    default:
      LogUnsupportedKeyword(kUnsupportedDelayTrimCategory, keyword);
      return NormalizerRef();
  }
}

NormalizerRef GetIntegerRangeNormalizer(uint32 category, int32 minimum, int32 maximum) {
  static NormalizerCache<IntegerRangeKey> sCache;
  IntegerRangeKey key;
  key.category = int32(category);
  key.minimum = minimum;
  key.maximum = maximum;
  // The return type is spelled out because the lambda returns both nullptr and a Linear pointer,
  // from which the compiler could not deduce a single type.
  return sCache.GetOrMake(key, [&]() -> IControlPointValueNormalizer* {
    Linear* n = new (std::nothrow) Linear(I32(minimum), I32(maximum));
    if (n == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return nullptr;
    }
    n->SetKey(int32(category));
    return n;
  });
}

NormalizerRef GetIntegerStepNormalizer(int32 step, int32 maximum) {
  static NormalizerCache<uint64> sCache;
  // Maximum fills the upper half and step the lower. Casting step to uint32 keeps a negative step
  // from spreading its sign bits over the maximum. Step 100 with maximum -1 gives
  // 0xFFFFFFFF00000064. Maxima of -1 and -2 produce equal ranges but separate cache entries.
  const uint64 key = (uint64(uint32(maximum)) << 32) | uint32(step);
  return sCache.GetOrMake(key, [&]() -> IControlPointValueNormalizer* {
    // Out of memory is not reported here: the caller sees the null reference.
    Linear* n = new (std::nothrow) Linear(I32(0), I32((maximum < 0) ? kIntegerStepUnboundedMaximum : maximum));
    if (n == nullptr) return nullptr;
    n->SetKey(kIntegerStepKey);
    n->SetIncrement(I32(step));
    return n;
  });
}

NormalizerRef GetFrequencyBandNormalizer(int32 band) {
  // The default of 2000 applies to all the bands, so it has to lie inside each range, as it does
  // from 20 to 2500 up to 160 to 20000.
  static const Setup kBandSetup = Key(kFrequencyKey).Step(F(10.0f)).Default(F(2000.0f));
  // The band number is the index. From one band to the next both ends double, which keeps the
  // ratio of upper to lower end at 125.
  static const Exponential sBands[] = {
      Make<Exponential>(F(20.0f), F(2500.0f), kBandSetup),
      Make<Exponential>(F(40.0f), F(5000.0f), kBandSetup),
      Make<Exponential>(F(80.0f), F(10000.0f), kBandSetup),
      Make<Exponential>(F(160.0f), F(20000.0f), kBandSetup),
  };
  // Taken from the array, so the clamp follows when a band is added. The category switch would
  // still need a case for it.
  const int32 last = int32(sizeof(sBands) / sizeof(sBands[0])) - 1;
  const int32 b = (band < 0) ? 0 : ((band > last) ? last : band);
  // Out-of-range bands are clamped: -1 gets the first band and 9 gets the last.
  return NormalizerRef(&sBands[b], false);
}

// ---- Value helpers -----------------------------------------------------------------------------

ControlPointValue ClampValueToRange(const ControlPointValue& value, const ControlPointValue& minimum,
                                    const ControlPointValue& maximum, const uint32& flags) {
  ControlPointValue low(minimum);
  ControlPointValue high(maximum);
  // A relative value is a difference, so its limits are the largest moves possible within the
  // range. For -90 to 10 they become -100 and 100, and a change of 150 is cut to 100. The
  // subtractions use the untouched parameters, since low has already changed when high is
  // computed.
  if (flags & IControlPointValueNormalizer::kRelativeValueFlag) {
    low -= maximum;
    high -= minimum;
  }
  // The lower limit is tested first, so it wins if the caller passes a minimum above the maximum.
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

int64 SamplesToNanoseconds(int64 samples) {
  // The conversion below would saturate to the same result. This just returns it early.
  if (samples == INT64_MAX) return INT64_MAX;
  if (samples >= 0) return static_cast<int64>(MagnitudeToNanoseconds(static_cast<uint64>(samples)));
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one too.
  const uint64 magnitude = uint64(0) - static_cast<uint64>(samples);
  const uint64 nanos = MagnitudeToNanoseconds(magnitude);
  // A saturated magnitude maps to INT64_MIN, not to -INT64_MAX, so both extremes stay extremes.
  // Other values mirror the positive side: -1 sample gives -10417 ns.
  return (nanos == static_cast<uint64>(INT64_MAX)) ? INT64_MIN : -static_cast<int64>(nanos);
}

// Builds three numbers from the key: the top byte, the next byte and the lowest byte. Bits 8 to 15
// are not used. If the lowest byte is not 0, the first two are written as 255. So 0x02050000
// becomes "2/5/0" and 0x02050007 becomes "255/255/7".
zorbel::String PortKeyToString(uint32 portKey) {
  const uint32 b0 = portKey & 0xFF;
  const uint32 first = (b0 != 0) ? 255 : (portKey >> 24);
  const uint32 second = (b0 != 0) ? 255 : ((portKey >> 16) & 0xFF);
  return zorbel::String(kPortKeyTemplate)
      .SubstituteArg(first, kPortKeyPartFormat)
      .SubstituteArg(second, kPortKeyPartFormat)
      .SubstituteArg(b0, kPortKeyPartFormat);
}

}  // namespace orvacommon
