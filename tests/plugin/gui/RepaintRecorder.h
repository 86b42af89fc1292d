// RepaintRecorder: logs the areas a component asks to be repainted (its own repaints and those of
// its children), without a window: it sits in the component as its cached image, which the
// framework tells of every repaint before anything else. While it is installed the component does
// not paint; remove it (or let it go out of scope) before painting.
//
//   guitest::RepaintRecorder repaints(panner);   // panner must be visible
//   panner.setRimColour(palette.mapA);
//   EXPECT_EQ(repaints.count(), 1);
//
// Header-only, so that benchmarks can use it too. Message thread only.
#ifndef TESTS_PLUGIN_GUI_REPAINTRECORDER_H
#define TESTS_PLUGIN_GUI_REPAINTRECORDER_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace guitest {

class RepaintRecorder {
 public:
  explicit RepaintRecorder(juce::Component& component) : mComponent(component), mLog(std::make_shared<Log>()) {
    mComponent.setCachedComponentImage(new Recorder(mComponent, mLog));
    clear();  // installing it asks for a repaint of its own
  }
  ~RepaintRecorder() { mComponent.setCachedComponentImage(nullptr); }
  RepaintRecorder(const RepaintRecorder&) = delete;
  RepaintRecorder& operator=(const RepaintRecorder&) = delete;

  /** Number of repaint requests since construction or the last clear. */
  int count() const { return mLog->count; }
  /** The union of the requested areas, in the component's coordinates. */
  juce::Rectangle<int> area() const { return mLog->area; }
  void clear() {
    mLog->count = 0;
    mLog->area = {};
  }

 private:
  struct Log {
    int count = 0;
    juce::Rectangle<int> area;
  };

  class Recorder : public juce::CachedComponentImage {
   public:
    Recorder(juce::Component& c, std::shared_ptr<Log> log) : mComponent(c), mLog(std::move(log)) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate(mComponent.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override {
      mLog->count++;
      mLog->area = mLog->area.isEmpty() ? area : mLog->area.getUnion(area);
      return false;  // nothing further: there is no window to tell
    }
    void releaseResources() override {}

   private:
    juce::Component& mComponent;
    std::shared_ptr<Log> mLog;
  };

  juce::Component& mComponent;
  std::shared_ptr<Log> mLog;
};

}  // namespace guitest

#endif
