// AAX_IEffectGUI: the plug-in's view of one instance, as the host calls it. Made by the effect's
// procedure AAX_ProcPtrID_Create_EffectGUI and deleted by the host; Initialize ties it to the
// instance's effect parameters, SetViewContainer gives it the host's window (null takes it away).
// Called on the thread that shows the view (the message thread).
#ifndef AAX_SDK_AAX_IEFFECTGUI_H
#define AAX_SDK_AAX_IEFFECTGUI_H

#include <cstdint>

#include "aax/sdk/AAX_IController.h"
#include "aax/sdk/AAX_IEffectParameters.h"
#include "aax/sdk/AAX_IObject.h"
#include "aax/sdk/AAX_IViewContainer.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IEffectGUI : public AAX_IObject {
 public:
  /** Both stay valid until Uninitialize returns. */
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters, AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* outSize) = 0;
  virtual AAX_Result Draw(const AAX_Rect& area) = 0;
  virtual AAX_Result TimerWakeup() = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
  /** color: AAX_EHighlightColor. */
  virtual AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t color) = 0;
};

#endif
