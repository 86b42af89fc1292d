// Path matching and filter matching over a few thousand database-like paths and node Messages:
// the work the automation gateway does for every node update from the connected system.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "message/Message.h"
#include "regex/MinimumThresholdQueryFilter.h"
#include "regex/NumericQueryFilter.h"
#include "regex/PathMatcher.h"
#include "regex/StringQueryFilter.h"
#include "support/ZorbelSupport.h"

using namespace zorbel;

namespace {

// Times a PathMatcher holding four wildcard patterns against 4000 generated paths, first on paths
// alone and then with a filter that also looks at a node Message. Two more runs time a single
// numeric filter without paths, and the adding and removing of one pattern. In the filtered run,
// path i and node i share an index, so the two vectors must stay the same length and order.
constexpr int kNumPaths = 4000;

std::vector<std::string> MakePaths() {
  std::vector<std::string> paths;
  paths.reserve(kNumPaths);
  for (int i = 0; i < kNumPaths; i++) {
    // Each kind gets 1000 paths, and only the third starts with a slash. The remainder also limits
    // the later numbers: i % 8 is only 3 or 7 in the last kind, so deck[0-3] can accept deck3 but
    // not deck7.
    switch (i % 4) {
      case 0: paths.push_back("default/maps/" + std::to_string(i % 64) + "/nodes/" + std::to_string(i)); break;
      case 1: paths.push_back("default/traj/" + std::to_string(i)); break;
      case 2: paths.push_back("/default/maps/" + std::to_string(i % 64) + "/links/" + std::to_string(i)); break;
      default: paths.push_back("default/decks/deck" + std::to_string(i % 8) + "/entry" + std::to_string(i)); break;
    }
  }
  return paths;
}

void AddSubscriptions(PathMatcher& pm, const ConstQueryFilterRef& filter) {
  (void)pm.AddPathPattern("default/maps/*/nodes/<0-1999>", filter);
  (void)pm.AddPathPattern("default/traj/*", filter);
  (void)pm.AddPathPattern("default/maps/1?,2?/links/*", filter);
  (void)pm.AddPathPattern("default/decks/deck[0-3]/entry*", filter);
}

void BM_PathMatchPathsOnly(benchmark::State& state) {
  const std::vector<std::string> paths = MakePaths();
  PathMatcher pm;
  AddSubscriptions(pm, ConstQueryFilterRef());
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& p : paths) hits += pm.MatchesPath(p.c_str()) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kNumPaths);
}
BENCHMARK(BM_PathMatchPathsOnly);

void BM_PathMatchWithFilter(benchmark::State& state) {
  const std::vector<std::string> paths = MakePaths();
  std::vector<MessageRef> nodes;
  // Odd nodes carry mix_main, which fits the mix* child of the filter below. Even nodes carry
  // cue_aux, so their result rests on the o_per child.
  for (int i = 0; i < kNumPaths; i++) {
    MessageRef m = GetMessageFromPool(FourCC("node"));
    (void)m()->AddInt32("o_per", i % 3);
    (void)m()->AddString("o_name", (i % 2) ? "mix_main" : "cue_aux");
    nodes.push_back(m);
  }
  // Kept as a plain pointer while the children are added. The reference made from it below then
  // holds it, and all four patterns share it, so nothing here deletes it.
  OrQueryFilter* orf = new OrQueryFilter;
  (void)orf->GetChildren().AddTail(ConstQueryFilterRef(new Int32QueryFilter("o_per", 0, 1)));
  (void)orf->GetChildren().AddTail(
      ConstQueryFilterRef(new StringQueryFilter("o_name", StringQueryFilter::kOpSimpleWildcardMatch, "mix*")));
  PathMatcher pm;
  AddSubscriptions(pm, ConstQueryFilterRef(orf));
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < kNumPaths; i++) hits += pm.MatchesPath(paths[i].c_str(), nodes[i]()) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kNumPaths);
}
BENCHMARK(BM_PathMatchWithFilter);

void BM_NumericFilterMatch(benchmark::State& state) {
  std::vector<MessageRef> nodes;
  for (int i = 0; i < kNumPaths; i++) {
    MessageRef m = GetMessageFromPool(0);
    (void)m()->AddInt32("o_per", i);
    nodes.push_back(m);
  }
  Int32QueryFilter f("o_per", Int32QueryFilter::kOpEqual, 4);
  // The value is masked with 4 before it is compared with 4, so 5 passes (5 & 4 is 4) and 8 fails
  // (8 & 4 is 0). That accepts 4 of every 8 values, 2000 of the 4000 nodes.
  f.SetMask(Int32QueryFilter::kMaskAnd, 4);
  for (auto _ : state) {
    int hits = 0;
    for (const MessageRef& m : nodes) hits += f.Matches(m, nullptr) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kNumPaths);
}
BENCHMARK(BM_NumericFilterMatch);

void BM_AddRemovePathPattern(benchmark::State& state) {
  PathMatcher pm;
  // Removing with the same pattern text leaves the matcher empty again, so each add starts from
  // the same state.
  for (auto _ : state) {
    (void)pm.AddPathPattern("default/maps/*/nodes/<0-99>", ConstQueryFilterRef());
    (void)pm.RemovePathPattern("default/maps/*/nodes/<0-99>");
  }
}
BENCHMARK(BM_AddRemovePathPattern);

}  // namespace
