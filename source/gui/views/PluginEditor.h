// PluginEditor: the plug-in's window, made by the processor whenever the host opens it. A thin
// shell of fixed size (the editor style's 800 x 512; it offers the host no way to resize it) with
// the root view laid over its whole area; the root view builds and wires everything else.
//
// The editor lives only while the window is open; the processor, its parameter set and its client
// live on, and a new editor starts from their current state. Message thread only.
#ifndef GUI_VIEWS_PLUGINEDITOR_H
#define GUI_VIEWS_PLUGINEDITOR_H

#include <juce_audio_processors/juce_audio_processors.h>

#include "gui/views/RootView.h"

class PluginProcessor;

class PluginEditor : public juce::AudioProcessorEditor {
 public:
  /** parameters and client are the processor's own; both must outlive the editor. */
  PluginEditor(PluginProcessor& processor, PluginParametersBase& parameters, ZonegramClient& client);
  /** The root view, and with it every view and its subscriptions, goes before the base. */
  ~PluginEditor() override;

  RootView& getRootView() { return rootView; }

  void resized() override;

 private:
  PluginProcessor& owner;
  RootView rootView;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginEditor)
};

#endif
