// AAXClasses::AlgorithmContext: the per-instance record that the host hands to the audio
// procedures: ten pointer-sized slots, one per registered field, each pointing to the field's data.
// The host owns the record and the data; the adapter fills the private fields through
// ResetFieldData and the native procedure reads them. Plain data, read on the host's render thread.
#ifndef AAX_ALGORITHMCONTEXT_H
#define AAX_ALGORITHMCONTEXT_H

#include <cstddef>
#include <cstdint>

#include "aax/sdk/AAX_IComponentDescriptor.h"

namespace AAXClasses {

class JuceAAX_Processor;

struct AlgorithmContext {
  /** Field indices, as registered for every component. */
  enum Field : AAX_CFieldIndex {
    kInputChannels = 0,      // audio input
    kOutputChannels = 1,     // audio output
    kBufferLength = 2,       // audio buffer length
    kBypass = 3,             // data input port of 4-byte packets (port type 1): the master bypass
    kInputChannelCount = 4,  // private data, 4 bytes
    kOutputChannelCount = 5, // private data, 4 bytes
    kInstance = 6,           // private data, 8 bytes
    kPrepared = 7,           // private data, 4 bytes
    kMeterTaps = 8,          // meters, or private data of 8 bytes without meters
    kSideChain = 9,          // side-chain input with a mono second input, or private data of 8 bytes
    kNumFields = 10,
  };

  /** Input channels' sample pointers (32-bit float samples). */
  float* const* inputChannels;
  /** Output channels' sample pointers. */
  float* const* outputChannels;
  /** Samples in this call. */
  int32_t* bufferLength;
  /** The bypass packet (1 bypassed, 0 not). */
  int32_t* bypass;
  /** The processor's total input channel count, written by the adapter. */
  int32_t* inputChannelCount;
  /** The processor's total output channel count, written by the adapter. */
  int32_t* outputChannelCount;
  /** The instance's adapter. */
  JuceAAX_Processor** instance;
  /** 1 once the adapter has prepared its processor for the host. */
  int32_t* prepared;
  /** The meter taps (one float each), or zeroed private data without meters. */
  float** meterTaps;
  /** The side-chain input's samples, or private data without a side chain. */
  float* sideChain;
};

static_assert(sizeof(AlgorithmContext) == AlgorithmContext::kNumFields * sizeof(void*),
              "one pointer-sized slot per field");
static_assert(offsetof(AlgorithmContext, inputChannels) == AlgorithmContext::kInputChannels * sizeof(void*), "field 0");
static_assert(offsetof(AlgorithmContext, outputChannels) == AlgorithmContext::kOutputChannels * sizeof(void*), "field 1");
static_assert(offsetof(AlgorithmContext, bufferLength) == AlgorithmContext::kBufferLength * sizeof(void*), "field 2");
static_assert(offsetof(AlgorithmContext, bypass) == AlgorithmContext::kBypass * sizeof(void*), "field 3");
static_assert(offsetof(AlgorithmContext, inputChannelCount) == AlgorithmContext::kInputChannelCount * sizeof(void*), "field 4");
static_assert(offsetof(AlgorithmContext, outputChannelCount) == AlgorithmContext::kOutputChannelCount * sizeof(void*), "field 5");
static_assert(offsetof(AlgorithmContext, instance) == AlgorithmContext::kInstance * sizeof(void*), "field 6");
static_assert(offsetof(AlgorithmContext, prepared) == AlgorithmContext::kPrepared * sizeof(void*), "field 7");
static_assert(offsetof(AlgorithmContext, meterTaps) == AlgorithmContext::kMeterTaps * sizeof(void*), "field 8");
static_assert(offsetof(AlgorithmContext, sideChain) == AlgorithmContext::kSideChain * sizeof(void*), "field 9");

}  // namespace AAXClasses

#endif
