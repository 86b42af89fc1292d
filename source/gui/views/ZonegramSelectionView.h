// ZonegramSelectionView: the control pane's names of the selected channel's map A and map B, side
// by side in two rounded boxes under the titles "Zonegram A" and "Zonegram B", each name in its
// map's colour. It only shows what the control pane sets; an empty name leaves its box empty.
// The layout is computed in paint.
// Message thread only.
#ifndef GUI_VIEWS_ZONEGRAMSELECTIONVIEW_H
#define GUI_VIEWS_ZONEGRAMSELECTIONVIEW_H

#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/views/DescribedView.h"

class ZonegramSelectionView : public juce::Component, public DescribedView {
 public:
  static const char* const titleA;
  static const char* const titleB;

  ZonegramSelectionView() = default;

  /** Stores the name of map A (isA) or map B, as outside text is shown (shownText), and repaints. */
  void setMapName(bool isA, juce::String name);
  const juce::String& getMapName(bool isA) const { return isA ? mapAName : mapBName; }

  void paint(juce::Graphics&) override;
  void describeFacts(ViewFacts& facts) const override;

 private:
  juce::String mapAName;
  juce::String mapBName;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZonegramSelectionView)
};

#endif
