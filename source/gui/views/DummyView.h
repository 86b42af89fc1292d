// DummyView: a placeholder panel, a rounded panel with one line of text centred in it (the
// discovery page gives it none). Message thread only.
#ifndef GUI_VIEWS_DUMMYVIEW_H
#define GUI_VIEWS_DUMMYVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class DummyView : public juce::Component, public DescribedView {
 public:
  explicit DummyView(const juce::String& text = juce::String()) : text(text) {}

  void paint(juce::Graphics&) override;
  void describeFacts(ViewFacts& facts) const override { facts.text("text", text); }

  juce::String text;

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DummyView)
};

#endif
