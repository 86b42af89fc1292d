// guitest::GuiTest: the fixture of the editor's view tests. It holds the editor's look and feel
// for the test (so views draw as in the editor, with the embedded typeface) and offers the
// harness's three checks of a view: its view-tree description, a recording of what it draws, and
// a PNG snapshot for people.
//
//   TEST_F(PannerViewTest, ...) {
//     PannerView panner;
//     panner.setBounds(0, 0, 378, 378);
//     auto tree = describe(panner);                 // ViewTreeDescription::Node
//     auto drawn = record(panner);                  // RecordingGraphicsContext
//     snapshot(panner, "PannerView-default");       // gui-snapshots/PannerView-default.png
//   }
//
// Runs on the message thread (the test program's main thread).
#ifndef TESTS_PLUGIN_GUI_GUITEST_H
#define TESTS_PLUGIN_GUI_GUITEST_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "RecordingGraphicsContext.h"
#include "ViewSnapshot.h"
#include "gui/views/CustomLookAndFeel.h"
#include "gui/views/ViewTreeDescription.h"

namespace guitest {

class GuiTest : public ::testing::Test {
 protected:
  /** Pins the framework's own font look-up (fonts other than the embedded one) to DejaVu, so that
   *  what tests record does not depend on the fonts a machine has; must run before the first font
   *  is made, and a folder already chosen in the environment wins. */
  static void SetUpTestSuite() { setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0); }

  static ViewTreeDescription::Node describe(const juce::Component& c) { return ViewTreeDescription::describe(c); }

  static std::unique_ptr<RecordingGraphicsContext> record(juce::Component& c) {
    auto context = std::make_unique<RecordingGraphicsContext>(c.getLocalBounds());
    context->paint(c);
    return context;
  }

  /** Writes the snapshot and checks that a PNG of the component's size (times scale) was written. */
  static void snapshot(juce::Component& c, const juce::String& name, float scale = 1.0f) {
    ASSERT_EQ(ViewSnapshot::findButtonDown(c), nullptr) << name << ": a button still down, a frame no user sees";
    const juce::Image image = ViewSnapshot::write(c, name, scale);
    ASSERT_TRUE(image.isValid()) << "no snapshot written for " << name;
    EXPECT_EQ(image.getWidth(), juce::roundToInt(float(c.getWidth()) * scale)) << name;
    EXPECT_TRUE(ViewSnapshot::folder().getChildFile(name + ".png").existsAsFile()) << name;
  }

  /** Runs the message loop until done() holds or timeoutMs passes; returns done(). */
  static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
      juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
  }

  /** The i-th child of c that is a T (in child order), or null. */
  template <typename T>
  static T* child(juce::Component& c, int index = 0) {
    for (int i = 0; i < c.getNumChildComponents(); i++)
      if (auto* t = dynamic_cast<T*>(c.getChildComponent(i)); t != nullptr && index-- == 0) return t;
    return nullptr;
  }

  CustomLookAndFeel lookAndFeel;
};

}  // namespace guitest

#endif
