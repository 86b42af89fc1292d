// orvacommon::SingleValueSet: a value set that stands for one value, held inside the set. Type
// code 'cvi4': a uint32 count, then the flattened value.
//
// Senders build one on the stack for a one-off write (no heap allocation for the set; the
// iterator comes from a pool); the value-set factory keeps a pool of them for restored 'cvi4'
// archives. The count is what GetSize reports (1 when built); the iterator yields the value on
// every call. Used by one thread at a time.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_SINGLEVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_SINGLEVALUESET_H

#include "controlpoints/sets/SingleReferenceValueSet.h"

namespace orvacommon {

class SingleValueSet : public SingleReferenceValueSet {
 public:
  /** The unset value, count 1. */
  SingleValueSet();
  /** A copy of value, count 1. */
  explicit SingleValueSet(const ControlPointValue& value);
  /** Copies and assignments carry value and count over and keep referring to their own member. */
  SingleValueSet(const SingleValueSet& other);
  SingleValueSet& operator=(const SingleValueSet& other);
  /** The own value's destructor releases any string buffer or referenced object it held. */
  ~SingleValueSet() override = default;

  void SetValue(const ControlPointValue& value) { mOwnValue = value; }

  const char* GetTypeName() const override;
  /** Fewer than 4 bytes: the value becomes unset, the count stays, success. Otherwise the count
   *  is read (and kept even when the value then fails) and the value read after it; the value
   *  reader's status is returned. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  ControlPointValue mOwnValue;
};

}  // namespace orvacommon

#endif
