/*
 * Translates between a band type number and its name in one of several styles. Both directions go
 * through NameOf, which checks the style and type before touching the name table. Typed names may
 * be shortened, and the lowest matching type wins. The style is archived when it is not 0.
 */
#include "norm/display/EQTypeDisplayNormalizer.h"

#include <strings.h>

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kStyleField = "eqt_v";

// One row per band type, one column per name style.
const char* const kNames[EQTypeDisplayNormalizer::kNumTypes][EQTypeDisplayNormalizer::kNumStyles] = {
    {"BNDPAS", "OldBnd", "OldBandPass", "Old Band Pass"},
    {"CLOSHF", "OldLo", "OldLowShelf", "Old Low Shelf"},
    {"CHISHF", "OldHi", "OldHighShelf", "Old High Shelf"},
    {"LOPASS", "LoPass", "LowPass", "Low Pass"},
    {"HIPASS", "HiPass", "HighPass", "High Pass"},
    {"CONSKT", "Const", "ConstSkirt", "Constant Skirt"},
    {"BANDPS", "Band", "BandPass", "Band Pass"},
    {"NOTCH", "Notch", "Notch", "Notch"},
    {"PARAMT", "Paramt", "Parametric", "Parametric"},
    {"LOSHLF", "LoShlf", "LowShelf", "Low Shelf"},
    {"HISHLF", "HiShlf", "HighShelf", "High Shelf"},
    {"1LOPSS", "1stLow", "1stLowPass", "1st Order Low Pass"},
    {"1HIPSS", "1stHi", "1stHighPass", "1st Order High Pass"},
    {"UNKNWN", "Unknwn", "Unknown", "Unknown Parametric Type"},
};

// These are row numbers of kNames, in the order offered: Parametric, Low Shelf, High Shelf, Notch,
// Low Pass, High Pass, Band Pass.
const int32 kPresets[] = {8, 9, 10, 7, 3, 4, 6};

}  // namespace

// Returns null when either index is out of range. The style needs the check because SetFromArchive
// accepts any number.
const char* EQTypeDisplayNormalizer::NameOf(uint32 type) const {
  if ((mStyle < 0) || (mStyle >= kNumStyles) || (type >= kNumTypes)) return nullptr;
  return kNames[type][mStyle];
}

status_t EQTypeDisplayNormalizer::SaveToArchive(zorbel::Message& archive) const {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SaveToArchive(archive));
  return (mStyle != 0) ? archive.AddInt32(kStyleField, mStyle) : zorbel::kOK;
}

status_t EQTypeDisplayNormalizer::SetFromArchive(const zorbel::Message& archive) {
  ZRETURN_ON_ERROR(IControlPointValueNormalizer::SetFromArchive(archive));
  int32 style = 0;
  if (archive.FindInt32(kStyleField, style).IsError()) style = 0;
  mStyle = style;
  return zorbel::kOK;
}

ControlPointValue EQTypeDisplayNormalizer::Normalize(const ControlPointValue& raw, const uint32& flags) const {
  (void)flags;
  if (raw.GetType() != CPV_TYPE_INT32) return ControlPointValue();
  // The cast turns a negative type into a large unsigned number, so the single upper bound in
  // NameOf rejects it too.
  const char* name = NameOf(static_cast<uint32>(raw.GetInt32()));
  return name ? ControlPointValue(name) : ControlPointValue();
}

ControlPointValue EQTypeDisplayNormalizer::Denormalize(const ControlPointValue& value, const uint32& flags) const {
  (void)flags;
  const zorbel::String text = TextOf(value).Trimmed();
  if (text.IsEmpty()) return ControlPointValue();
  for (uint32 type = 0; type < kNumTypes; type++) {
    const char* name = NameOf(type);
    // Comparing just the typed length accepts abbreviations in any case, so row order settles
    // ties. In style 2, "low" finds LowPass (3) before LowShelf (9), while "lows" finds 9. Text
    // longer than a name does not match it.
    if (name && (strncasecmp(name, text.GetChars(), text.Length()) == 0)) return ControlPointValue(int32(type));
  }
  // Unknown text gives -1, which Normalize in turn shows as an empty value.
  return ControlPointValue(int32(-1));
}

uint32 EQTypeDisplayNormalizer::CalculateChecksum() const {
  return IControlPointValueNormalizer::CalculateChecksum() + static_cast<uint32>(mStyle);
}

status_t EQTypeDisplayNormalizer::GetPresetValues(uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const {
  const uint32 available = sizeof(kPresets) / sizeof(kPresets[0]);
  // The room helper sees both the queue and maxCount, and its result sets how many of the leading
  // presets are appended.
  return AppendPresetValues(values, kPresets, PresetRoomBelowLimit(values, maxCount, available));
}

}  // namespace orvacommon
