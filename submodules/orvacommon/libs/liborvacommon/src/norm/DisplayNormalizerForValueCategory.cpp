// GetDisplayNormalizerForValueCategory: one case per row of the category table, and the texts of
// the category maps (among them the loudspeaker tables).
#include <cmath>
#include <initializer_list>

#include "norm/CoreDisplayNormalizers.h"
#include "norm/HighLowPassMapControlPointValueNormalizer.h"
#include "norm/MapControlPointValueNormalizer.h"
#include "norm/SharedNormalizers.h"
#include "norm/StringControlPointValueNormalizer.h"
#include "norm/valueparse/AddressInfoStringNormalizer.h"
#include "norm/valueparse/CategoryControlPointValueNormalizer.h"
#include "norm/valueparse/ChannelTestAudioTypeStringNormalizer.h"
#include "norm/valueparse/ChannelTestCategoryStringNormalizer.h"
#include "norm/valueparse/ChannelTestStatusStringNormalizer.h"
#include "norm/valueparse/DecibelStringNormalizer.h"
#include "norm/valueparse/DynamicsTimeDisplayNormalizer.h"
#include "norm/valueparse/FRLXTrackStringNormalizer.h"
#include "norm/valueparse/IndexSequenceStringNormalizer.h"
#include "norm/valueparse/InputModeDisplayNormalizer.h"
#include "norm/valueparse/MakeupGainDecibelStringNormalizer.h"
#include "norm/valueparse/MeterGeometryDisplayNormalizer.h"
#include "norm/valueparse/NormFloatStringControlPointValueNormalizer.h"
#include "norm/valueparse/PointStringNormalizer.h"
#include "norm/valueparse/RGBStringNormalizer.h"
#include "norm/valueparse/RepetitionsDisplayNormalizer.h"
#include "norm/valueparse/SerialSettingsStringNormalizer.h"
#include "norm/valueparse/TaperTypeStringNormalizer.h"
#include "norm/valueparse/TimeCodeHintStringNormalizer.h"
#include "util/TimeCodeUtilityFunctions.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::int64;
using zorbel::uint32;

namespace {

typedef ConstControlPointValueNormalizerRef NormalizerRef;
typedef MapControlPointValueNormalizer Map;
typedef StringControlPointValueNormalizer StringNormalizer;

ControlPointValue F(float v) { return ControlPointValue(v); }
// The integer type goes with the printf conversion of the row: limits made with I32 accompany %i,
// those made with I64 accompany %lli.
ControlPointValue I32(int32 v) { return ControlPointValue(v); }
ControlPointValue I64(int64 v) { return ControlPointValue(v); }

// A string normalizer with a scale (raw times scale is shown) or an offset for absolute values.
StringNormalizer Scaled(const char* format, float minimum, float maximum, float scale) {
  // With a scale of 100 and the format "%.0f%%", raw 0.5 is shown as "50%". The doubled percent
  // sign prints one literal sign.
  StringNormalizer n(format, F(minimum), F(maximum));
  n.SetScale(F(scale));
  return n;
}

StringNormalizer OffsetForAbsolute(const char* format, int32 minimum, int32 maximum, int32 offset) {
  StringNormalizer n(format, I32(minimum), I32(maximum));
  // The offset is registered for absolute values alone, because a relative change of 1 has to stay
  // 1. With offset 1, an absolute raw 576 is shown as "577".
  n.SetOffset(StringNormalizer::kAbsoluteOffset, I32(offset));
  return n;
}

NormFloatStringControlPointValueNormalizer ScaledFraction(const char* format, float minimum, float maximum,
                                                          float scale) {
  // The two decimals of category 15 are taken after scaling, so a raw 0.25 is shown as "25.00%".
  NormFloatStringControlPointValueNormalizer n(format, F(minimum), F(maximum));
  n.SetScale(F(scale));
  return n;
}

// ---- The category maps ------------------------------------------------------------------------

struct Pair {
  int32 raw;
  const char* text;
};

// The map that fill() fills, built and filled once, on the first call for the lambda's type; its
// first pair is always the unset value and the empty text. AddMapping failures leave that text out.
template <class Fill>
NormalizerRef SharedMap(Fill fill) {
  // There is one map per type Fill, and every lambda has a type of its own. Plain function
  // pointers of equal signature would share a type, and the second caller would get the first
  // caller's map. That is why even a single helper call is wrapped in a lambda.
  static Map sMap(false);
  // Filling inside the initializer of a static makes it happen once, even with concurrent first
  // calls, and before any reference to the map is returned.
  static const bool sFilled = [](Fill& f) {
    (void)sMap.AddMapping(ControlPointValue(), ControlPointValue(""));
    f(sMap);
    return true;
  }(fill);
  (void)sFilled;
  // The reference does not count, which is right for a static map that must not be deleted.
  return NormalizerRef(&sMap, false);
}

// Raw values are stored as int32, so a category whose raw values have another type, such as the
// bools of category 3, has to add its mappings itself.
void AddPairs(Map& map, std::initializer_list<Pair> pairs) {
  for (const Pair& p : pairs) (void)map.AddMapping(I32(p.raw), ControlPointValue(p.text));
}

// Filter slopes: raw 1 to 6 and 8 are 6 to 36 and 48 dB per octave.
void AddSlopes(Map& map, bool withSteepest) {
  static const zorbel::String kSlopeText("%1 dB/Oct");
  // The list skips 7, so raw 7 has no text. Raw 3 becomes "18 dB/Oct".
  for (int32 raw : {1, 2, 3, 4, 5, 6, 8}) {
    // Category 81 keeps the 48 dB entry and category 82 leaves it out. The other slopes are the
    // same for both.
    if ((raw == 8) && !withSteepest) continue;
    (void)map.AddMapping(I32(raw), ControlPointValue(kSlopeText.SubstituteArg(int32(6 * raw), "%i")));
  }
}

// The maker's loudspeakers. The preset table's row 0 is the all-pass entry, rows 1 to 148 each
// model with each coverage variant, row 149 the array controller, which has no variant.
const char* const kAllPassPreset = "All Pass";
// The position in this list determines the raw value: model m with variant v has row 1 + 4 * m +
// v. "OL-10 Wide" is model 1 with variant 2 and so row 7. Inserting or reordering a model changes
// the meaning of the raw values after it.
const char* const kPresetModels[] = {
    "OL-8",  "OL-10", "OL-12", "OL-15", "OP-5",  "OP-8",  "OP-10", "OP-12", "OP-15", "OC-4",  "OC-6",  "OC-8",  "OM-10",
    "OM-12", "OM-15", "OS-12", "OS-15", "OS-18", "OS-21", "ON-4",  "ON-5",  "ON-6",  "ON-8",  "OW-10", "OW-12", "OX-12",
    "OX-15", "OF-6",  "OF-8",  "OF-10", "OT-8",  "OT-10", "OT-12", "OD-6",  "OD-8",  "OD-10", "OD-12",
};
// The leading space is part of the text, because model and variant are joined without a separator.
const char* const kPresetVariants[] = {" Narrow", " Standard", " Wide", " Cardioid"};
const char* const kControllerPreset = "OX-Control";

// The model list: the line-array and point-source families.
const char* const kModelList[kNumLoudspeakerModels] = {"OL-8", "OL-10", "OL-12", "OL-15", "OP-5",
                                                       "OP-8", "OP-10", "OP-12", "OP-15"};

void AddLoudspeakerPresets(Map& map) {
  // The counter advances with each AddMapping call, whether or not it succeeds, so a failed
  // mapping leaves a gap instead of moving the later rows.
  int32 row = 0;
  (void)map.AddMapping(I32(row++), ControlPointValue(kAllPassPreset));
  for (const char* model : kPresetModels) {
    for (const char* variant : kPresetVariants)
      (void)map.AddMapping(I32(row++), ControlPointValue(zorbel::String(model) + variant));
  }
  (void)map.AddMapping(I32(row++), ControlPointValue(kControllerPreset));
  // With 37 models and 4 variants the sum is 1 + 148 + 1 = 150. A model added without changing the
  // constant stops the build, but a changed order does not, and that would alter the raw values
  // just as much.
  static_assert(
      1 + sizeof(kPresetModels) / sizeof(kPresetModels[0]) * (sizeof(kPresetVariants) / sizeof(kPresetVariants[0])) +
              1 ==
          kNumLoudspeakerPresets,
      "the preset table has its fixed number of rows");
}

void AddLoudspeakerModels(Map& map) {
  // The raw value is the index, so "OP-5" is 4. The list needs as many names as the constant says,
  // since a larger constant would compile and leave null pointers at the end.
  for (uint32 i = 0; i < kNumLoudspeakerModels; i++)
    (void)map.AddMapping(I32(int32(i)), ControlPointValue(kModelList[i]));
}

}  // namespace

// Chooses the text form of a category. The timeCodeFormat argument matters for category 30 alone
// and is ignored for the rest. Some categories, such as 16, have a text here but no numeric
// normalizer, so a result from one of the two tables does not imply one from the other.
NormalizerRef GetDisplayNormalizerForValueCategory(uint32 category, uint32 timeCodeFormat) {
  // One case per row of the category table. Each lambda is its own shared instance (see
  // SharedNormalizer and SharedMap), so the categories that share one are those under one case.
  switch (category) {
    case 1:
      // No limits are given here, nor for categories 16 and 52, in contrast to the other plain
      // string rows.
      return SharedNormalizer([] { return StringNormalizer("%i"); });
    case 3:
      return SharedMap([](Map& m) {
        // Each bool is given three texts, so one raw value has several mappings in this map.
        for (const char* t : {"t", "1", "true"}) (void)m.AddMapping(ControlPointValue(true), ControlPointValue(t));
        for (const char* t : {"f", "0", "false"}) (void)m.AddMapping(ControlPointValue(false), ControlPointValue(t));
      });
    case 4:
      return GetLeftRightPanDisplayNormalizer();
    case 5:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(1.0f), F(20.0f)); });
    case 6:
    case 113:
      return SharedNormalizer([] { return StringNormalizer("%.02f", F(0.5f), F(10.0f)); });
    case 7:
    case 83:
    case 84:
    case 85:
    case 86:
      // Category 7 and the four bands share this object, although their numeric ranges differ from
      // band to band.
      return SharedNormalizer([] { return StringNormalizer("%.0fHz", F(20.0f), F(20480.0f)); });
    case 8:
      return SharedNormalizer([] { return Scaled("%.0f%%", -1000.0f, 1000.0f, 100.0f); });
    case 9:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(-360.0f), F(360.0f)); });
    case 10:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(-1), I32(9999)); });
    case 11:
      // The variant chosen by false goes with the numeric range of -18 to 18. Category 80, with
      // -15 to 15, uses the narrow one.
      return GetEQGainDisplayNormalizer(false);
    case 12:
      // The ends are those of GetLevelNormalizer. If one of the two ranges changes, text and
      // position no longer cover the same values.
      return SharedNormalizer([] { return DecibelStringNormalizer(-90.0f, 10.0f); });
    case 13:
    case 116:
      return SharedNormalizer([] { return PointStringNormalizer(); });
    case 14:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(-10000.0f), F(10000.0f)); });
    case 15:
      return SharedNormalizer([] { return ScaledFraction("%.2f%%", 0.0f, 1.0f, 100.0f); });
    case 16:
      return SharedNormalizer([] { return StringNormalizer("%s"); });
    case 17:
      return GetWaitFadeDisplayNormalizer(false);
    case 18:
      return SharedNormalizer([] { return StringNormalizer("%.2f%%", F(0.0f), F(100.0f)); });
    case 19:
      return GetDefaultDelayDisplayNormalizer();
    case 20:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(0.7f), F(0.99f)); });
    case 21:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(2.0f), F(20.0f)); });
    case 22:
      return GetQREVERDelayDisplayNormalizer();
    case 23:
      return SharedNormalizer([] { return CategoryControlPointValueNormalizer(); });
    case 24:
    case 78:
    case 79:
      // Plain delays do not allow negative values. The trims of categories 87, 88 and 114 pass
      // true as the last argument and so get a different cached instance. The range is 2 s for all
      // three categories here, including those whose numeric range ends at 0.5 s.
      return GetDelayDisplayNormalizer(1, true, false);
    case 25:
      // Shown one-based: raw 0 is "1", -1 (none) is "0".
      return SharedNormalizer([] { return OffsetForAbsolute("%i", -1, 576, 1); });
    case 26:
      // The literal equals the getter's fixed suffix, so this returns the static instance. A
      // different text would allocate a new one on every call.
      return GetPreampGainDisplayNormalizer("dBu");
    case 27:
      // As with category 26, the suffix has to match the getter's own constant to reach its static
      // instance.
      return GetAnalogScaleDisplayNormalizer("dB");
    case 28:
      return SharedNormalizer([] { return RepetitionsDisplayNormalizer("%.02f", F(-1.0f), F(1000.0f)); });
    case 30:
      // Repeats the clamp inside the getter, so an unknown format shows as the last one and not as
      // format 0.
      return GetNanosecondSMPTEDisplayNormalizer((timeCodeFormat < NUM_TIME_CODE_FORMATS) ? timeCodeFormat
                                                                                          : NUM_TIME_CODE_FORMATS - 1);
    case 31:
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Low"}, {1, "Mid"}}); });
    case 33:
      return GetABPanDisplayNormalizer();
    case 34:
      return GetEQTypeDisplayNormalizer(1);
    case 35:
      // The second argument equals the lower end of the numeric range, 200000 here and 0 for
      // category 44. The first equals the 0.1 ms step that both numeric normalizers use.
      return SharedNormalizer([] { return DynamicsTimeDisplayNormalizer(100000, 200000); });
    case 36:
      return SharedNormalizer([] { return FRLXTrackStringNormalizer(); });
    case 37:
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Stop"}, {1, "Pause"}, {2, "Play"}, {3, "Record"}}); });
    case 38:
      // The conversion ends after %i and "ms" is plain text, so -20 is shown as "-20ms".
      return SharedNormalizer([] { return StringNormalizer("%ims", I32(-512), I32(512)); });
    case 40:
      return GetMTCDisplayNormalizer(true, true);
    case 41:
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Stop"}, {1, "Run"}, {2, "Restart"}}); });
    case 43:
      return SharedNormalizer([] { return MakeupGainDecibelStringNormalizer(); });
    case 44:
      return SharedNormalizer([] { return DynamicsTimeDisplayNormalizer(100000, 0); });
    case 47:
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Stop"}, {1, "Pause"}, {2, "Play"}}); });
    case 48:
    case 49:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(-10000.0f), F(10000.0f)); });
    case 50:
      return SharedNormalizer([] { return AddressInfoStringNormalizer(); });
    case 51:
      return SharedNormalizer([] { return RGBStringNormalizer(); });
    case 52:
      return SharedNormalizer([] { return StringNormalizer("%lli"); });
    case 53:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(0.1f), F(1.0f)); });
    case 54:
      return SharedNormalizer([] { return TimeCodeHintStringNormalizer(); });
    case 55:
      // The raw values have to stay within 0 to 3, the range of the numeric normalizer for
      // category 55.
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Disabled"}, {1, "ER"}, {2, "QREV-16"}, {3, "QREV-32"}}); });
    case 57:
      // The v after the conversion is literal text: 2.5 is shown as "2.500v".
      return SharedNormalizer([] { return StringNormalizer("%.03fv", F(0.0f), F(5.0f)); });
    case 58:
      return SharedNormalizer([] { return SerialSettingsStringNormalizer(); });
    case 60:
      return SharedNormalizer([] { return TaperTypeStringNormalizer(); });
    case 61:
      return SharedNormalizer([] { return ChannelTestCategoryStringNormalizer(); });
    case 62:
      return SharedNormalizer([] { return IndexSequenceStringNormalizer(); });
    case 63:
      return SharedNormalizer([] { return ChannelTestAudioTypeStringNormalizer(); });
    case 64:
      return SharedNormalizer([] { return ChannelTestStatusStringNormalizer(); });
    case 68:
      return GetUDPOutputRateDisplayNormalizer();
    case 69:
      return GetMTCCountDisplayNormalizer();
    case 70:
      return GetIndexDisplayNormalizer();
    case 71:
      // Categories 71 and 72 pass the same maxEntries and still get different instances, because
      // the two getters keep separate caches.
      return GetThreePartAVBPathNameDisplayNormalizer(0xFFFFFFFF);
    case 72:
      return GetTwoPartAVBPathNameDisplayNormalizer(0xFFFFFFFF);
    case 73:
      return GetSampleRateDisplayNormalizer(false);
    case 74:
      return GetAESClockSourceDisplayNormalizer();
    case 75:
      return GetCueListEntryIDChordDisplayNormalizer();
    case 76:
      // Its limits of -1000 and 1000 agree with the numeric range of category 76.
      return GetThreeDecimalDisplayNormalizer();
    case 80:
      return GetEQGainDisplayNormalizer(true);
    case 81:
      return SharedMap([](Map& m) { AddSlopes(m, true); });
    case 82:
      return SharedMap([](Map& m) { AddSlopes(m, false); });
    case 87:
    case 88:
    case 114:
      return GetDelayDisplayNormalizer(1, true, true);
    case 89:
      return SharedNormalizer([] { return InputModeDisplayNormalizer(); });
    case 90:
      return GetANZ5LocationDisplayNormalizer();
    case 91:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(1), I32(16)); });
    case 92:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(0), I32(14)); });
    case 93:
      return SharedNormalizer([] { return MeterGeometryDisplayNormalizer(); });
    case 94:
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Dim"}, {1, "Normal"}, {2, "Bright"}}); });
    case 95:
      return SharedMap([](Map& m) {
        // Five texts cover the whole numeric range of 0 to 4. A new colour needs both a pair here
        // and a larger maximum there.
        AddPairs(m, {{0, "Green"}, {1, "Blue"}, {2, "Yellow"}, {3, "Cyan"}, {4, "Magenta"}});
      });
    case 96:
      return SharedNormalizer([] { return StringNormalizer("%.1fC", F(0.0f), F(45.0f)); });
    case 97:
      return SharedNormalizer([] { return StringNormalizer("%.1fm", F(0.0f), F(150.0f)); });
    case 98:
      return SharedNormalizer([] { return StringNormalizer("%.1fm", F(0.0f), F(15000.0f)); });
    case 99: {
      // The flag separates the two directions: false here and true for category 101. Both
      // categories have the numeric range 0 to 12.
      static const HighLowPassMapControlPointValueNormalizer sLowPass(false);
      return NormalizerRef(&sLowPass, false);
    }
    case 100:
      return SharedNormalizer([] { return StringNormalizer("%.2fHz", F(32.0f), F(20000.0f)); });
    case 101: {
      static const HighLowPassMapControlPointValueNormalizer sHighPass(true);
      return NormalizerRef(&sHighPass, false);
    }
    case 102:
      return SharedNormalizer([] { return StringNormalizer("%.2fHz", F(16.0f), F(10000.0f)); });
    case 103:
      return SharedMap([](Map& m) { AddLoudspeakerPresets(m); });
    case 104:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(10.0f), F(99.0f)); });
    case 105:
      // Category 105 is numeric 0 to 1, so these two texts cover it completely.
      return SharedMap([](Map& m) { AddPairs(m, {{0, "Beam Spread"}, {1, "Steer Up"}}); });
    case 106:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(1), I32(2)); });
    case 107:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(8), I32(32)); });
    case 108:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(1), I32(32)); });
    case 109:
      return SharedNormalizer([] { return StringNormalizer("%i", I32(1), I32(16)); });
    case 110:
      // The nine models take raw values 0 to 8, the same range as the numeric normalizer for
      // category 110.
      return SharedMap([](Map& m) { AddLoudspeakerModels(m); });
    case 111:
      // Ends at 20 dB like the matrix row level pair, where category 12 ends at 10.
      return SharedNormalizer([] { return DecibelStringNormalizer(-90.0f, 20.0f); });
    case 115:
      // %lli is followed by the literal "ns", so the lower end is shown as "250000ns".
      return SharedNormalizer([] { return StringNormalizer("%llins", I64(250000), I64(2000000)); });
    // Uses the same expression as the numeric normalizer, so both ranges end at the same float. A
    // decimal literal on one side could round to a neighbouring value.
    case 117:
      // The diagonal of a 1000 by 1000 square, computed in single precision (1414.2135).
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(0.0f), F(std::sqrt(2.0f) * 1000.0f)); });
    case 118:
      return SharedNormalizer([] { return StringNormalizer("%.2f", F(-180.0f), F(180.0f)); });
    // Unlisted categories get a null reference and no log entry, so the caller has to check before
    // asking for a text.
    default:
      return NormalizerRef();
  }
}

}  // namespace orvacommon
