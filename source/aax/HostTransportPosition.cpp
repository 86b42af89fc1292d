/*
 * Asks the host's transport one question after another and gathers the converted answers in a
 * PositionInfo returned by value. A failed query leaves its field unset or at a fallback and does
 * not stop the later ones. The play state must be read before the sample position, because it
 * chooses where that position comes from.
 */
#include "aax/HostTransportPosition.h"

namespace AAXClasses {

namespace {

using juce::AudioPlayHead;

// A double, so that dividing whole ticks keeps fractions of a quarter note: half this many ticks
// gives 0.5.
constexpr double kTicksPerQuarter = static_cast<double>(AAX_kTicksPerQuarter);

}  // namespace

juce::Optional<AudioPlayHead::FrameRate> frameRateFromTimeCodeRate(int32_t rate) {
  switch (rate) {
    case AAX_eTimeCodeRate_24: return AudioPlayHead::FrameRate(AudioPlayHead::fps24);
    case AAX_eTimeCodeRate_25: return AudioPlayHead::FrameRate(AudioPlayHead::fps25);
    case AAX_eTimeCodeRate_2997NonDrop: return AudioPlayHead::FrameRate(AudioPlayHead::fps2997);
    case AAX_eTimeCodeRate_2997Drop: return AudioPlayHead::FrameRate(AudioPlayHead::fps2997drop);
    case AAX_eTimeCodeRate_30NonDrop: return AudioPlayHead::FrameRate(AudioPlayHead::fps30);
    case AAX_eTimeCodeRate_30Drop: return AudioPlayHead::FrameRate(AudioPlayHead::fps30drop);
    case AAX_eTimeCodeRate_23976: return AudioPlayHead::FrameRate(AudioPlayHead::fps23976);
    default: return {};
  }
}

AudioPlayHead::PositionInfo positionFromHostTransport(const AAX_ITransport& transport, double sampleRate) {
  AudioPlayHead::PositionInfo info;

  double bpm = 0.0;
  if (transport.GetCurrentTempo(&bpm) == AAX_SUCCESS) info.setBpm(bpm);

  int32_t numerator = 4;
  int32_t denominator = 4;
  // Both are reset, as a failed call may have changed one of them.
  if (transport.GetCurrentMeter(&numerator, &denominator) != AAX_SUCCESS) numerator = denominator = 4;
  info.setTimeSignature(AudioPlayHead::TimeSignature{numerator, denominator});

  bool playing = false;
  if (transport.IsTransportPlaying(&playing) != AAX_SUCCESS) playing = false;
  info.setIsPlaying(playing);
  info.setIsRecording(false);

  int64_t samples = 0;
  int64_t selectionStart = 0;
  bool haveSamples = false;
  // While playing, or when the selection query fails, the current sample location is read instead.
  if (!playing && (transport.GetTimelineSelectionStartPosition(&selectionStart) == AAX_SUCCESS)) {
    samples = selectionStart;
    haveSamples = true;
  } else {
    haveSamples = (transport.GetCurrentNativeSampleLocation(&samples) == AAX_SUCCESS);
  }
  if (haveSamples) {
    info.setTimeInSamples(samples);
    // 96000 samples at 48000 per second give 2.0 seconds.
    if (sampleRate > 0.0) info.setTimeInSeconds(static_cast<double>(samples) / sampleRate);
  }

  int64_t ticks = 0;
  if (transport.GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
    info.setPpqPosition(static_cast<double>(ticks) / kTicksPerQuarter);

  bool looping = false;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  if (transport.GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) == AAX_SUCCESS) {
    info.setIsLooping(looping);
    // The range is passed on even when looping is off.
    info.setLoopPoints(AudioPlayHead::LoopPoints{static_cast<double>(loopStart) / kTicksPerQuarter,
                                                 static_cast<double>(loopEnd) / kTicksPerQuarter});
  }

  int32_t rate = 0;
  int64_t originSamples = 0;
  if (transport.GetTimeCodeInfo(&rate, &originSamples) == AAX_SUCCESS) {
    // An unlisted code gives an empty value here, yet the edit origin is still set.
    info.setFrameRate(frameRateFromTimeCodeRate(rate));
    if (sampleRate > 0.0) info.setEditOriginTime(static_cast<double>(originSamples) / sampleRate);
  }
  return info;
}

}  // namespace AAXClasses
