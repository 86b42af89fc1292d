// The host editor window over the test processor's editor, in the test host's offscreen container:
// the content built once for the adapter (never for another kind of effect parameters) and not
// shown, the view size with the global scale, the resize negotiation with a host that takes or
// refuses sizes, highlights and their colours, mouse events offered to the host only for a
// parameter's control, the modifier keys, the process's window-hook users, and the pop-up menus
// closed before the content goes.
#include <memory>
#include <string>
#include <vector>

#include "AdapterTestSupport.h"
#include "OffscreenViewContainer.h"
#include "aax/JuceAAX_GUI.h"
#include "aax/WindowHooks.h"

namespace {

using AAXClasses::JuceAAX_GUI;
using AAXClasses::JuceAAX_Processor;
using AAXClasses::WindowHooks;
using adaptertest::AdapterFixture;
using adaptertest::TestEditor;
using adaptertest::TestProcessorOptions;

TestProcessorOptions WithEditor() {
  TestProcessorOptions options;
  options.withEditor = true;
  return options;
}

std::string SizeOf(const AAX_Point& point) {
  return std::to_string(int(point.horz)) + " x " + std::to_string(int(point.vert));
}

/** The view size the GUI answers, as "W x H", or "(result N)". */
std::string ViewSize(AAX_IEffectGUI& gui) {
  AAX_Point size;
  const AAX_Result result = gui.GetViewSize(&size);
  return (result == AAX_SUCCESS) ? SizeOf(size) : "(result " + std::to_string(result) + ")";
}

std::vector<std::string> Requests(const aaxhost::OffscreenViewContainer& container) {
  std::vector<std::string> sizes;
  for (const AAX_Point& p : container.SizeRequests()) sizes.push_back(SizeOf(p));
  return sizes;
}

/** The framework's global scale factor for the scope's duration. */
struct ScopedGlobalScale {
  explicit ScopedGlobalScale(float scale) { juce::Desktop::getInstance().setGlobalScaleFactor(scale); }
  ~ScopedGlobalScale() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

/** An adapter over a processor with an editor, and its GUI. */
class EditorWindow : public AdapterFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(MakeAndInitialize(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, WithEditor()), AAX_SUCCESS);
  }
  void TearDown() override {
    gui.reset();
    AdapterFixture::TearDown();
  }

  /** Makes the GUI through the host's procedure, ties it to the adapter and, with open, gives it
   *  the container. */
  JuceAAX_GUI& Open(bool open = true) {
    gui.reset(static_cast<JuceAAX_GUI*>(JuceAAX_GUI::Create()));
    EXPECT_EQ(gui->Initialize(adapter.get(), &controller), AAX_SUCCESS);
    if (open) {
      EXPECT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    }
    return *gui;
  }
  TestEditor& Editor() { return *static_cast<TestEditor*>(gui->getContent()->getEditor()); }

  aaxhost::OffscreenViewContainer container;
  std::unique_ptr<JuceAAX_GUI> gui;
};

TEST_F(EditorWindow, AnswersTheViewSizeOnceTheContentExistsScaledByTheGlobalFactor) {
  gui.reset(static_cast<JuceAAX_GUI*>(JuceAAX_GUI::Create()));
  EXPECT_EQ(ViewSize(*gui), "(result -20004)");
  EXPECT_EQ(gui->SetControlHighlightInfo("gain", true, AAX_eHighlightColor_Red), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->GetViewSize(nullptr), AAX_ERROR_NULL_ARGUMENT);

  // Effect parameters that are not this library's adapter get no content.
  AAX_CEffectParameters stranger;
  ASSERT_EQ(gui->Initialize(&stranger, &controller), AAX_SUCCESS);
  EXPECT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(gui->getContent(), nullptr);
  EXPECT_EQ(ViewSize(*gui), "(result -20004)");
  EXPECT_EQ(gui->SetControlHighlightInfo("gain", true, AAX_eHighlightColor_Red), AAX_ERROR_NULL_OBJECT);
  gui->Uninitialize();

  Open(false);
  ASSERT_NE(gui->getContent(), nullptr) << "built as soon as the GUI knows its adapter";
  EXPECT_EQ(ViewSize(*gui), "400 x 300");
  {
    ScopedGlobalScale scale(2.0f);
    EXPECT_EQ(ViewSize(*gui), "800 x 600");
  }
  EXPECT_EQ(ViewSize(*gui), "400 x 300");
  // The container does not build it again, and does not show it: the offscreen container has no
  // window, and neither has a window-handle container that names none.
  JuceAAX_GUI::ContentWrapperComponent* built = gui->getContent();
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(gui->getContent(), built);
  EXPECT_FALSE(built->isOnDesktop());
  EXPECT_FALSE(built->isVisible());
  EXPECT_EQ(processor->getActiveEditor(), built->getEditor());
  EXPECT_TRUE(container.SizeRequests().empty()) << "the host asks; nothing is pushed at it";

  gui->SetViewContainer(nullptr);
  EXPECT_EQ(gui->getContent(), nullptr);
  EXPECT_EQ(processor->getActiveEditor(), nullptr) << "the processor knows its editor is gone";
  aaxhost::OffscreenViewContainer windowWithoutHandle;
  windowWithoutHandle.SetType(AAX_eViewContainer_Type_HWND);
  ASSERT_EQ(gui->SetViewContainer(&windowWithoutHandle), AAX_SUCCESS);
  ASSERT_NE(gui->getContent(), nullptr) << "a new container builds a new content";
  EXPECT_FALSE(gui->getContent()->isOnDesktop());
  gui->SetViewContainer(nullptr);
}

TEST_F(EditorWindow, AsksTheHostForANewEditorSizeAndKeepsTheLastSizeItTook) {
  Open();
  struct Step {
    const char* what;
    bool hostTakes;
    float scale;
    int width;
    int height;
    std::vector<std::string> requests;  // since the step began
    std::string viewSize;
    std::string editorSize;
  };
  const Step steps[] = {
      {"taken", true, 1.0f, 500, 350, {"500 x 350"}, "500 x 350", "500 x 350"},
      // Refused: the editor goes back, which asks once more for the size the host has.
      {"refused", false, 1.0f, 600, 400, {"600 x 400", "500 x 350"}, "500 x 350", "500 x 350"},
      {"taken at scale 2", true, 2.0f, 450, 300, {"900 x 600"}, "900 x 600", "450 x 300"},
      {"refused at scale 2", false, 2.0f, 200, 200, {"400 x 400", "900 x 600"}, "900 x 600", "450 x 300"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ScopedGlobalScale scale(step.scale);
    container.SetAcceptsSizeRequests(step.hostTakes);
    const size_t before = container.SizeRequests().size();
    Editor().setSize(step.width, step.height);
    const std::vector<std::string> all = Requests(container);
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), step.requests);
    EXPECT_EQ(ViewSize(*gui), step.viewSize);
    EXPECT_EQ(std::to_string(Editor().getWidth()) + " x " + std::to_string(Editor().getHeight()), step.editorSize);
    EXPECT_EQ(gui->getContent()->getLastValidSize().getWidth(), gui->getContent()->getWidth());
  }
  // The host's window changed size: the editor's size is asked for again, whatever the answer.
  const size_t before = container.SizeRequests().size();
  gui->getContent()->parentSizeChanged();
  EXPECT_EQ(container.SizeRequests().size(), before + 1);
  EXPECT_EQ(Requests(container).back(), "450 x 300");
}

TEST_F(EditorWindow, PassesHighlightsToTheEditorWithTheHostsColours) {
  Open();
  struct Case {
    const char* id;
    bool highlighted;
    int32_t colour;
    int index;  // -1: the editor hears nothing
    juce::Colour expected;
  };
  const Case cases[] = {
      {"gain", true, AAX_eHighlightColor_Red, 0, juce::Colours::red},
      {"mute", false, AAX_eHighlightColor_Blue, 1, juce::Colours::blue},
      {"mode", true, AAX_eHighlightColor_Green, 2, juce::Colours::green},
      {"gain", true, AAX_eHighlightColor_Yellow, 0, juce::Colours::yellow},
      {"gain", true, 7, 0, juce::Colours::black},
      {"nothing", true, AAX_eHighlightColor_Red, -1, {}},
      {"MasterBypassID", true, AAX_eHighlightColor_Red, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " colour " << c.colour);
    Editor().highlights.clear();
    EXPECT_EQ(gui->SetControlHighlightInfo(c.id, c.highlighted, c.colour), AAX_SUCCESS);
    if (c.index < 0) {
      EXPECT_TRUE(Editor().highlights.empty());
      continue;
    }
    ASSERT_EQ(Editor().highlights.size(), 1u);
    EXPECT_EQ(Editor().highlights[0].parameterIndex, c.index);
    EXPECT_EQ(Editor().highlights[0].isHighlighted, c.highlighted);
    EXPECT_EQ(Editor().highlights[0].suggestedColour, c.expected);
  }
}

TEST_F(EditorWindow, OffersMouseEventsOnAParametersControlToTheHostWithTheModifiers) {
  Open(false);
  auto event = [&](juce::Component& on) {
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, juce::ModifierKeys(),
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                            juce::Time::getCurrentTime(), 1, false);
  };
  JuceAAX_GUI::ContentWrapperComponent& content = *gui->getContent();
  content.mouseDown(event(Editor().gainControl));
  EXPECT_TRUE(container.MouseEvents().empty()) << "no container, no host to tell";

  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  JuceAAX_GUI::ContentWrapperComponent& shown = *gui->getContent();
  container.SetModifiers(AAX_eModifiers_Shift | AAX_eModifiers_Command);
  shown.mouseDown(event(Editor().gainControl));
  shown.mouseDrag(event(Editor().gainControl));
  container.SetModifiers(0);
  shown.mouseUp(event(Editor().gainControl));
  // Components that control no parameter, and the content itself, send nothing.
  shown.mouseDown(event(Editor().label));
  shown.mouseUp(event(Editor()));
  shown.mouseDown(event(shown));
  const std::vector<aaxhost::MouseEventRecord>& events = container.MouseEvents();
  ASSERT_EQ(events.size(), 3u);
  const aaxhost::MouseEventRecord::Kind kinds[] = {aaxhost::MouseEventRecord::kDown, aaxhost::MouseEventRecord::kDrag,
                                                   aaxhost::MouseEventRecord::kUp};
  const uint32_t modifiers[] = {AAX_eModifiers_Shift | AAX_eModifiers_Command,
                                AAX_eModifiers_Shift | AAX_eModifiers_Command, 0};
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].kind, kinds[i]);
    EXPECT_EQ(events[i].id, "gain");
    EXPECT_EQ(events[i].modifiers, modifiers[i]);
  }
}

TEST_F(EditorWindow, GivesTheFrameworkShiftAndAltFromTheHostsModifiers) {
  Open(false);
  container.SetModifiers(AAX_eModifiers_Shift);
  EXPECT_EQ(gui->getModifierKeys(), 0) << "no container yet";
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  struct Case {
    uint32_t host;
    int framework;
  };
  const Case cases[] = {
      {0, 0},
      {AAX_eModifiers_Shift, juce::ModifierKeys::shiftModifier},
      {AAX_eModifiers_Option, juce::ModifierKeys::altModifier},
      {AAX_eModifiers_Control | AAX_eModifiers_Command, 0},
      {AAX_eModifiers_Shift | AAX_eModifiers_Option | AAX_eModifiers_Control,
       juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier},
  };
  for (const Case& c : cases) {
    container.SetModifiers(c.host);
    EXPECT_EQ(gui->getModifierKeys(), c.framework) << c.host;
  }
}

TEST_F(EditorWindow, CountsTheWindowHookUsersOfTheProcessOnce) {
  ASSERT_EQ(WindowHooks::getNumUsers(), 0);
  const int installations = WindowHooks::getNumInstallations();
  std::unique_ptr<JuceAAX_Processor> secondAdapter(static_cast<JuceAAX_Processor*>(JuceAAX_Processor::Create()));
  aaxhost::OffscreenViewContainer secondContainer;
  std::unique_ptr<JuceAAX_GUI> second(static_cast<JuceAAX_GUI*>(JuceAAX_GUI::Create()));

  Open();
  EXPECT_TRUE(WindowHooks::areInstalled());
  ASSERT_EQ(second->Initialize(secondAdapter.get(), &controller), AAX_SUCCESS);
  ASSERT_EQ(second->SetViewContainer(&secondContainer), AAX_SUCCESS);
  EXPECT_EQ(WindowHooks::getNumUsers(), 2);
  EXPECT_EQ(WindowHooks::getNumInstallations(), installations + 1) << "installed once for both windows";

  gui->SetViewContainer(nullptr);
  EXPECT_EQ(WindowHooks::getNumUsers(), 1);
  EXPECT_TRUE(WindowHooks::areInstalled()) << "one window is still open";
  second.reset();  // the GUI's end takes its window down
  EXPECT_EQ(WindowHooks::getNumUsers(), 0);
  EXPECT_FALSE(WindowHooks::areInstalled());
  Open();
  EXPECT_EQ(WindowHooks::getNumInstallations(), installations + 2);
  gui.reset();
  EXPECT_FALSE(WindowHooks::areInstalled());
}

TEST_F(EditorWindow, ClosesAnOpenPopUpMenuBeforeTheContentGoes) {
  // A menu places itself on a display, even inside a parent component.
  if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    GTEST_SKIP() << "no display (and no Xvfb to start one): a pop-up menu cannot be opened without one";
  Open();
  int chosen = -1;
  juce::PopupMenu menu;
  menu.addItem(1, "One");
  menu.addItem(2, "Two");
  menu.showMenuAsync(juce::PopupMenu::Options().withParentComponent(&Editor()), [&](int result) { chosen = result; });
  ASSERT_TRUE(adaptertest::PumpUntil(
      [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));
  gui->SetViewContainer(nullptr);
  // Closed at once, as the content went.
  EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
  ASSERT_TRUE(adaptertest::PumpUntil([&] { return chosen != -1; }));
  EXPECT_EQ(chosen, 0) << "dismissed, nothing chosen";
}

}  // namespace
