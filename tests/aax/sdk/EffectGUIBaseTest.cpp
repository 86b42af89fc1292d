// The GUI base: which of the plug-in's hooks run when the host initialises it and gives or takes
// its view container, and what it answers by itself.
#include <gtest/gtest.h>

#include <string>

#include "HostController.h"
#include "OffscreenViewContainer.h"
#include "aax/sdk/AAX_CEffectGUI.h"
#include "aax/sdk/AAX_CEffectParameters.h"

namespace {

// Each hook appends its name and a blank to one string, so a single comparison checks both order
// and number of calls. The type is read inside the create hook, which shows that the container is
// already in place when the hook runs.
class HookRecordingGUI : public AAX_CEffectGUI {
 public:
  std::string hooks;
  int32_t typeSeen = -1;

 protected:
  void CreateViewContents() override { hooks += "contents "; }
  void CreateViewContainer() override {
    hooks += "create ";
    typeSeen = GetViewContainerType();
  }
  void DeleteViewContainer() override { hooks += "delete "; }
};

TEST(EffectGUIBase, CallsTheHooksAsTheHostGivesAndTakesTheContainer) {
  aaxhost::HostController controller;
  AAX_CEffectParameters effect;
  aaxhost::OffscreenViewContainer first;
  aaxhost::OffscreenViewContainer second;
  HookRecordingGUI gui;

  EXPECT_EQ(gui.Initialize(nullptr, &controller), AAX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(gui.hooks, "");
  EXPECT_EQ(gui.Initialize(&effect, &controller), AAX_SUCCESS);
  EXPECT_EQ(gui.SetViewContainer(&first), AAX_SUCCESS);
  EXPECT_EQ(gui.SetViewContainer(&first), AAX_SUCCESS);  // the same one again: nothing
  EXPECT_EQ(gui.SetViewContainer(&second), AAX_SUCCESS);
  EXPECT_EQ(gui.SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(gui.SetViewContainer(&first), AAX_SUCCESS);
  EXPECT_EQ(gui.Uninitialize(), AAX_SUCCESS);
  // After "contents", the first container gives "create", the second "delete create", null
  // "delete", the first again "create", and Uninitialize the last "delete".
  EXPECT_EQ(gui.hooks, "contents create delete create delete create delete ");
  EXPECT_EQ(gui.typeSeen, AAX_eViewContainer_Type_Offscreen);

  AAX_Point size;
  // Asked after Uninitialize, so these answers need neither a container nor an effect: size and
  // highlight are left to the plug-in, while drawing, timer and parameter news are accepted
  // without effect on the result.
  EXPECT_EQ(gui.GetViewSize(&size), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(gui.SetControlHighlightInfo("Gain", true, AAX_eHighlightColor_Red), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(gui.Draw(AAX_Rect()), AAX_SUCCESS);
  EXPECT_EQ(gui.TimerWakeup(), AAX_SUCCESS);
  EXPECT_EQ(gui.ParameterUpdated("Gain"), AAX_SUCCESS);
}

}  // namespace
