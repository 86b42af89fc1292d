// The host's plug-in type ids and DSP cycle counts. Saved shows refer to these numbers, so the
// tables are checked entry by entry.
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>

#include "common/PluginIds.h"
#include "support/plugin/SpdlogCapture.h"

namespace {

// Checks the id and cycle tables by looking up hand-written expectations. The expected ids are
// four-letter codes, which idOf packs into one 32-bit number, first letter highest: "jccc" becomes
// 0x6A636363. Layout indices come first because the letters of the ids follow them. The cycle
// counts are then looked up by id, with the log captured to tell a known id from an unknown one.
std::int32_t idOf(const char* code) {
  // Each letter passes through an unsigned byte so that a signed char cannot spread its sign bit
  // over the others.
  return std::int32_t((std::uint32_t(std::uint8_t(code[0])) << 24) |
                      (std::uint32_t(std::uint8_t(code[1])) << 16) |
                      (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3])));
}

constexpr char kInvalidCycleCount[] = "Invalid cycle count numbers returned!";

TEST(PluginIdsTest, EveryLayoutHasItsRow) {
  using S = juce::AudioChannelSet;
  // The position in this array is the expected index: stereo is 2, ambisonic(3) is 18.
  const S inOrder[] = {
      S::disabled(),          S::mono(),           S::stereo(),          S::createLCR(),
      S::createLCRS(),        S::quadraphonic(),   S::create5point0(),   S::create5point1(),
      S::create6point0(),     S::create6point1(),  S::create7point0(),   S::create7point1(),
      S::create7point0SDDS(), S::create7point1SDDS(), S::create7point0point2(), S::create7point1point2(),
      S::ambisonic(1),        S::ambisonic(2),     S::ambisonic(3)};
  // Fatal on a mismatch, since the loop below would read past the array if the table were longer.
  ASSERT_EQ(int(std::size(inOrder)), PluginIds::kNumLayouts);
  for (int i = 0; i < PluginIds::kNumLayouts; i++) EXPECT_EQ(PluginIds::getLayoutIndex(inOrder[i]), i) << i;
  // Layouts outside the table count as disabled.
  EXPECT_EQ(PluginIds::getLayoutIndex(S::discreteChannels(8)), 0);
  EXPECT_EQ(PluginIds::getLayoutIndex(S::create7point1point4()), 0);
}

TEST(PluginIdsTest, IdsForLayoutPairsAndKinds) {
  using S = juce::AudioChannelSet;
  struct Case {
    S input;
    S output;
    int kind;
    const char* id;  // null: 0
  };
  // The last two letters count up with the layout indices of input and output. For kDsp, mono in
  // (1) and stereo out (2) give g + 1 = h and a + 2 = c, so "zghc"; the other kinds count the
  // input from a.
  const Case cases[] = {
      {S::stereo(), S::stereo(), PluginIds::kNative, "jccc"},
      {S::stereo(), S::stereo(), PluginIds::kOffline, "jycc"},
      {S::stereo(), S::stereo(), PluginIds::kDsp, "zgic"},
      {S::disabled(), S::mono(), PluginIds::kNative, "jcab"},
      {S::mono(), S::stereo(), PluginIds::kDsp, "zghc"},
      {S::ambisonic(3), S::ambisonic(3), PluginIds::kDsp, "zgys"},
      {S::create7point1point2(), S::mono(), PluginIds::kOffline, "jypb"},
      // An unknown layout gives the id of the disabled one.
      {S::discreteChannels(8), S::stereo(), PluginIds::kNative, "jcac"},
      {S::stereo(), S::stereo(), 3, nullptr},
      {S::stereo(), S::stereo(), -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "0");
    EXPECT_EQ(PluginIds::getPluginIdForMainBusConfig(c.input, c.output, c.kind), c.id ? idOf(c.id) : 0);
  }
}

TEST(PluginIdsTest, CycleCountsOfEveryDspTypeAndNoneForOthers) {
  struct Row {
    const char* id;
    std::int32_t instanceCycles;
    std::int32_t sharedCycles;
  };
  // One row for each layout but the disabled one, with the same layout in and out.
  const Row rows[] = {
      {"zghb", 84, 67},  {"zgic", 121, 69}, {"zgjd", 158, 68}, {"zgke", 195, 69}, {"zglf", 195, 71},
      {"zgmg", 233, 67}, {"zgnh", 270, 69}, {"zgoi", 270, 67}, {"zgpj", 307, 65}, {"zgqk", 307, 66},
      {"zgrl", 344, 69}, {"zgsm", 307, 67}, {"zgtn", 344, 69}, {"zguo", 381, 64}, {"zgvp", 418, 69},
      {"zgwq", 195, 73}, {"zgxr", 381, 69}, {"zgys", 641, 66},
  };
  testsupport::SpdlogCapture log;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(PluginIds::getCycleCountForPluginId(idOf(r.id)),
              std::make_pair(r.instanceCycles, r.sharedCycles));
  }
  EXPECT_EQ(log.Count(kInvalidCycleCount), 0u);

  // Mono in and stereo out, the disabled pair, a native id: not DSP types of the table.
  for (const char* other : {"zghc", "zgga", "jccc"}) {
    SCOPED_TRACE(other);
    // Cleared for each id, so that one id's warning cannot pass for the next one's.
    log.Clear();
    EXPECT_EQ(PluginIds::getCycleCountForPluginId(idOf(other)), std::make_pair(0, 0));
    EXPECT_TRUE(log.Contains(kInvalidCycleCount, spdlog::level::warn));
  }
}

}  // namespace
