// AAX_IEffectParameters: the plug-in's side of one instance, as the host calls it: life cycle,
// notifications, host parameters, the fields of the algorithm context, state chunks, change count
// and response curves. Made by the effect's procedure AAX_ProcPtrID_Create_EffectParameters and
// deleted by the host. The host calls it from its own threads; Initialize comes first and
// Uninitialize last, and neither overlaps any other call.
//
// Outputs are untouched when a call fails. Texts come back as std::string, parameter identifiers
// go in as zero-terminated texts.
#ifndef AAX_SDK_AAX_IEFFECTPARAMETERS_H
#define AAX_SDK_AAX_IEFFECTPARAMETERS_H

#include <cstdint>
#include <string>

#include "aax/sdk/AAX_IComponentDescriptor.h"
#include "aax/sdk/AAX_IController.h"
#include "aax/sdk/AAX_IObject.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_SPlugInChunk.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IEffectParameters : public AAX_IObject {
 public:
  // ---- Life cycle
  /** The host's controller stays valid until Uninitialize returns. */
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  /** A notification (AAX_eNotificationEvent_*) with its data, if any. */
  virtual AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) = 0;

  // ---- Host parameters
  virtual AAX_Result GetNumberOfParameters(int32_t* outCount) = 0;
  virtual AAX_Result GetMasterBypassParameter(std::string* outId) = 0;
  virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* outAutomatable) = 0;
  virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* outSteps) = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, std::string* outName) = 0;
  virtual AAX_Result GetParameterNameOfLength(AAX_CParamID id, std::string* outName, int32_t maxLength) = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* outValue) = 0;
  virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* outType) = 0;
  virtual AAX_Result GetParameterOrientation(AAX_CParamID id, AAX_EParameterOrientation* outOrientation) = 0;
  /** The parameter's position, or -1 with a failure when no parameter has the identifier. */
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* outIndex) = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, std::string* outId) = 0;
  /** The text of the current value, at most maxLength characters. */
  virtual AAX_Result GetParameterValueString(AAX_CParamID id, std::string* outText, int32_t maxLength) = 0;
  virtual AAX_Result GetParameterValueFromString(AAX_CParamID id, double* outValue, const std::string& text) = 0;
  virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, std::string* outText,
                                                 int32_t maxLength) = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* outValue) = 0;
  /** The plug-in's own change of a value: the host hears of it through the automation delegate. */
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
  virtual AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double delta) = 0;
  /** The host's change of a value (automation, a control surface, a restored chunk). */
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;
  virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;

  // ---- Algorithm context
  /** The host sets up a private data field of the instance's algorithm context: size bytes. */
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) = 0;
  /** Posts the packets of the data input ports whose parameters changed since the last call. */
  virtual AAX_Result GenerateCoefficients() = 0;

  // ---- State chunks
  virtual AAX_Result GetNumberOfChunks(int32_t* outCount) = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) = 0;
  /** The data size of the chunk; the host then allocates a record and asks GetChunk on the same
   *  thread. */
  virtual AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* outSize) = 0;
  virtual AAX_Result GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) = 0;
  virtual AAX_Result SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* outIsEqual) = 0;
  /** How many changes the plug-in counts; the host compares it with an earlier answer. */
  virtual AAX_Result GetNumberOfChanges(int32_t* outChanges) = 0;

  // ---- Response curves (AAX_eCurveType_*)
  virtual AAX_Result GetCurveData(uint32_t curveType, const float* inValues, uint32_t count, float* outValues) = 0;
  virtual AAX_Result GetCurveDataMeterIds(uint32_t curveType, uint32_t* outXMeterId, uint32_t* outYMeterId) = 0;
  virtual AAX_Result GetCurveDataDisplayRange(uint32_t curveType, float* outXMin, float* outXMax, float* outYMin,
                                              float* outYMax) = 0;
};

#endif
