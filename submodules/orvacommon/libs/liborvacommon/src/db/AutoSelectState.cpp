/*
 * Converts a table from addresses to index range sets into an archive message and back, and sums
 * it into a checksum. The archive holds two parallel lists, addresses and range texts, matched by
 * position, so saving writes one text per address in the same sorted order and loading reads both
 * by one index.
 */
#include "db/AutoSelectState.h"

#include <new>

#include "controlpoints/sets/AddressListArchive.h"
#include "controlpoints/sets/ListAddressSet.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

namespace {

const char* const kRangeTextsField = "v";
const char* const kEmptySetText = "*";  // what ToString gives an empty set, archived as ""

// Token by token as signed 16-bit numbers: the order the archive lists the addresses in, so that
// equal tables give equal archives.
struct TokenOrder {
  // Tokens are compared as signed, so 0xFFFF counts as -1 and sorts before 0.
  int operator()(const ControlPointAddress& a, const ControlPointAddress& b, void* /*cookie*/) const {
    for (uint32 i = 0; i < ControlPointAddress::kNumTokens; i++) {
      const zorbel::int16 ta = zorbel::int16(a.GetToken(i));
      const zorbel::int16 tb = zorbel::int16(b.GetToken(i));
      if (ta != tb) return (ta < tb) ? -1 : 1;
    }
    return 0;
  }
};

typedef zorbel::HashtableIterator<ControlPointAddress, IndexRangeSetRef> AutoSelectIterator;

}  // namespace

status_t AutoSelectState::SetFromArchive(const zorbel::Message& archive) {
  // Cleared first, so loading replaces the table and never merges; an archive without readable
  // addresses leaves it empty.
  mAutoSelect.Clear();
  zorbel::Queue<ControlPointAddress> addresses;
  if (RestoreAddressesFromArchive(addresses, archive).IsError()) return zorbel::kOK;
  const char* text = nullptr;
  for (uint32 i = 0; i < addresses.GetNumItems(); i++) {
    // An address with no text at its position is skipped, while later ones keep their own index.
    if (archive.FindString(kRangeTextsField, i, text).IsError()) continue;
    IndexRangeSetRef set(new (std::nothrow) IndexRangeSet);
    if (set() == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      continue;
    }
    (void)set()->SetFromString(String(text), true);
    if (mAutoSelect.Put(addresses[i], set).IsError()) ZWARN_OUT_OF_MEMORY;
  }
  return zorbel::kOK;
}

status_t AutoSelectState::SaveToArchive(zorbel::Message& archive) const {
  if (mAutoSelect.IsEmpty()) return zorbel::kOK;
  ListAddressSet sorted;
  zorbel::Queue<ControlPointAddress>& order = sorted.GetAddressList();
  if (order.EnsureSize(mAutoSelect.GetCount()).IsOK()) {
    for (AutoSelectIterator it(mAutoSelect, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
         it.IterateToNextEntry())
      (void)order.AddTail(it.GetKey());
  }
  // A shortfall in the copied keys stops the save before anything is written to the archive.
  if (order.GetNumItems() != mAutoSelect.GetCount()) return zorbel::kLogicError;
  order.Sort(TokenOrder());

  ZRETURN_ON_ERROR(SaveAddressSetToArchive(sorted, archive));
  for (uint32 i = 0; i < order.GetNumItems(); i++) {
    // A null set still yields an empty text, because leaving it out would shift every later text
    // onto the wrong address.
    const IndexRangeSetRef* set = mAutoSelect.FindValue(order[i]);
    String text = ((set != nullptr) && (*set)()) ? (*set)()->ToString(true, true) : String();
    if (text == kEmptySetText) text.Clear();
    ZRETURN_ON_ERROR(archive.AddString(kRangeTextsField, text));
  }
  return zorbel::kOK;
}

// Addition makes the result independent of the table's iteration order; the unsigned sum simply
// wraps on overflow.
uint32 AutoSelectState::CalculateChecksum() const {
  uint32 sum = 0;
  for (AutoSelectIterator it(mAutoSelect, zorbel::ITERATOR_FLAG_UNREGISTERED); it.HasCurrentKey();
       it.IterateToNextEntry()) {
    sum += it.GetKey().HashCode();
    if (const IndexRangeSet* set = it.GetValue()()) sum += set->CalculateChecksum();
  }
  return sum;
}

}  // namespace orvacommon
