// PluginIds: the host's plug-in type id for each pair of main input and output layouts, for the
// three kinds of plug-in that are registered, and the DSP cycle counts registered with each DSP
// type. The ids are stored in the host's sessions: a changed id makes saved shows lose the plug-in.
// Pure functions; any thread.
#ifndef COMMON_PLUGINIDS_H
#define COMMON_PLUGINIDS_H

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <utility>

class PluginIds {
 public:
  /** The plug-in kinds, as the host registers them. */
  enum Kind { kNative = 0, kOffline = 1, kDsp = 2 };

  /** base code of the kind + input layout index * 256 + output layout index; 0 for an unknown
   *  kind. A layout that is not in the table counts as disabled (index 0). */
  static std::int32_t getPluginIdForMainBusConfig(const juce::AudioChannelSet& input,
                                                  const juce::AudioChannelSet& output, int kind);

  /** (instance cycles, shared cycles) of a DSP type whose input and output layouts are the same;
   *  any other id logs a warning and gives (0, 0). */
  static std::pair<std::int32_t, std::int32_t> getCycleCountForPluginId(std::int32_t pluginId);

  /** The layout's row in the id table, 0 for disabled and for a layout that is not there. */
  static int getLayoutIndex(const juce::AudioChannelSet& layout);

  /** Number of rows of the layout table (disabled included). */
  static constexpr int kNumLayouts = 19;
};

#endif
