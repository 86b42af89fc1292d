/*
 * Gives each main bus layout a fixed row number and packs the input and output rows, on top of a
 * base per plug-in kind, into one id. The cycle count lookup does not unpack an id: it rebuilds
 * the id of each of its rows and compares, so both functions must keep the same packing.
 */
#include "common/PluginIds.h"

#include <spdlog/spdlog.h>

#include <array>

#include "support/ZorbelSupport.h"

namespace {

constexpr std::int32_t kNativeBase = std::int32_t(zorbel::FourCC("jcaa"));
constexpr std::int32_t kOfflineBase = std::int32_t(zorbel::FourCC("jyaa"));
constexpr std::int32_t kDspBase = std::int32_t(zorbel::FourCC("zgga"));

constexpr char kInvalidCycleCount[] = "Invalid cycle count numbers returned!";

// The layouts in id order: an index is part of every registered id, so rows are only ever added
// at the end.
const std::array<juce::AudioChannelSet, PluginIds::kNumLayouts>& layouts() {
  using S = juce::AudioChannelSet;
  static const std::array<S, PluginIds::kNumLayouts> table = {
      S::disabled(),           S::mono(),           S::stereo(),          S::createLCR(),
      S::createLCRS(),         S::quadraphonic(),   S::create5point0(),   S::create5point1(),
      S::create6point0(),      S::create6point1(),  S::create7point0(),   S::create7point1(),
      S::create7point0SDDS(),  S::create7point1SDDS(), S::create7point0point2(), S::create7point1point2(),
      S::ambisonic(1),         S::ambisonic(2),     S::ambisonic(3)};
  return table;
}

struct CycleCounts {
  int layoutIndex;  // the same layout in and out
  std::int32_t instanceCycles;
  std::int32_t sharedCycles;
};

// There is no row for index 0, so a DSP id with both layouts disabled ends in the warning and (0,
// 0).
constexpr std::array<CycleCounts, PluginIds::kNumLayouts - 1> kCycleCounts = {{
    {1, 84, 67},   {2, 121, 69},  {3, 158, 68},  {4, 195, 69},  {5, 195, 71},  {6, 233, 67},
    {7, 270, 69},  {8, 270, 67},  {9, 307, 65},  {10, 307, 66}, {11, 344, 69}, {12, 307, 67},
    {13, 344, 69}, {14, 381, 64}, {15, 418, 69}, {16, 195, 73}, {17, 381, 69}, {18, 641, 66},
}};

}  // namespace

int PluginIds::getLayoutIndex(const juce::AudioChannelSet& layout) {
  const auto& table = layouts();
  for (int i = 0; i < kNumLayouts; i++)
    if (table[size_t(i)] == layout) return i;
  return 0;
}

std::int32_t PluginIds::getPluginIdForMainBusConfig(const juce::AudioChannelSet& input,
                                                    const juce::AudioChannelSet& output, int kind) {
  std::int32_t base = 0;
  switch (kind) {
    case kNative:
      base = kNativeBase;
      break;
    case kOffline:
      base = kOfflineBase;
      break;
    case kDsp:
      base = kDspBase;
      break;
    default:
      return 0;
  }
  // The output index stays below 19, so it never carries into the input's multiples of 256 and
  // each pair gets its own offset: stereo in (2) and 5.1 out (7) give 2 * 256 + 7 = 519.
  return base + getLayoutIndex(input) * 256 + getLayoutIndex(output);
}

std::pair<std::int32_t, std::int32_t> PluginIds::getCycleCountForPluginId(std::int32_t pluginId) {
  // 257 is 256 + 1, the same index in both places: stereo to stereo lies 2 * 257 = 514 above the
  // DSP base and gives 121 and 69.
  for (const CycleCounts& row : kCycleCounts)
    if (kDspBase + row.layoutIndex * 257 == pluginId) return {row.instanceCycles, row.sharedCycles};
  SPDLOG_WARN(kInvalidCycleCount);
  return {0, 0};
}
