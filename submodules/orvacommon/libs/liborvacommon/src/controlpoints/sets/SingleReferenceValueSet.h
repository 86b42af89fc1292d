// orvacommon::SingleReferenceValueSet: a value set that stands for one value, which it lends
// without copying it. Type code 'cvi4': a uint32 count, then the flattened value.
//
// The count is the number of values the set reports (1 when built; a byte form may say otherwise);
// its iterator yields the value on every call, so one set gives every address of a walk the same
// value. The value must outlive the set and its iterators. It cannot be read back from bytes.
// Used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEREFERENCEVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEREFERENCEVALUESET_H

#include "controlpoints/sets/IControlPointValueSet.h"

namespace orvacommon {

class SingleReferenceValueSet : public IControlPointValueSet {
 public:
  /** 'cvi4', shared with SingleValueSet. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi4");

  /** Refers to value; null stands for the unset value. The count is 1. */
  explicit SingleReferenceValueSet(const ControlPointValue* value);
  SingleReferenceValueSet(const SingleReferenceValueSet&) = default;
  SingleReferenceValueSet& operator=(const SingleReferenceValueSet&) = default;
  ~SingleReferenceValueSet() override = default;

  const ControlPointValue& GetValue() const { return *mValue; }
  zorbel::uint32 GetCount() const { return mCount; }

  /** The count; always success. */
  zorbel::status_t GetSize(zorbel::uint32& count) const override;
  const char* GetTypeName() const override;
  /** Type code plus the value's checksum; the count does not enter. */
  zorbel::uint32 CalculateChecksum() const override;
  /** Yields the value on every call, whatever the count. */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** 4 + the value's flattened size. */
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override;
  /** The value's own flatten status (a payload that cannot be archived fails it). */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** "Unimplemented": a lent value has nowhere to be read into. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 protected:
  const ControlPointValue* mValue;  // never null
  zorbel::uint32 mCount;            // values the set reports
};

}  // namespace orvacommon

#endif
