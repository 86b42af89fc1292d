// Fuzzes the readers of control point sets and values: what a peer sends inside a Message (a set
// archive under a type code with the raw field "cpas" or "cpvs", a value, a value list, an address
// list, an index range set) must read into something usable or be refused with a status; it must
// never crash, read or write out of bounds, leak, or keep the thread busy without bound.
//
// Input: byte 0 picks the reader (below), the rest is its data. The two set-archive readers take
// one more byte to pick the what code among the known ones and one unknown code.
//
// Whatever reads is then used the way a receiver uses it: its size, a bounded walk, its byte form
// written into a buffer of exactly the announced size (AddressSanitizer reports any write past
// it), its checksum and its text. List value sets repeat their last value forever by design, so
// every walk stops after kMaxWalk items.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../FuzzSupport.h"
#include "controlpoints/sets/AddressListArchive.h"
#include "controlpoints/sets/AddressListForm.h"
#include "controlpoints/sets/BlockAddressSet.h"
#include "controlpoints/sets/ControlPointAddressSetFactory.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/sets/ControlPointValueSetFactory.h"
#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/IndexRangeSet.h"
#include "controlpoints/sets/IndexedBlockAddressSet.h"
#include "controlpoints/sets/ValueListForm.h"
#include "message/Message.h"
#include "util/Queue.h"

using namespace orvacommon;
using fuzzsupport::Check;
using zorbel::uint8;
using zorbel::uint32;

namespace {

// Items any walk takes at most.
constexpr uint32 kMaxWalk = 10000;
// Indices a range set is expanded to at most: expanding sorts them twice, and that cost must not
// keep the fuzzer from reaching inputs of its full length (a few KB of ranges stand for millions).
constexpr uint32 kMaxExpandedIndices = 1024;
// Largest byte form the fuzzer allocates a buffer for; bigger announced sizes are only asked for.
constexpr uint32 kMaxFlatBytes = 16u << 20;
// Largest claimed size of a value set that is written as a value list.
constexpr uint32 kMaxListedValues = 1u << 20;
// Address sets are dumped to the console (sent to /dev/null) only up to this size.
constexpr uint32 kMaxPrinted = 1000;

enum Reader : uint8 {
  kAddressSetArchive = 0,
  kValueSetArchive,
  kValue,
  kValueList,
  kAddressList,
  kRangeSetFlattened,
  kRangeSetText,
  kMessageArchive,
  kNumReaders
};

const uint32 kAddressSetCodes[] = {zorbel::FourCC("csi1"), zorbel::FourCC("csi2"), zorbel::FourCC("csi3"),
                                   zorbel::FourCC("csi4"), zorbel::FourCC("csi5"), zorbel::FourCC("csi6"),
                                   zorbel::FourCC("csi7"), zorbel::FourCC("csi8")};
const uint32 kValueSetCodes[] = {zorbel::FourCC("cvi1"), zorbel::FourCC("cvi2"), zorbel::FourCC("cvi3"),
                                 zorbel::FourCC("cvi4"), zorbel::FourCC("cvi5"), zorbel::FourCC("cvi6"),
                                 zorbel::FourCC("cvi7")};

void UseValue(const ControlPointValue& v, bool deep) {
  (void)v.ToString(false);
  (void)v.CalculateChecksum();
  (void)v.HashCode();
  if (!deep) return;
  (void)v.ToString(true);
  bool stillChanging = false;
  (void)v.GetInterpolatedValueAtTime(v.GetTimeStamp() + 1, stillChanging);
}

std::vector<uint8> FlatValue(const ControlPointValue& v) {
  std::vector<uint8> bytes(v.FlattenedSize());
  (void)v.Flatten(bytes.data());
  return bytes;
}

void UseAddressSet(const IControlPointAddressSet& set) {
  const uint32 size = set.GetSize();
  (void)set.GetFirstAddress();
  (void)set.GetLastAddress();

  ControlPointAddressSetIteratorRef it;
  if (set.GetIterator(it).IsOK()) {
    uint32 walked = 0;
    while (walked < kMaxWalk && it()->GetNext() != nullptr) {
      if (++walked == 1) (void)it()->Clone();
    }
    if (size < kMaxWalk) Check(walked == size, "an address set walks GetSize() addresses");
  }

  const uint32 flatSize = set.FlattenedSize();
  if (flatSize <= kMaxFlatBytes) {
    std::vector<uint8> bytes(flatSize);
    (void)set.FlattenWithStatus(bytes.data());
  }
  (void)set.CalculateChecksum();
  if (const BlockAddressSet* block = dynamic_cast<const BlockAddressSet*>(&set)) (void)block->ToString();
  if (const IndexedBlockAddressSet* indexed = dynamic_cast<const IndexedBlockAddressSet*>(&set)) {
    (void)indexed->ToString(false, false);
    (void)indexed->ToString(true, true);
  }
  if (size <= kMaxPrinted) set.PrintToStream();

  // What a set writes, a receiver reads back into a set of the same kind and size.
  zorbel::Message archive;
  if (flatSize <= kMaxFlatBytes && set.SaveToArchive(archive).IsOK()) {
    ConstControlPointAddressSetRef back = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
    Check(back() != nullptr, "an archived address set restores");
    Check(back()->GetSize() == size, "a restored address set keeps its size");
  }
}

void UseValueSet(const IControlPointValueSet& set) {
  uint32 count = 0;
  const bool sized = set.GetSize(count).IsOK();

  ControlPointValueSetIteratorRef it;
  if (set.GetIterator(it).IsOK()) {
    uint32 walked = 0;
    while (walked < kMaxWalk) {
      const ControlPointValue* v = it()->GetNext();
      if (v == nullptr) break;
      if (walked < 16) UseValue(*v, false);
      if (++walked == 1) (void)it()->Clone();
    }
  }

  // A value list walks as many values as the set's size claims, as designed: a single value set
  // that a peer says stands for four billion values takes four billion steps to write as a list,
  // and so does a filter set read over a list with such a reported size. Bounded here.
  const bool listable = !sized || count <= kMaxListedValues;
  const uint32 flatSize = listable ? set.FlattenedSize() : kMaxFlatBytes + 1;
  if (flatSize <= kMaxFlatBytes) {
    std::vector<uint8> bytes(flatSize);
    (void)set.FlattenWithStatus(bytes.data());
  }
  const uint32 valuesSize = listable ? set.ValuesFlattenedSize() : kMaxFlatBytes + 1;
  if (valuesSize <= kMaxFlatBytes) {
    std::vector<uint8> bytes(valuesSize);
    Check(set.FlattenValues(bytes.data()) <= valuesSize, "a value list stays inside its announced size");
  }
  (void)set.CalculateChecksum();
  (void)set.ToString();
  // No console dump: it prints as many values as each nested set claims, which multiplies with
  // every level of nesting (a debugging aid, not a reader).
}

void ReadAddressSetArchive(uint32 what, const uint8* data, uint32 size) {
  zorbel::Message archive(what);
  if (archive.AddData("cpas", zorbel::kRawDataTypeCode, data, size).IsError()) return;
  ConstControlPointAddressSetRef set = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  if (set() != nullptr) UseAddressSet(*set());
}

void ReadValueSetArchive(uint32 what, const uint8* data, uint32 size) {
  zorbel::Message archive(what);
  if (archive.AddData("cpvs", zorbel::kRawDataTypeCode, data, size).IsError()) return;
  ConstControlPointValueSetRef set = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(archive);
  if (set() != nullptr) UseValueSet(*set());
}

void ReadValue(const uint8* data, uint32 size) {
  ControlPointValue v;
  uint32 used = 0;
  if (v.Unflatten(data, size, &used).IsError()) {
    (void)v.ToString(true);  // what a failed read leaves must still be usable
    return;
  }
  Check(used <= size, "a value reads no more than its bytes");
  UseValue(v, true);
  const std::vector<uint8> once = FlatValue(v);
  ControlPointValue again;
  (void)again.Unflatten(once.data(), uint32(once.size()));
  (void)FlatValue(again);
}

void ReadValueList(const uint8* data, uint32 size) {
  zorbel::Queue<ControlPointValue> list;
  zorbel::Queue<uint32> runEnds;
  (void)UnflattenControlPointValues(list, runEnds, data, size);
  Check(runEnds.IsEmpty() || runEnds.GetNumItems() == list.GetNumItems(), "every value of a list with runs has one");
  for (uint32 i = 1; i < runEnds.GetNumItems(); i++) Check(runEnds[i - 1] < runEnds[i], "runs end in order");
  const uint32 n = list.GetNumItems() < kMaxWalk ? list.GetNumItems() : kMaxWalk;
  for (uint32 i = 0; i < n; i++) {
    if (i < 16) UseValue(list[i], true);
    else (void)list[i].CalculateChecksum();
  }
}

void ReadAddressList(const uint8* data, uint32 size) {
  zorbel::Queue<ControlPointAddress> list;
  if (UnflattenAddresses(list, data, size).IsError()) {
    Check(list.IsEmpty(), "a refused address list appends nothing");
    return;
  }
  for (uint32 i = 0; i < list.GetNumItems() && i < 16; i++) (void)list[i].ToString();
}

void UseRangeSet(const IndexRangeSet& set) {
  (void)set.ToString(false, false);
  (void)set.ToString(true, true);
  (void)set.CalculateChecksum();
  (void)set.HashCode();
  (void)set.GetNumIndices();
  (void)set.AreAllRangesValid();

  // Expand only what stays small.
  uint64_t indices = 0;
  for (uint32 i = 0; i < set.GetNumRanges(); i++) {
    const IndexRange& r = set.GetRangeAt(i);
    if (r.GetNumIndices() > 0) indices += uint64_t(r.GetNumIndices());
  }
  if (indices <= kMaxExpandedIndices) {
    zorbel::Queue<zorbel::int16> list;
    if (set.GetIndices(list).IsOK()) {
      IndexRangeSet rebuilt;
      (void)rebuilt.SetFromIndices(list, 0, list.GetNumItems());
    }
  }

  std::vector<uint32> words(set.GetNumRanges());
  set.GetRanges(words.data());
  IndexRangeSet back;
  Check(back.Unflatten(reinterpret_cast<const uint8*>(words.data()), set.GetFlattenedSize()).IsOK() && back == set,
        "a range set reads back its flattened form");

  zorbel::Message archive;
  if (set.SaveToArchive("r", archive).IsOK()) {
    IndexRangeSet restored;
    (void)restored.SetFromArchive("r", archive);
  }
}

void ReadRangeSetFlattened(const uint8* data, uint32 size) {
  IndexRangeSet set;
  if (set.Unflatten(data, size).IsOK()) UseRangeSet(set);
}

void ReadRangeSetText(bool oneBased, const uint8* data, uint32 size) {
  // Text arrives terminated; bytes after a zero byte are not part of it.
  const zorbel::String text(reinterpret_cast<const char*>(data), size);
  IndexRangeSet set;
  if (set.SetFromString(text, oneBased).IsOK()) UseRangeSet(set);
  (void)IndexRangeSet::TokenFromString(text, oneBased);
}

void ReadMessageArchive(const uint8* data, uint32 size) {
  zorbel::Message archive;
  if (archive.Unflatten(data, size).IsError()) return;
  zorbel::Queue<ControlPointAddress> addresses;
  (void)RestoreAddressesFromArchive(addresses, archive);
  ConstControlPointAddressSetRef as = ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
  if (as() != nullptr) UseAddressSet(*as());
  ConstControlPointValueSetRef vs = ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(archive);
  if (vs() != nullptr) UseValueSet(*vs());
  IndexRangeSet ranges;
  if (ranges.SetFromArchive("r", archive).IsOK()) UseRangeSet(ranges);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  const uint8 reader = data[0] % kNumReaders;
  const uint8* rest = data + 1;
  uint32 restSize = uint32(size - 1);
  switch (reader) {
    case kAddressSetArchive:
    case kValueSetArchive:
    case kRangeSetText: {
      if (restSize < 1) return 0;
      const uint8 pick = rest[0];
      rest++;
      restSize--;
      if (reader == kAddressSetArchive) {
        ReadAddressSetArchive(kAddressSetCodes[pick % (sizeof(kAddressSetCodes) / sizeof(uint32))], rest, restSize);
      } else if (reader == kValueSetArchive) {
        ReadValueSetArchive(kValueSetCodes[pick % (sizeof(kValueSetCodes) / sizeof(uint32))], rest, restSize);
      } else {
        ReadRangeSetText((pick & 1) != 0, rest, restSize);
      }
      break;
    }
    case kValue: ReadValue(rest, restSize); break;
    case kValueList: ReadValueList(rest, restSize); break;
    case kAddressList: ReadAddressList(rest, restSize); break;
    case kRangeSetFlattened: ReadRangeSetFlattened(rest, restSize); break;
    case kMessageArchive: ReadMessageArchive(rest, restSize); break;
    default: break;
  }
  return 0;
}
