// orvacommon::InputModeDisplayNormalizer: shows the int32 input mode of a system's input port
// (0 "None", 1 "Analog", 2 "AES3L", 3 "AES3R", 4 "AVB") and reads a typed beginning of a name back
// (type code 'norm' + 55). The free functions below name and parse the modes of a port group:
// group 0 holds the selectable ports, every other group the fixed default port.
//
// Stateless beyond its key; a shared instance may be used from any thread.
#ifndef ORVACOMMON_NORM_VALUEPARSE_INPUTMODEDISPLAYNORMALIZER_H
#define ORVACOMMON_NORM_VALUEPARSE_INPUTMODEDISPLAYNORMALIZER_H

#include "norm/IControlPointValueNormalizer.h"
#include "norm/NormalizerTypeCodes.h"

namespace orvacommon {

/** Group 0: "None", "Analog", "AES3L", "AES3R", "AVB", "???" for another mode; any other group
 *  "(default)". */
zorbel::String GetInputModeName(zorbel::int32 group, zorbel::uint32 mode);

/** Group 0: the first mode 0 to 5 (5 being "???") whose name begins with the trimmed text, ignoring
 *  case (so the empty text gives 0); 0 when none does. Any other group: 0. */
zorbel::uint32 ParseInputModeName(zorbel::int32 group, const zorbel::String& text);

/** 5 for group 0, 1 for any other group. */
zorbel::uint32 GetNumInputModes(zorbel::int32 group);

class InputModeDisplayNormalizer : public IControlPointValueNormalizer {
 public:
  /** Key -1. */
  InputModeDisplayNormalizer() = default;
  InputModeDisplayNormalizer(const InputModeDisplayNormalizer&) = default;

  zorbel::uint32 TypeCode() const override { return NORMALIZER_TYPE_INPUT_MODE_DISPLAY; }

  /** The mode's name in group 0; unset for a value that is not an int32. */
  ControlPointValue Normalize(const ControlPointValue& raw, const zorbel::uint32& flags) const override;
  /** The int32 ParseInputModeName of group 0; unset for the empty text. */
  ControlPointValue Denormalize(const ControlPointValue& value, const zorbel::uint32& flags) const override;

  /** The int32 modes 0 to min(maxCount, 5) - 1; always success. */
  zorbel::status_t GetPresetValues(zorbel::uint32 maxCount, zorbel::Queue<ControlPointValue>& values) const override;

  InputModeDisplayNormalizer* Clone() const override { return CloneOf(*this); }
};

}  // namespace orvacommon

#endif
