/*
 * Follows the host's view container for a plug-in's GUI and turns each change of it into the
 * create and delete hooks. Initialize stores its pointers before it calls CreateViewContents, so
 * the hook can use them. Uninitialize goes through SetViewContainer first, so the view comes down
 * while those pointers are still set.
 */
#include "aax/sdk/AAX_CEffectGUI.h"

AAX_CEffectGUI::AAX_CEffectGUI() = default;
AAX_CEffectGUI::~AAX_CEffectGUI() = default;

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters, AAX_IController* controller) {
  if (effectParameters == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  mEffectParameters = effectParameters;
  mController = controller;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize() {
  SetViewContainer(nullptr);
  mEffectParameters = nullptr;
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container) {
  // The container already held calls no hook, so a repeated call neither rebuilds the view nor
  // deletes it twice.
  if (container == mViewContainer) return AAX_SUCCESS;
  // The hook runs while mViewContainer still names the old container.
  if (mViewContainer != nullptr) DeleteViewContainer();
  mViewContainer = container;
  if (mViewContainer != nullptr) CreateViewContainer();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) { return AAX_ERROR_UNIMPLEMENTED; }
AAX_Result AAX_CEffectGUI::Draw(const AAX_Rect&) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::TimerWakeup() { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID) { return AAX_SUCCESS; }
AAX_Result AAX_CEffectGUI::SetControlHighlightInfo(AAX_CParamID, bool, int32_t) { return AAX_ERROR_UNIMPLEMENTED; }

int32_t AAX_CEffectGUI::GetViewContainerType() const {
  return mViewContainer ? mViewContainer->GetType() : AAX_eViewContainer_Type_NULL;
}

void* AAX_CEffectGUI::GetViewContainerPtr() const { return mViewContainer ? mViewContainer->GetPtr() : nullptr; }
