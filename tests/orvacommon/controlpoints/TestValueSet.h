// A value set over a std::vector for the tests: flattens as a plain run of values, iterates them
// in order. Not pooled (deleted when its last reference goes).
#ifndef TESTS_ORVACOMMON_CONTROLPOINTS_TESTVALUESET_H
#define TESTS_ORVACOMMON_CONTROLPOINTS_TESTVALUESET_H

#include <vector>

#include "controlpoints/sets/IControlPointValueSet.h"

namespace testsets {

// Keeps its values in one public vector that sizing, flattening and iterating all read directly,
// so a test can fill or change the set through the constructor or the member itself. The byte form
// has no count in front: reading consumes values until the given bytes run out, so an empty set
// takes 0 bytes and 0 bytes read back as an empty set. Iterators walk the vector by index.
class TestValueSet : public orvacommon::IControlPointValueSet {
 public:
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("tvs1");

  explicit TestValueSet(std::vector<orvacommon::ControlPointValue> values = {}) : mValues(std::move(values)) {}

  std::vector<orvacommon::ControlPointValue> mValues;

  zorbel::status_t GetSize(zorbel::uint32& count) const override {
    count = static_cast<zorbel::uint32>(mValues.size());
    return zorbel::kOK;
  }
  const char* GetTypeName() const override { return "TestValueSet"; }
  orvacommon::ControlPointValueSetIteratorRef CreateIteratorImplementation() const override {
    return orvacommon::ControlPointValueSetIteratorRef(new Iterator(this, 0));
  }
  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  zorbel::uint32 FlattenedSize() const override {
    zorbel::uint32 n = 0;
    for (const auto& v : mValues) n += v.FlattenedSize();
    return n;
  }
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override {
    zorbel::status_t ret;
    for (const auto& v : mValues) {
      const zorbel::uint32 n = v.FlattenedSize();
      ret |= v.Flatten(buffer);
      // Advances even when the value reported an error, so later values keep the offsets that
      // FlattenedSize() counted.
      buffer += n;
    }
    return ret;
  }
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override {
    mValues.clear();
    while (numBytes > 0) {
      orvacommon::ControlPointValue v;
      zorbel::uint32 used = 0;
      // An error here ends the read with the old contents already gone and the values before the
      // bad one kept.
      ZRETURN_ON_ERROR(v.Unflatten(buffer, numBytes, &used));
      mValues.push_back(v);
      buffer += used;
      numBytes -= used;
    }
    return zorbel::kOK;
  }

 private:
  class Iterator : public orvacommon::IControlPointValueSetIteratorImplementation {
   public:
    Iterator(const TestValueSet* set, size_t next) : mSet(set), mNext(next) {}
    zorbel::Ref<orvacommon::IControlPointValueSetIteratorImplementation> Clone() const override {
      // The clone takes over the current index, then the two advance independently.
      return zorbel::Ref<orvacommon::IControlPointValueSetIteratorImplementation>(new Iterator(mSet, mNext));
    }
    const orvacommon::ControlPointValue* GetNext() override {
      return (mNext < mSet->mValues.size()) ? &mSet->mValues[mNext++] : nullptr;
    }

   private:
    // A plain pointer that holds no reference: the set must outlive the iterator.
    const TestValueSet* mSet;
    size_t mNext;
  };
};

}  // namespace testsets

#endif
