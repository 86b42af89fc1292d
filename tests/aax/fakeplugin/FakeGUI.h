// fakeplugin::FakeGUI: the fake plug-in's view: 400 x 300 points, asked of the host when it gives a
// container, and known only while there is one. Records the hooks the base called.
#ifndef FAKEPLUGIN_FAKEGUI_H
#define FAKEPLUGIN_FAKEGUI_H

#include "aax/sdk/AAX_CEffectGUI.h"

namespace fakeplugin {

class FakeGUI : public AAX_CEffectGUI {
 public:
  static constexpr float kWidth = 400.0f;
  static constexpr float kHeight = 300.0f;

  ~FakeGUI() override;
  static AAX_IEffectGUI* Create();

  AAX_Result GetViewSize(AAX_Point* outSize) override;

 protected:
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

 private:
  bool mShown = false;
};

}  // namespace fakeplugin

#endif
