// SnappingSlider: a horizontal slider that snaps to a few marked values while the user drags it,
// and draws a 1-pixel mark with its value above each of them. A snap point catches a drag that
// comes within its distance of its value; one with distance 0 only catches its exact value.
// The first matching point, in the order they were added, wins. Values set by code never snap.
//
//   slider.addSnapPoint(1.0, 0.2);   // a drag to 0.8 .. 1.2 gives 1.0
//   slider.addSnapPoint(10.0, 0.0);  // only exactly 10
//
// Message thread only.
#ifndef GUI_VIEWS_SNAPPINGSLIDER_H
#define GUI_VIEWS_SNAPPINGSLIDER_H

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "gui/views/DescribedView.h"

class SnappingSlider : public juce::Slider, public DescribedView {
 public:
  struct SnapPoint {
    double value;
    double distance;  // always stored as its absolute value
  };

  SnappingSlider() = default;

  void addSnapPoint(double value, double distance);
  const std::vector<SnapPoint>& getSnapPoints() const { return snapPoints; }

  double snapValue(double attemptedValue, DragMode) override;
  void paint(juce::Graphics&) override;

  void describeFacts(ViewFacts& facts) const override;

 private:
  std::vector<SnapPoint> snapPoints;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SnappingSlider)
};

#endif
