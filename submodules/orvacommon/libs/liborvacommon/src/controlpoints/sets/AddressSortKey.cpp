#include "controlpoints/sets/AddressSortKey.h"

#include <algorithm>
#include <memory>
#include <new>

namespace orvacommon {

using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;

namespace {

// The comparator's rules, which the key spells out:
//  - two addresses of one category (the same leading keywords) with at most six of them order by
//    their second index, then their first, and are equal when both are, whatever follows;
//  - every other pair orders token by token as signed numbers. Such a pair either differs within
//    the shorter run of leading keywords, or at its end one address has a keyword where the
//    other has none, and every keyword sorts below every other token.
// So the key is the leading keywords, then a mark that sorts above every keyword (the smallest
// token that is none), then the index tokens the comparator looks at, in the order it looks.
constexpr uint32 kMaxKeywordsForIndexOrder = ControlPointAddress::kNumTokens - 2;

// Signed 16-bit order as unsigned order.
constexpr uint16 Biased(uint16 token) { return uint16(token ^ 0x8000); }

constexpr uint16 kAfterKeywords = Biased(uint16(kLastKeywordToken + 1));

}  // namespace

AddressSortKey::AddressSortKey(const ControlPointAddress& address, uint16 rank) {
  uint32 e = 0;
  SetElement(e++, uint16(2 * rank + 1));  // the keys of First(rank) come before
  const uint32 n = address.GetNumKeywords();
  for (uint32 t = 0; t < n; t++) SetElement(e++, Biased(address.GetToken(t)));
  if (n == ControlPointAddress::kNumTokens) return;
  SetElement(e++, kAfterKeywords);
  if (n <= kMaxKeywordsForIndexOrder) {
    SetElement(e++, Biased(address.GetToken(n + 1)));
    SetElement(e++, Biased(address.GetToken(n)));
  } else {
    for (uint32 t = n; t < ControlPointAddress::kNumTokens; t++) SetElement(e++, Biased(address.GetToken(t)));
  }
}

void AddressSortKey::Sort(AddressSortKey* keys, uint32 n) {
  // Large sorts go byte by byte from the last (a stable radix sort), over the bytes in which the
  // keys differ at all: a few, as the keys of one sort mostly share their keywords. The time then
  // grows with the count alone, where comparing sorts grow faster and mispredict on every
  // comparison. The index bits are not sorted on: stability keeps equal keys in index order.
  constexpr uint32 kMinRadixSort = 256;
  std::unique_ptr<AddressSortKey[]> spare(n >= kMinRadixSort ? new (std::nothrow) AddressSortKey[n] : nullptr);
  if (!spare) {
    std::sort(keys, keys + n);  // the index in each key keeps equal ones in order
    return;
  }
  uint64 anyBits[3] = {0, 0, 0}, allBits[3] = {~uint64(0), ~uint64(0), ~uint64(0)};
  for (uint32 i = 0; i < n; i++) {
    for (uint32 w = 0; w < 3; w++) {
      anyBits[w] |= keys[i].mWords[w];
      allBits[w] &= keys[i].mWords[w];
    }
  }
  AddressSortKey* from = keys;
  AddressSortKey* to = spare.get();
  for (int w = 2; w >= 0; w--) {
    for (uint32 shift = (w == 2) ? 32 : 0; shift < 64; shift += 8) {
      if ((((anyBits[w] ^ allBits[w]) >> shift) & 0xFF) == 0) continue;  // the same in every key
      uint32 count[257] = {};
      for (uint32 i = 0; i < n; i++) count[((from[i].mWords[w] >> shift) & 0xFF) + 1]++;
      for (uint32 b = 1; b < 257; b++) count[b] += count[b - 1];
      for (uint32 i = 0; i < n; i++) to[count[(from[i].mWords[w] >> shift) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
  }
  if (from != keys) std::copy(from, from + n, keys);
}

AddressSortKey AddressSortKey::First(uint16 rank) {
  AddressSortKey key;
  key.SetElement(0, uint16(2 * rank));
  return key;
}

}  // namespace orvacommon
