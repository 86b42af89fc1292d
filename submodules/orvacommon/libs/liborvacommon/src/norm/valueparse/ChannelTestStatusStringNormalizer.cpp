/*
 * Maps the four states to names and reads them back from words found anywhere in typed text. The
 * state number is the index into kStateNames, and presets are those same numbers.
 */
#include "norm/valueparse/ChannelTestStatusStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

const char* const kStateNames[] = {"Stop", "Pause", "Start", "Loop"};
constexpr uint32 kNumStates = sizeof(kStateNames) / sizeof(kStateNames[0]);

struct StateWord {
  const char* word;  // lower case
  int32 state;
};

// The first entry found wins, so the order settles texts with several words: "start loop" gives 2,
// not 3. "paus" covers "pause" and "pausing", and "play" is a second word for the state shown as
// "Start".
const StateWord kStateWords[] = {{"stop", 0}, {"paus", 1}, {"play", 2}, {"start", 2}, {"loop", 3}};

}  // namespace

ControlPointValue ChannelTestStatusStringNormalizer::Normalize(const ControlPointValue& raw,
                                                               const uint32& flags) const {
  (void)flags;
  return NameOfIndex(raw, kStateNames, kNumStates);
}

ControlPointValue ChannelTestStatusStringNormalizer::Denormalize(const ControlPointValue& value,
                                                                 const uint32& flags) const {
  (void)flags;
  // Lowered once here because the table words are lower case and the search below does not ignore
  // case.
  const zorbel::String text = TextOf(value).ToLowerCase();
  for (const StateWord& w : kStateWords) {
    if (text.IndexOf(w.word) >= 0) return ControlPointValue(w.state);
  }
  return ControlPointValue();
}

status_t ChannelTestStatusStringNormalizer::GetPresetValues(uint32 maxCount,
                                                            zorbel::Queue<ControlPointValue>& values) const {
  return AppendIndexPresetValues(values, (maxCount < kNumStates) ? maxCount : kNumStates);
}

}  // namespace orvacommon
