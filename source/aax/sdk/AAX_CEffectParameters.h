// AAX_CEffectParameters: the base of a plug-in's effect-parameters object. It answers every slot of
// AAX_IEffectParameters from the instance's host parameters (its parameter manager), keeps one
// state chunk of its own with their values, counts its own changes, feeds the data input ports
// through its packet dispatcher, and leaves the rest to the plug-in: EffectInit after Initialize,
// and whichever slots the plug-in overrides.
//
// The base's own behaviour, where a plug-in does not override it:
// - Unknown parameter identifiers answer AAX_ERROR_INVALID_PARAMETER_ID, null outputs
//   AAX_ERROR_NULL_ARGUMENT; parameter texts come from each parameter's display, and a text that is
//   not a value of it answers AAX_ERROR_INVALID_STRING_VALUE.
// - SetParameterNormalizedValue is the plug-in's change (posted to the host);
//   UpdateParameterNormalizedValue is the host's (stored only). Both, the relative change and a
//   restored chunk count as changes in GetNumberOfChanges.
// - One chunk, id AAX_CEffectParameters::kParameterChunkID, index 0: every host parameter's identifier
//   and normalised value. Its size depends only on the set of parameters, not their values.
//   Other ids answer AAX_ERROR_INVALID_CHUNK_ID, other indices AAX_ERROR_INVALID_CHUNK_INDEX.
// - Uninitialize removes every host parameter and packet registration and forgets the controller.
// - ResetFieldData zeroes the block; notifications are taken and ignored; curves are unimplemented.
//
// Threads: as AAX_IEffectParameters says; the change count is atomic.
#ifndef AAX_SDK_AAX_CEFFECTPARAMETERS_H
#define AAX_SDK_AAX_CEFFECTPARAMETERS_H

#include <atomic>
#include <cstdint>
#include <string>

#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_CPacketDispatcher.h"
#include "aax/sdk/AAX_CParameterManager.h"
#include "aax/sdk/AAX_IEffectParameters.h"

class AAX_CEffectParameters : public AAX_IEffectParameters {
 public:
  /** The id of the base's own chunk. */
  static constexpr uint32_t kParameterChunkID = AAX_FourCharCode("prmv");

  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override;
  AAX_Result NotificationReceived(uint32_t type, const void* data, uint32_t size) override;

  AAX_Result GetNumberOfParameters(int32_t* outCount) override;
  AAX_Result GetMasterBypassParameter(std::string* outId) override;
  AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* outAutomatable) override;
  AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* outSteps) override;
  AAX_Result GetParameterName(AAX_CParamID id, std::string* outName) override;
  AAX_Result GetParameterNameOfLength(AAX_CParamID id, std::string* outName, int32_t maxLength) override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* outValue) override;
  AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* outType) override;
  AAX_Result GetParameterOrientation(AAX_CParamID id, AAX_EParameterOrientation* outOrientation) override;
  AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* outIndex) override;
  AAX_Result GetParameterIDFromIndex(int32_t index, std::string* outId) override;
  AAX_Result GetParameterValueString(AAX_CParamID id, std::string* outText, int32_t maxLength) override;
  AAX_Result GetParameterValueFromString(AAX_CParamID id, double* outValue, const std::string& text) override;
  AAX_Result GetParameterStringFromValue(AAX_CParamID id, double value, std::string* outText,
                                         int32_t maxLength) override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* outValue) override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result SetParameterNormalizedRelative(AAX_CParamID id, double delta) override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;

  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) override;
  AAX_Result GenerateCoefficients() override;

  AAX_Result GetNumberOfChunks(int32_t* outCount) override;
  AAX_Result GetChunkIDFromIndex(int32_t index, uint32_t* outChunkId) override;
  AAX_Result GetChunkSize(uint32_t chunkId, uint32_t* outSize) override;
  AAX_Result GetChunk(uint32_t chunkId, AAX_SPlugInChunk* outChunk) override;
  AAX_Result SetChunk(uint32_t chunkId, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* outIsEqual) override;
  AAX_Result GetNumberOfChanges(int32_t* outChanges) override;

  AAX_Result GetCurveData(uint32_t curveType, const float* inValues, uint32_t count, float* outValues) override;
  AAX_Result GetCurveDataMeterIds(uint32_t curveType, uint32_t* outXMeterId, uint32_t* outYMeterId) override;
  AAX_Result GetCurveDataDisplayRange(uint32_t curveType, float* outXMin, float* outXMax, float* outYMin,
                                      float* outYMax) override;

 protected:
  /** Called by Initialize once the controller is known; its result is Initialize's. */
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  /** Null before Initialize and after Uninitialize. */
  AAX_IController* Controller() const { return mController; }
  AAX_ITransport* Transport() const { return mController ? mController->Transport() : nullptr; }
  AAX_CParameterManager& ParameterManager() { return mParameterManager; }
  const AAX_CParameterManager& ParameterManager() const { return mParameterManager; }
  AAX_CPacketDispatcher& PacketDispatcher() { return mPacketDispatcher; }

  /** The base's own change count (GetNumberOfChanges of the base). */
  void IncrementChangeCount() { mNumChanges.fetch_add(1); }

 private:
  /** The base chunk's bytes for the current parameters. */
  std::string SerializeParameterChunk() const;

  AAX_CLiveObject mLive;
  AAX_IController* mController = nullptr;
  AAX_CParameterManager mParameterManager;
  AAX_CPacketDispatcher mPacketDispatcher;
  std::atomic<int32_t> mNumChanges{0};
};

#endif
