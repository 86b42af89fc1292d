/*
 * Maps test signal numbers to names and back. Names come straight from a table indexed by the
 * number, while typed text is matched loosely by fragments, so abbreviations work. Presets are the
 * signal numbers themselves.
 */
#include "norm/valueparse/ChannelTestAudioTypeStringNormalizer.h"

#include "norm/DisplayNormalizerSupport.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::status_t;
using zorbel::uint32;

namespace {

// These numbers index kSignalNames, so both lists must keep the same order.
enum : int32 { kVoice = 0, kVoiceAndPink, kPinkNoise, kLogSweep, kPinkPulse, kNumSignals };

const char* const kSignalNames[kNumSignals] = {"Voice", "Voice+Pink", "Pink Noise", "Log Sweep", "Pink Pulse"};

}  // namespace

ControlPointValue ChannelTestAudioTypeStringNormalizer::Normalize(const ControlPointValue& raw,
                                                                  const uint32& flags) const {
  (void)flags;
  return NameOfIndex(raw, kSignalNames, kNumSignals);
}

ControlPointValue ChannelTestAudioTypeStringNormalizer::Denormalize(const ControlPointValue& value,
                                                                    const uint32& flags) const {
  (void)flags;
  const zorbel::String& text = TextOf(value);
  // Matches a fragment anywhere in the text, in either case.
  auto has = [&](const char* word) { return text.IndexOfIgnoreCase(word) >= 0; };
  // The tests go from the most specific words to single letters.
  if (has("+") || (has("v") && (has("no") || has("p")))) return ControlPointValue(int32(kVoiceAndPink));
  // Has to precede the test for "p", because "Log Sweep" contains that letter and would read as
  // pink noise.
  if (has("log") || has("sw")) return ControlPointValue(int32(kLogSweep));
  // "Pink Pulse" and "Pink Noise" share their first word; "pu" separates them before the lone "p"
  // is tried.
  if (has("pu")) return ControlPointValue(int32(kPinkPulse));
  if (has("v")) return ControlPointValue(int32(kVoice));
  if (has("p") || has("8")) return ControlPointValue(int32(kPinkNoise));
  return ControlPointValue();
}

status_t ChannelTestAudioTypeStringNormalizer::GetPresetValues(uint32 maxCount,
                                                               zorbel::Queue<ControlPointValue>& values) const {
  return AppendIndexPresetValues(values, (maxCount < uint32(kNumSignals)) ? maxCount : uint32(kNumSignals));
}

}  // namespace orvacommon
