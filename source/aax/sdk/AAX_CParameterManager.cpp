/*
 * Parameters live in a vector, whose positions serve as indices, beside a map from identifier to
 * position. A look-up by identifier goes through the map to an index and then through the bounds
 * check of GetParameter, so the -1 of an unknown identifier comes out as null.
 */
#include "aax/sdk/AAX_CParameterManager.h"

void AAX_CParameterManager::SetAutomationDelegate(AAX_IAutomationDelegate* delegate) {
  mDelegate = delegate;
  for (auto& parameter : mParameters) parameter->SetAutomationDelegate(delegate);
}

AAX_Result AAX_CParameterManager::AddParameter(AAX_IParameter* parameter) {
  // Owned from here on, so the early returns below delete a rejected parameter.
  std::unique_ptr<AAX_IParameter> owned(parameter);
  if (!owned) return AAX_ERROR_NULL_ARGUMENT;
  if (mIndexById.count(owned->Identifier()) != 0) return AAX_ERROR_DUPLICATE_PARAMETER_ID;
  owned->SetAutomationDelegate(mDelegate);
  // The key views the identifier of the parameter as kept here: added to the list first.
  const int32_t index = NumParameters();
  mParameters.push_back(std::move(owned));
  mIndexById.emplace(std::string_view(mParameters.back()->Identifier()), index);
  return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters() {
  // The index goes first: its keys view strings inside the parameters that the next line destroys.
  mIndexById.clear();
  mParameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const {
  return GetParameter(GetParameterIndex(id));
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
  if ((index < 0) || (index >= NumParameters())) return nullptr;
  return mParameters[static_cast<size_t>(index)].get();
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const {
  if (id == nullptr) return -1;
  const auto found = mIndexById.find(std::string_view(id));
  return (found == mIndexById.end()) ? -1 : found->second;
}
