// AAX_CParameterManager: the host parameters of one instance, in the order they were added, found
// by identifier or index. Owns them. Parameters are added and removed while the host initialises
// or uninitialises the instance and only read at all other times, from any thread, without a lock.
#ifndef AAX_SDK_AAX_CPARAMETERMANAGER_H
#define AAX_SDK_AAX_CPARAMETERMANAGER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "aax/sdk/AAX_IAutomationDelegate.h"
#include "aax/sdk/AAX_IParameter.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_CParameterManager {
 public:
  AAX_CParameterManager() = default;
  AAX_CParameterManager(const AAX_CParameterManager&) = delete;
  AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

  /** The host's delegate for every parameter, those added later included; null detaches them. */
  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate);
  /** The delegate set last; null when none is (before Initialize, after Uninitialize). */
  AAX_IAutomationDelegate* GetAutomationDelegate() const { return mDelegate; }

  /** Takes ownership in every case. AAX_ERROR_NULL_ARGUMENT for null; AAX_ERROR_DUPLICATE_PARAMETER_ID
   *  (and the parameter deleted) when one with the same identifier is already there. */
  AAX_Result AddParameter(AAX_IParameter* parameter);
  void RemoveAllParameters();

  int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
  /** Null when none has the identifier (or a null identifier). */
  AAX_IParameter* GetParameterByID(AAX_CParamID id) const;
  /** Null outside 0..NumParameters()-1. */
  AAX_IParameter* GetParameter(int32_t index) const;
  /** -1 when none has the identifier. */
  int32_t GetParameterIndex(AAX_CParamID id) const;

 private:
  std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
  // Keyed by views of the owned parameters' identifiers (which live as long as their parameter), so
  // that a look-up by the host's C string copies nothing: every value change looks one up.
  std::unordered_map<std::string_view, int32_t> mIndexById;
  AAX_IAutomationDelegate* mDelegate = nullptr;
};

#endif
