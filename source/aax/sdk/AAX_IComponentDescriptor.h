// AAX_IComponentDescriptor: one component of an effect, as the plug-in describes it to the host
// during registration: the fields of its algorithm context (each one pointer-sized slot, by field
// index), its auxiliary output stems and its audio procedures. Made by the effect descriptor and
// owned by the host; used only while registration runs, on the registering thread.
#ifndef AAX_SDK_AAX_ICOMPONENTDESCRIPTOR_H
#define AAX_SDK_AAX_ICOMPONENTDESCRIPTOR_H

#include <cstdint>

#include "aax/sdk/AAX_IPropertyMap.h"
#include "aax/sdk/AAX_Result.h"

/** The native audio procedure: called with the range [contextsBegin, contextsEnd) of algorithm
 *  contexts, one per instance to render; each context is the instance's array of field slots. */
typedef void (*AAX_NativeProcessProc)(void* const* contextsBegin, void* const* contextsEnd);

typedef uint32_t AAX_CFieldIndex;

class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;

  /** The slot points to the array of input channel sample pointers (32-bit float samples). */
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  /** The slot points to the array of output channel sample pointers. */
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  /** The slot points to a signed 32-bit sample count of the call. */
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  /** The slot points to the latest packet of packetSize bytes that the plug-in posted for it. */
  virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) = 0;
  /** The slot points to a block of size bytes that the plug-in fills through ResetFieldData. */
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) = 0;
  /** The slot points to an array of count meter taps (floats), one per meter type id. */
  virtual AAX_Result AddMeters(AAX_CFieldIndex field, const uint32_t* meterIds, uint32_t count) = 0;
  /** The slot points to the side-chain input's samples (32-bit float). */
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  /** An output stem beside the main one, with its stem-format code and a name for the host. */
  virtual AAX_Result AddAuxOutputStem(int32_t stemFormat, const char* name) = 0;

  /** A new, empty property map owned by the host (null when the host gives none). */
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  /** The native procedure, with the properties it runs under (the map as filled at this call). */
  virtual AAX_Result AddProcessProcNative(AAX_NativeProcessProc proc, const AAX_IPropertyMap* properties) = 0;
  /** The procedure of the console's DSP engine, by library file name and entry symbol. */
  virtual AAX_Result AddProcessProcDSP(const char* libraryName, const char* entrySymbol,
                                       const AAX_IPropertyMap* properties) = 0;
};

#endif
