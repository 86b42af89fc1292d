// The sort key of addresses: its order is CompareControlPointAddresses's, and a sort by key (by
// comparison when small, by radix when large) gives what Queue::Sort gives with the comparator.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "controlpoints/sets/AddressSortKey.h"

using namespace orvacommon;
using zorbel::uint16;
using zorbel::uint32;

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int KeyOrder(const AddressSortKey& a, const AddressSortKey& b) { return (a < b) ? -1 : ((b < a) ? 1 : 0); }

// Addresses that meet every rule of the comparator: the same category with indices that differ
// in the first, the second or only a later position, categories of other keyword counts, eight
// keywords, keywords after an index, tokens above the keywords that are no index (0xFFFF), and
// the lowest keyword (0x8000) everywhere.
ControlPointAddress RandomAddress(std::mt19937& rng) {
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const uint16 kTokens[] = {CPK_Input, CPK_Level, CPK_Mute, 0x8000, 0x80D2, 0x80D3, 0xFFFF, 0x7FFF, 0, 1, 2, 3};
  ControlPointAddress a;
  const int numKeywords = uniform(0, 8);
  for (int t = 0; t < 8; t++) {
    const bool keyword = t < numKeywords;
    uint16 token = kTokens[uniform(0, 11)];
    if (keyword) token = kTokens[uniform(0, 4)];
    else if (uniform(0, 3) > 0) token = uint16(uniform(0, 3));  // mostly small indices
    a.SetToken(uint32(t), token);
  }
  return a;
}

}  // namespace

TEST(AddressSortKeyTest, OrdersAsTheComparator) {
  std::mt19937 rng(20261215);
  std::vector<ControlPointAddress> addresses;
  for (int i = 0; i < 400; i++) addresses.push_back(RandomAddress(rng));
  // Pairs where the rules are finest: differing in one token only, or in the two tokens after
  // the leading keywords (the comparator's two indices, or token order for seven keywords).
  auto small = [&]() { return uint16(std::uniform_int_distribution<int>(0, 3)(rng)); };
  for (int i = 0; i < 400; i++) {
    ControlPointAddress b = addresses[size_t(i)];
    b.SetToken(uint32(std::uniform_int_distribution<int>(0, 7)(rng)), small());
    addresses.push_back(b);
    ControlPointAddress c = addresses[size_t(i)];
    const uint32 n = c.GetNumKeywords();
    c.SetToken(n, small());
    c.SetToken(n + 1, small());
    addresses.push_back(c);
  }
  for (const ControlPointAddress& a : addresses) {
    for (const ControlPointAddress& b : addresses) {
      ASSERT_EQ(KeyOrder(AddressSortKey(a), AddressSortKey(b)), Sign(CompareControlPointAddresses(a, b)))
          << a.ToString().GetChars() << " / " << b.ToString().GetChars();
    }
    // A rank orders first, and First comes before every address of its rank.
    EXPECT_TRUE(AddressSortKey(a, 0) < AddressSortKey(a, 1));
    EXPECT_TRUE(AddressSortKey::First(1) < AddressSortKey(a, 1));
    EXPECT_TRUE(AddressSortKey(a, 0) < AddressSortKey::First(1));
  }
}

TEST(AddressSortKeyTest, SortsAsQueueSortDoes) {
  struct Item {
    ControlPointAddress address;
    int order;  // the position before sorting, to see that equal ones keep theirs
    bool operator==(const Item& o) const { return address == o.address && order == o.order; }
  };
  auto compare = [](const Item& a, const Item& b, void*) { return CompareControlPointAddresses(a.address, b.address); };
  std::mt19937 rng(7);
  for (uint32 n : {0u, 1u, 2u, 100u, 255u, 256u, 3000u}) {  // small ones by comparison, large ones by radix
    SCOPED_TRACE(n);
    zorbel::Queue<Item> byKey, byComparator;
    for (uint32 i = 0; i < n; i++) {
      const Item item{RandomAddress(rng), int(i)};
      ASSERT_EQ(byKey.AddTail(item), zorbel::kOK);
      ASSERT_EQ(byComparator.AddTail(item), zorbel::kOK);
    }
    SortStablyByKey(byKey, [](const Item& item) { return AddressSortKey(item.address); }, compare);
    byComparator.Sort(compare);
    ASSERT_EQ(byKey.GetNumItems(), n);
    for (uint32 i = 0; i < n; i++) ASSERT_TRUE(byKey[i] == byComparator[i]) << i;
  }
}
