// AAX_CEffectGUI: the base of a plug-in's GUI object. It keeps the instance's effect parameters,
// the controller and the host's view container, and calls the plug-in's hooks: CreateViewContents
// once initialised, CreateViewContainer when the host gives a container, DeleteViewContainer before
// the container goes (a new one, none, or Uninitialize). A plug-in's destructor must take its view
// down itself: the base cannot call the hook from its own destructor.
//
// The base answers AAX_ERROR_UNIMPLEMENTED for the view size and the highlight, and AAX_SUCCESS for
// drawing, timer and parameter notices. Lives on the message thread.
#ifndef AAX_SDK_AAX_CEFFECTGUI_H
#define AAX_SDK_AAX_CEFFECTGUI_H

#include <cstdint>

#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI {
 public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  /** AAX_ERROR_NULL_ARGUMENT without effect parameters. */
  AAX_Result Initialize(AAX_IEffectParameters* effectParameters, AAX_IController* controller) override;
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  AAX_Result GetViewSize(AAX_Point* outSize) override;
  AAX_Result Draw(const AAX_Rect& area) override;
  AAX_Result TimerWakeup() override;
  AAX_Result ParameterUpdated(AAX_CParamID id) override;
  AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t color) override;

 protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}

  /** Null before Initialize and after Uninitialize. */
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IController* GetController() const { return mController; }
  /** Null while the host gives no container. */
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
  /** AAX_eViewContainer_Type_NULL without a container. */
  int32_t GetViewContainerType() const;
  void* GetViewContainerPtr() const;

 private:
  AAX_CLiveObject mLive;
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IController* mController = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};

#endif
