// Fuzzes the display normalizers' text readers and writers: a text typed by an operator, or a
// string value that the system sent, goes through the display normalizer of a value category in
// both directions and through its typing filter. None may crash, read or write out of bounds,
// overflow, or recurse without end; a text read back must show again, and showing it again and
// reading that must give the same value (the texts a normalizer writes are texts it reads).
//
// Input: byte 0 picks the value category (0 to 119), byte 1 the time-code format (low nibble) and
// the flags word (bit 4: relative), the rest is the text (up to its first NUL).
#include <cstdint>
#include <string>

#include "../FuzzSupport.h"
#include "norm/CoreDisplayNormalizers.h"
#include "util/Queue.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint32;

namespace {

constexpr uint32 kNumCategories = 120;
constexpr uint32 kMaxPresets = 200;

// Categories whose shown text reads back to the same value once the value is one the normalizer
// itself produced (the normalizers that round, clamp or pick the nearest entry settle after one
// trip). The others show more or less than they read (time codes of other formats, facts,
// geometries, words that stand for ranges).
bool ReadsItsOwnTexts(uint32 category) {
  switch (category) {
    case 4:
    case 11:
    case 17:
    case 25:
    case 33:
    case 36:
    case 51:
    case 58:
    case 62:
    case 68:
    case 70:
    case 75:
    case 89:
    case 94:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32 category = data[0] % kNumCategories;
  const uint32 format = data[1] & 0x0F;
  const uint32 flags = (data[1] & 0x10) ? 1 : 0;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  const ConstControlPointValueNormalizerRef ref = GetDisplayNormalizerForValueCategory(category, format);
  const IControlPointValueNormalizer* n = ref();
  if (n == nullptr) return 0;

  const ControlPointValue typed(text.c_str());
  const ControlPointValue raw = n->Denormalize(typed, flags);
  const ControlPointValue shown = n->Normalize(raw, flags);
  (void)n->Normalize(typed, flags).ToString(false);
  (void)raw.ToString(false);

  if (ReadsItsOwnTexts(category) && (flags == 0) && (raw.GetType() != 0)) {
    const ControlPointValue again = n->Denormalize(shown, flags);
    const ControlPointValue shownAgain = n->Normalize(again, flags);
    Check(n->Denormalize(shownAgain, flags) == again, "a shown value reads back to itself");
  }

  zorbel::String edit(text.c_str());
  for (const char* key : {".", "-", "+", "i", "5", ":", "C"}) (void)n->HandleKeyPress(edit, key);
  zorbel::String fromText(text.c_str());
  (void)n->HandleKeyPress(fromText, zorbel::String(text.c_str()));

  zorbel::Queue<ControlPointValue> presets;
  (void)n->GetPresetValues(kMaxPresets, presets);
  Check(presets.GetNumItems() <= kMaxPresets, "preset count");
  return 0;
}
