// EditorStyle: the one record of sizes and colours that every editor view draws with: the corner
// radius of panels, panes and buttons, the height of a pane's title band, the window size and the
// 23 named colours of the palette. Views name palette entries by what they colour, so entries that
// hold the same value today stay separate ("background" and "pannerBackground").
//
//   const auto& style = EditorStyle::get();
//   g.setColour(style.palette.paneBackground);
//   g.fillRoundedRectangle(getLocalBounds().toFloat(), style.cornerSize);
//
// Read on the message thread. The shared record is built once and never changes; a view may also
// make a default-constructed EditorStyle of its own, which carries the same values.
#ifndef GUI_VIEWS_EDITORSTYLE_H
#define GUI_VIEWS_EDITORSTYLE_H

#include <juce_graphics/juce_graphics.h>

struct EditorStyle {
  /** All opaque, in the order the constructor fills them. */
  struct Palette {
    juce::Colour foreground;             // icon glyphs
    juce::Colour textOnLight;            // text on light surfaces and of a button that is on
    juce::Colour text;                   // ordinary text
    juce::Colour textDisabled;           // text of a disabled button
    juce::Colour background;             // the single-channel page; icon button discs
    juce::Colour paneBackground;         // behind the pages and the panes
    juce::Colour controlBackground;      // controls; at half alpha a disabled button
    juce::Colour controlBackgroundOver;  // the discovered-systems list
    juce::Colour controlBackgroundDown;  // a pressed text button; list rows
    juce::Colour selectorBackground;     // the channel selector
    juce::Colour pannerBackground;       // the panner's inner field
    juce::Colour mapNone;                // the panner's rim with no map assigned
    juce::Colour pannerFrame;            // the square frame inside the panner
    juce::Colour pannerGrid;             // the panner's grid lines and circles
    juce::Colour bullsEyeLine;           // the thin rings of the bulls-eye
    juce::Colour bullsEyeRing;           // the thick ring of the bulls-eye
    juce::Colour valueText;              // the trajectory name
    juce::Colour mapA;                   // map A: name, rim, crossfade thumb, "on" of toggles
    juce::Colour mapB;                   // map B: name, rim, crossfade value line
    juce::Colour sliderThumb;            // the ring of a linear slider's thumb
    juce::Colour highlight;              // drawn by no view
    juce::Colour sliderTrack;            // the value track of linear sliders
    juce::Colour sliderBackground;       // background line and thumb colour of linear sliders

    Palette();
  };

  float cornerSize = 10.0f;  // radius of every rounded panel, pane and button
  int headerHeight = 22;     // pixels of the title band at the top of a pane
  int width = 800;           // editor width in pixels
  int height = 512;          // editor height in pixels
  Palette palette;

  /** The process-wide record, built on first use (thread-safe) and read-only afterwards. */
  static const EditorStyle& get();
};

#endif
