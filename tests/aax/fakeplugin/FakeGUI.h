// fakeplugin::FakeGUI: the fake plug-in's view: 400 x 300 points (times the fake framework's global
// scale factor), asked of the host when it gives a container, and known only while there is one.
// It has a button "ok" and a text field "field" for the fake diagnostics service, which counts the
// clicks, keeps the text typed and counts the Returns.
#ifndef FAKEPLUGIN_FAKEGUI_H
#define FAKEPLUGIN_FAKEGUI_H

#include <string>

#include "aax/sdk/AAX_CEffectGUI.h"

namespace fakeplugin {

class FakeGUI : public AAX_CEffectGUI {
 public:
  static constexpr float kWidth = 400.0f;
  static constexpr float kHeight = 300.0f;

  ~FakeGUI() override;
  static AAX_IEffectGUI* Create();

  AAX_Result GetViewSize(AAX_Point* outSize) override;

  bool IsShown() const { return mShown; }
  int clicks = 0;
  int returns = 0;
  std::string fieldText;

  /** The fake framework's global scale factor, 1 at start; the sizes follow it. */
  static float sGlobalScaleFactor;

 protected:
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

 private:
  bool mShown = false;
};

}  // namespace fakeplugin

#endif
