// AAX_ITransport: the host's transport as one instance sees it: tempo, meter, play state, positions,
// loop and time code. Every query answers AAX_SUCCESS with its values, or a failure when the host
// has no such information (the outputs are then untouched). Any thread may ask.
#ifndef AAX_SDK_AAX_ITRANSPORT_H
#define AAX_SDK_AAX_ITRANSPORT_H

#include <cstdint>

#include "aax/sdk/AAX_Result.h"

/** Ticks per quarter note of the host's tick positions. */
constexpr int64_t AAX_kTicksPerQuarter = 960000;

/** Time-code rates of GetTimeCodeInfo; other codes mean a rate the host cannot name. */
enum AAX_ETimeCodeRate : int32_t {
  AAX_eTimeCodeRate_Unknown = 0,
  AAX_eTimeCodeRate_24 = 1,
  AAX_eTimeCodeRate_25 = 2,
  AAX_eTimeCodeRate_2997NonDrop = 3,
  AAX_eTimeCodeRate_2997Drop = 4,
  AAX_eTimeCodeRate_30NonDrop = 5,
  AAX_eTimeCodeRate_30Drop = 6,
  AAX_eTimeCodeRate_23976 = 7,
};

class AAX_ITransport {
 public:
  virtual ~AAX_ITransport() = default;

  /** Beats per minute. */
  virtual AAX_Result GetCurrentTempo(double* outBpm) const = 0;
  virtual AAX_Result GetCurrentMeter(int32_t* outNumerator, int32_t* outDenominator) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* outIsPlaying) const = 0;
  /** The play position in samples of the host's timeline. */
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* outSamples) const = 0;
  /** The start of the timeline selection in samples; a failure when nothing is selected. */
  virtual AAX_Result GetTimelineSelectionStartPosition(int64_t* outSamples) const = 0;
  /** The play position in ticks (AAX_kTicksPerQuarter per quarter note). */
  virtual AAX_Result GetCurrentTickPosition(int64_t* outTicks) const = 0;
  /** Whether the host loops, and the loop's range in ticks. */
  virtual AAX_Result GetCurrentLoopPosition(bool* outLooping, int64_t* outStartTicks, int64_t* outEndTicks) const = 0;
  /** The time-code rate (AAX_ETimeCodeRate) and the edit origin: the time-code start of the
   *  timeline in samples. */
  virtual AAX_Result GetTimeCodeInfo(int32_t* outRate, int64_t* outOriginSamples) const = 0;
};

#endif
