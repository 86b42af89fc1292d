// The map watcher's levels for a position: barycentric weights at edges and corners of a triset,
// the worked triangle (weights 500/200/300, levels 0.6770/0.4830/0.5553), node roles, attenuation,
// the Aux table, the per-row caches and the previous-triset shortcut, the distance mode and the
// barycentric exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZoneMapTestSupport.h"
#include "support/ScopedSettingsFolder.h"

using namespace orvacommon;
using namespace zmtest;

namespace {

const Point kWorked(2, 3);

struct Weights {
  bool inside;
  float u, v, w;
};

Weights WeightsAt(MapFixture& map, const Point& p, uint32 triset = 1) {
  Weights out{false, 0, 0, 0};
  float w[3] = {0, 0, 0};
  out.inside = map.watcher.CalculateBarycentricWeights(*(*map.watcher.GetTrisets().FindValue(triset))(), p, w);
  out.u = w[0];
  out.v = w[1];
  out.w = w[2];
  return out;
}

class ZoneGramLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    map.AddWorkedTriangle();
    map.Process();
  }
  MapFixture map;
};

}  // namespace

TEST_F(ZoneGramLevels, WeightsAtCornersEdgesAndJustOutside) {
  const struct {
    const char* what;
    Point p;
    Weights expected;
  } cases[] = {
      {"the worked position", {2, 3}, {true, 500, 200, 300}},
      {"corner U", {0, 0}, {true, 1000, 0, 0}},
      {"corner V", {10, 0}, {true, 0, 1000, 0}},
      {"on the edge UW", {0, 5}, {true, 500, 0, 500}},
      {"on the edge UV", {5, 0}, {true, 500, 500, 0}},
      {"on the hypotenuse VW", {5, 5}, {true, 0, 500, 500}},
      {"past the box margin would pass, the weight does not", {-0.0005f, 5}, {false, 0, 0, 0}},
      {"outside the box", {-0.002f, 5}, {false, 0, 0, 0}},
      {"beyond the hypotenuse", {6, 6}, {false, 0, 0, 0}},
      {"far away", {100, -100}, {false, 0, 0, 0}},
      {"a NaN position lies in no triset", {std::numeric_limits<float>::quiet_NaN(), 1}, {false, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Weights w = WeightsAt(map, c.p);
    EXPECT_EQ(w.inside, c.expected.inside) << c.what;
    if (!c.expected.inside) continue;
    EXPECT_NEAR(w.u, c.expected.u, 1e-3) << c.what;
    EXPECT_NEAR(w.v, c.expected.v, 1e-3) << c.what;
    EXPECT_NEAR(w.w, c.expected.w, 1e-3) << c.what;
  }
}

TEST_F(ZoneGramLevels, AWeightJustAboveZeroIsSharedOutToTheOtherCorners) {
  // Just inside the hypotenuse: U's weight is a fraction of a thousandth and goes to V and W.
  const Weights w = WeightsAt(map, Point(4.999998f, 4.999998f));
  ASSERT_TRUE(w.inside);
  EXPECT_EQ(w.u, 0.0f);
  EXPECT_GT(w.v + w.w, 1000.0004f);  // each gained 0.0005: the sum grows
  EXPECT_LT(w.v + w.w, 1000.0011f);
}

TEST_F(ZoneGramLevels, TheWorkedTriangleWithSpread) {
  const struct {
    float spread;
    float levels[3];
  } cases[] = {
      {0.25f, {0.6770f, 0.4830f, 0.5553f}},
      {0.0f, {std::sqrt(0.5f), std::sqrt(0.2f), std::sqrt(0.3f)}},              // the triset part alone
      {1.0f, {std::sqrt(1 / 3.0f), std::sqrt(1 / 3.0f), std::sqrt(1 / 3.0f)}},  // the spread share alone
  };
  for (const auto& c : cases) {
    float sumOfSquares = 0;
    for (uint16 out = 1; out <= 3; out++) {
      const float level = map.Level(kWorked, c.spread, out);
      EXPECT_NEAR(level, c.levels[out - 1], 5e-5) << "spread " << c.spread << " output " << out;
      sumOfSquares += level * level;
    }
    EXPECT_NEAR(sumOfSquares, 1.0f, 1e-5) << c.spread;
    EXPECT_EQ(map.Level(kWorked, c.spread, 4), 0.0f);  // an output nothing drives
  }
}

TEST_F(ZoneGramLevels, AttenuationScalesThePowerAndMinus90Silences) {
  const struct {
    float attenuation;
    float level3;
  } cases[] = {
      {0, 0.5553f},
      {-6, 0.2783f},
      {-90, 0},
      {-120, 0},
  };
  for (const auto& c : cases) {
    map.AddNode(3, {0, 10, 1, 3, kOutput, c.attenuation});
    map.Process();
    EXPECT_NEAR(map.Level(kWorked, 0.25f, 3), c.level3, 5e-5) << c.attenuation;
    EXPECT_NEAR(map.Level(kWorked, 0.25f, 1), 0.6770f, 5e-5) << c.attenuation;  // the others keep theirs
  }
}

TEST_F(ZoneGramLevels, OutsideEveryTrisetNothingIsHeardInTheEqualShareMode) {
  uint32 triset = 1;
  EXPECT_EQ(map.watcher.GetMatrixLevel(Point(20, 20), 0.5f, kOutput, 0, 1, triset), 0.0f);
  EXPECT_EQ(triset, kNone);
}

TEST(ZoneGramNodeRoles, RelaysFollowersWithholdersAuxAndOutputsOutOfRange) {
  const struct Case {
    const char* what;
    std::function<void(MapFixture&)> build;
    std::vector<std::pair<uint16, float>> outputs;  // output (of category Output) and its level
    std::vector<std::pair<uint16, float>> aux;
  } cases[] = {
      {"a relay corner shares its weight by link weight among speakers",
       [](MapFixture& m) {
         m.AddWorkedTriangle(ZoneGramWatcher::kNodeTypeRelay);
         m.AddNode(10, {20, 20, 1, 10});
         m.AddNode(11, {30, 30, 3, 11});
         m.AddNode(12, {40, 40, 4, 12});  // not a speaker: gets nothing
         m.AddLink(2, 0, 10, 1.0f);
         m.AddLink(2, 1, 11, 3.0f);
         m.AddLink(2, 2, 12, 4.0f);  // counts in the weight sum all the same
       },
       {{1, std::sqrt(0.5f)}, {2, 0}, {3, std::sqrt(0.3f)}, {10, std::sqrt(0.025f)}, {11, std::sqrt(0.075f)}, {12, 0}},
       {}},
      {"a relay without links passes nothing on",
       [](MapFixture& m) { m.AddWorkedTriangle(ZoneGramWatcher::kNodeTypeRelay); },
       {{1, std::sqrt(0.5f)}, {2, 0}, {3, std::sqrt(0.3f)}},
       {}},
      {"a follower takes its links' weights times their targets' levels",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         m.AddNode(20, {50, 50, 3, 20});
         m.AddLink(20, 0, 1, 0.5f);
         m.AddLink(20, 1, 3, 1.0f);
         m.AddLink(20, 2, 99, 1.0f);  // a target the map lacks adds nothing
       },
       {{1, std::sqrt(0.5f)}, {20, std::sqrt(0.25f + 0.3f)}},
       {}},
      {"a withholding corner keeps its weight from the others",
       [](MapFixture& m) { m.AddWorkedTriangle(1, ZoneGramWatcher::kNodeTypeWithholder); },
       {{1, std::sqrt(0.5f * 0.7f)}, {2, std::sqrt(0.2f * 0.7f)}, {3, 0}},
       {}},
      {"Aux nodes fill the Aux table only",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         m.AddNode(2, {10, 0, 1, 2, kAux});
       },
       {{1, std::sqrt(0.5f)}, {2, 0}},
       {{2, std::sqrt(0.2f)}, {1, 0}}},
      {"an output from 32768 up is none",
       [](MapFixture& m) {
         m.AddWorkedTriangle();
         m.AddNode(2, {10, 0, 1, 40000});
       },
       {{1, std::sqrt(0.5f)}, {3, std::sqrt(0.3f)}},
       {}},
  };
  for (const Case& c : cases) {
    MapFixture map;
    c.build(map);
    map.Process();
    for (const auto& o : c.outputs) EXPECT_NEAR(map.Level(kWorked, 0, o.first), o.second, 1e-5) << c.what;
    for (const auto& o : c.aux) EXPECT_NEAR(map.Level(kWorked, 0, o.first, kAux), o.second, 1e-5) << c.what;
  }
}

TEST(ZoneGramNodeRoles, AWithholderAndSpreadScaleTheSpeakersTogether) {
  // Weight 400 at the withholding corner: the speakers get their weights x (1 - s) x 0.6.
  MapFixture map;
  map.AddWorkedTriangle(1, ZoneGramWatcher::kNodeTypeWithholder);
  map.Process();
  const Point p(2, 4);  // weights 400, 200, 400
  const float s = 0.5f;
  const float share = s * 1000 / 2;  // two type-1 nodes
  EXPECT_NEAR(map.Level(p, s, 1), std::sqrt((share + 400 * (1 - s) * 0.6f) / 1000), 1e-5);
  EXPECT_NEAR(map.Level(p, s, 2), std::sqrt((share + 200 * (1 - s) * 0.6f) / 1000), 1e-5);
}

TEST_F(ZoneGramLevels, OneComputationServesAllOutputsOfARowWhilePositionAndSpreadStay) {
  for (uint16 out = 1; out <= 3; out++) (void)map.Level(kWorked, 0.25f, out);
  EXPECT_EQ(map.watcher.GetLevelComputationCount(), 1u);
  EXPECT_EQ(map.watcher.GetWeightComputationCount(), 1u);

  // Another spread at the same place: levels again, the triset from the cache.
  (void)map.Level(kWorked, 0.5f, 1);
  EXPECT_EQ(map.watcher.GetLevelComputationCount(), 2u);
  EXPECT_EQ(map.watcher.GetWeightComputationCount(), 1u);

  // Another row: its own entries.
  (void)map.Level(kWorked, 0.5f, 1, kOutput, 7);
  EXPECT_EQ(map.watcher.GetLevelComputationCount(), 3u);

  // A map change empties the caches.
  map.AddNode(4, {50, 50, 1, 4});
  map.Process();
  EXPECT_NEAR(map.Level(kWorked, 0.25f, 1), std::sqrt((0.25f * 1000 / 4 + 375) / 1000), 1e-5);
  EXPECT_EQ(map.watcher.GetLevelComputationCount(), 4u);
}

TEST(ZoneGramTrisetSearch, TheRowsPreviousTrisetIsTriedFirst) {
  // A strip of trisets; the row moves inside the last one.
  MapFixture map;
  constexpr uint32 kTrisets = 20;
  for (uint32 i = 0; i <= kTrisets / 2; i++) {
    map.AddNode(2 * i + 1, {float(10 * i), 0, 1, uint16(2 * i + 1)});
    map.AddNode(2 * i + 2, {float(10 * i), 10, 1, uint16(2 * i + 2)});
  }
  for (uint32 i = 0; i < kTrisets / 2; i++) {
    map.AddTriset(2 * i + 1, int32(2 * i + 1), int32(2 * i + 3), int32(2 * i + 2));
    map.AddTriset(2 * i + 2, int32(2 * i + 3), int32(2 * i + 4), int32(2 * i + 2));
  }
  map.Process();
  uint32 triset = kNone;
  (void)map.watcher.GetMatrixLevel(Point(97, 8), 0, kOutput, 0, 1, triset);
  EXPECT_EQ(triset, kTrisets);
  const zorbel::uint64 search = map.watcher.GetWeightComputationCount();
  EXPECT_EQ(search, kTrisets);
  for (int step = 1; step <= 5; step++)
    (void)map.watcher.GetMatrixLevel(Point(97, 8 - step * 0.1f), 0, kOutput, 0, 1, triset);
  EXPECT_EQ(map.watcher.GetWeightComputationCount(), search + 5);
  EXPECT_EQ(triset, kTrisets);

  // Leaving it: the previous one first, then the others in table order (not that one again).
  (void)map.watcher.GetMatrixLevel(Point(1, 1), 0, kOutput, 0, 1, triset);
  EXPECT_EQ(triset, 1u);
  EXPECT_EQ(map.watcher.GetWeightComputationCount(), search + 5 + 2);
}

TEST(ZoneGramDistanceMode, TheSpreadGoesByDistanceInsideAndFadesOutsideTheHull) {
  testsupport::ScopedSettingsFolder settings;
  settings.Write("enable_dbap", "");
  ASSERT_TRUE(ZoneGramWatcher::IsDistanceModeEnabled());
  MapFixture map;
  map.AddWorkedTriangle();
  map.Process();
  EXPECT_EQ(map.watcher.GetHull().GetNumItems(), 3u);  // rebuilt at the processing in this mode

  // Inside: the reference is the position itself; the shares go as 1 / distance (+1 squared).
  const float s = 0.25f;
  const Point corners[3] = {{0, 0}, {10, 0}, {0, 10}};
  const float triset[3] = {500, 200, 300};
  double inverse[3], sum = 0;
  for (int i = 0; i < 3; i++) {
    const double dx = corners[i].x - kWorked.x, dy = corners[i].y - kWorked.y;
    inverse[i] = 1 / std::sqrt(dx * dx + dy * dy + 1);
    sum += inverse[i];
  }
  for (uint16 out = 1; out <= 3; out++)
    EXPECT_NEAR(map.Level(kWorked, s, out),
                std::sqrt((s * 1000 * inverse[out - 1] / sum + triset[out - 1] * (1 - s)) / 1000), 1e-5)
        << out;

  // Outside: no triset, yet the spread still reaches the speakers, faded by the distance to the
  // hull's nearest point (5, 5), from which the three are equally far.
  const Point far(20, 20);
  const float faded = s / std::pow(450.0f, 0.25f);
  uint32 found = 1;
  for (uint16 out = 1; out <= 3; out++) {
    EXPECT_NEAR(map.watcher.GetMatrixLevel(far, s, kOutput, 0, out, found), std::sqrt(faded / 3), 1e-5) << out;
    EXPECT_EQ(found, kNone);
  }
}

TEST(ZoneGramDistanceMode, TheHullTestsAndTheClosestPointOfAnEdge) {
  MapFixture map;
  for (uint32 i = 0; i < 4; i++) map.AddNode(i + 1, {float(i == 1 || i == 2) * 10, float(i >= 2) * 10});
  map.Process();
  zorbel::status_t result;
  map.watcher.CalculateConvexHull(result);
  const struct {
    Point p;
    bool inside;
  } cases[] = {{{5, 5}, true}, {{0, 5}, true}, {{10, 10}, true}, {{10.01f, 5}, false}, {{-1, -1}, false}};
  for (const auto& c : cases) EXPECT_EQ(map.watcher.IsInsideConvexHull(c.p), c.inside) << c.p.x << "," << c.p.y;

  const struct {
    Point p;
    uint32 a, b;
    Point closest;
  } edges[] = {
      {{5, -3}, 1, 2, {5, 0}},   // above the middle
      {{-4, -3}, 1, 2, {0, 0}},  // beyond A: clamped
      {{20, 1}, 1, 2, {10, 0}},  // beyond B: clamped
      {{3, 3}, 1, 1, {0, 0}},    // a point as an edge
      {{3, 3}, 1, 99, {FLT_MAX, FLT_MAX}},
  };
  for (const auto& e : edges) {
    Point q;
    EXPECT_EQ(map.watcher.GetClosestPointOnEdge(q, e.p, e.a, e.b), e.closest) << e.a << "-" << e.b;
  }
}

TEST(ZoneGramExponent, BaryPowerSharpensTheWeightsAndAHugeOneCannotDivideByZero) {
  testsupport::ScopedSettingsFolder settings;
  const struct {
    const char* text;
    float u, v, w;
  } cases[] = {
      {"2", 657.89f, 105.26f, 236.84f},
      {"1", 500, 200, 300},
      {"-3", 1000 / 3.0f, 1000 / 3.0f, 1000 / 3.0f},  // the larger of 0 and the text
      {"5000", 1000, 0, 0},                           // every power underflows: the largest corner takes all
      {"inf", 1000, 0, 0},
  };
  for (const auto& c : cases) {
    settings.Write("bary_power", c.text);
    MapFixture map;
    map.AddWorkedTriangle();
    map.Process();
    const Weights w = WeightsAt(map, kWorked);
    ASSERT_TRUE(w.inside) << c.text;
    EXPECT_NEAR(w.u, c.u, 0.01) << c.text;
    EXPECT_NEAR(w.v, c.v, 0.01) << c.text;
    EXPECT_NEAR(w.w, c.w, 0.01) << c.text;
    EXPECT_FALSE(std::isnan(map.Level(kWorked, 0, 1))) << c.text;
  }
  settings.Remove("bary_power");
  EXPECT_EQ(ZoneGramWatcher::GetBarycentricExponent(), 1.0f);
}
