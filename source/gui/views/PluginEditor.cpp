/*
 * Takes the window size from the shared style; setting it already runs resized, which lays the
 * constructed root view over the whole area.
 */
#include "gui/views/PluginEditor.h"

#include "gui/views/EditorStyle.h"
#include "plugin/PluginProcessor.h"

PluginEditor::PluginEditor(PluginProcessor& processor, PluginParametersBase& parameters, ZonegramClient& client)
    : juce::AudioProcessorEditor(processor), owner(processor), rootView(parameters, client) {
  const auto& style = EditorStyle::get();
  setSize(style.width, style.height);
  addAndMakeVisible(rootView);
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::resized() { rootView.setBounds(getLocalBounds()); }
