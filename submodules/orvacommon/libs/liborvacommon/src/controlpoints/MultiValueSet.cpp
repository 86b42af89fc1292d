/*
 * Presents an ordered queue of value sets, mSubsets, as one value set. A walk opens the subsets
 * one after another and hands on their values, taking no more from a subset than the size it
 * reports. Counting, checksum, printing and the byte form cover the same queue, mostly through the
 * shared multi-set helpers. Reading bytes back can recurse when a subset is itself a multi value
 * set, so Unflatten counts its depth and records a refusal in a per-thread flag.
 */
#include "controlpoints/MultiValueSet.h"

#include "controlpoints/ControlPointValueSetFactory.h"
#include "controlpoints/MultiSetSubsets.h"
#include "util/ObjectPool.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;
using zorbel::uint8;

namespace {

const char* const kTypeName = "MultiValueSet";
const char* const kPrintHeader = "MultiValueSet %p:  contains %u subsets.  Subsets are:\n";
const char* const kPrintEnd = "End MultiValueSet %p\n";
constexpr uint32 kNoLimit = 0xFFFFFFFF;

}  // namespace

/** The walk over a multi value set: subset by subset, each cut off at its size. Pooled. */
class MultiValueSetIteratorImplementation : public IControlPointValueSetIteratorImplementation {
 public:
  MultiValueSetIteratorImplementation() : mSet(nullptr), mNextSubset(0), mLimit(0), mTaken(0) {}

  static zorbel::ObjectPool<MultiValueSetIteratorImplementation>& GetPool() {
    static zorbel::ObjectPool<MultiValueSetIteratorImplementation> sPool;
    return sPool;
  }

  // Sets only the set pointer, so the walk starts at subset 0 only if the pooled object still has
  // its constructor's values. An empty reference means the pool gave no object.
  static ControlPointValueSetIteratorRef Obtain(const MultiValueSet* set) {
    MultiValueSetIteratorImplementation* it = GetPool().ObtainObject();
    if (it == nullptr) return ControlPointValueSetIteratorRef();
    it->mSet = set;
    return ControlPointValueSetIteratorRef(it);
  }

  ControlPointValueSetIteratorRef Clone() const override {
    ControlPointValueSetIteratorRef sub;
    if (mCurrent() != nullptr) {
      // The inner position is cloned first, so a failure gives an empty reference instead of a
      // copy that would silently skip the rest of the current subset.
      sub = mCurrent()->Clone();
      if (sub() == nullptr) return ControlPointValueSetIteratorRef();
    }
    ControlPointValueSetIteratorRef ret = Obtain(mSet);
    MultiValueSetIteratorImplementation* it = static_cast<MultiValueSetIteratorImplementation*>(ret());
    if (it != nullptr) {
      it->mNextSubset = mNextSubset;
      it->mLimit = mLimit;
      it->mTaken = mTaken;
      it->mCurrent = sub;
    }
    return ret;
  }

  // With a subset that reports 2 but could yield 5, two values are returned, then mTaken < mLimit
  // fails and the next subset is opened. Null subsets are passed over. After the last one
  // mNextSubset stays at the end, so further calls return null again.
  const ControlPointValue* GetNext() override {
    if (mSet == nullptr) return nullptr;
    const zorbel::Queue<ConstControlPointValueSetRef>& subsets = mSet->GetSubsets();
    while (true) {
      if (mCurrent() != nullptr && (mLimit == kNoLimit || mTaken < mLimit)) {
        if (const ControlPointValue* v = mCurrent()->GetNext()) {
          mTaken++;
          return v;
        }
      }
      mCurrent.Reset();
      if (mNextSubset >= subsets.GetNumItems()) return nullptr;
      const IControlPointValueSet* sub = subsets[mNextSubset++]();
      mTaken = 0;
      mLimit = 0;
      if (sub == nullptr) continue;
      if (sub->GetIterator(mCurrent).IsError()) continue;  // a subset that cannot be walked gives nothing
      uint32 n = 0;
      mLimit = sub->GetSize(n).IsOK() ? n : kNoLimit;
    }
  }

 private:
  const MultiValueSet* mSet;  // not counted; null in a spare iterator
  uint32 mNextSubset;         // index of the next subset to open
  uint32 mLimit;              // the current subset's size; kNoLimit when it could not tell
  uint32 mTaken;              // values taken from the current subset
  ControlPointValueSetIteratorRef mCurrent;
};

namespace {
[[maybe_unused]] const bool kPoolBuiltAtLoad = (MultiValueSetIteratorImplementation::GetPool(), true);
}  // namespace

bool& GetValueSetNestingRefused() {
  thread_local bool tRefused = false;
  return tRefused;
}

status_t MultiValueSet::GetSize(uint32& count) const {
  uint32 sum = 0;
  for (uint32 i = mSubsets.GetNumItems(); i-- > 0;) {
    if (mSubsets[i]() == nullptr) continue;
    uint32 n = 0;
    ZRETURN_ON_ERROR(mSubsets[i]()->GetSize(n));
    // The sum saturates instead of wrapping: with sum 0xFFFFFFF0 only 0xF more fits, so n = 0x20
    // gives 0xFFFFFFFF. If a subset fails, count is left unwritten.
    sum = (n > kNoLimit - sum) ? kNoLimit : sum + n;
  }
  count = sum;
  return zorbel::kOK;
}

const char* MultiValueSet::GetTypeName() const { return kTypeName; }

void MultiValueSet::PrintToStream() const {
  PrintMultiSet(static_cast<const void*>(this), mSubsets, kPrintHeader, kPrintEnd);
}

uint32 MultiValueSet::CalculateChecksum() const { return MultiSetChecksum(kTypeCode, mSubsets); }

ControlPointValueSetIteratorRef MultiValueSet::CreateIteratorImplementation() const {
  return MultiValueSetIteratorImplementation::Obtain(this);
}

uint32 MultiValueSet::FlattenedSize() const { return MultiSetRecordsFlattenedSize(mSubsets); }

status_t MultiValueSet::FlattenWithStatus(uint8* buffer) const {
  // A table value set travels as the list value set whose byte form it shares.
  return FlattenMultiSetRecords(mSubsets, buffer, [](uint32 typeCode) {
    return (typeCode == kTableValueSetTypeCode) ? kListValueSetTypeCode : typeCode;
  });
}

status_t MultiValueSet::Unflatten(const uint8* buffer, uint32 numBytes) {
  mSubsets.Clear();
  zorbel::NestCountGuard depthGuard(GetValueSetReadingDepth());
  // The guard above must already count this call. Only the outermost read clears the flag, so a
  // refusal deep inside is still visible when the whole read has returned.
  if (GetValueSetReadingDepth().IsOutermost()) GetValueSetNestingRefused() = false;
  if (GetValueSetReadingDepth().GetCount() > kMaxValueSetNestingDepth) {
    GetValueSetNestingRefused() = true;
    return zorbel::kBadData;
  }
  return UnflattenMultiSetRecords(mSubsets, buffer, numBytes, [](uint32 typeCode) {
    return ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(typeCode);
  });
}

}  // namespace orvacommon
