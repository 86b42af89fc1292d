// orvacommon::MultiValueSet: the concatenation of other value sets, one subset after the other.
// Type code 'cvi3'. Each subset gives at most as many values as its size says (which ends a list
// value set that would otherwise repeat its last value).
//
// Holds counted references to its subsets, which may be shared. Builders append to the subset
// queue directly (GetSubsets). Not locked: built on one thread, then shared read-only; iterators
// (from a process-wide pool) refer to the set without counting it.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_MULTIVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_MULTIVALUESET_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "util/Queue.h"

namespace orvacommon {

typedef zorbel::ConstRef<IControlPointValueSet> ConstControlPointValueSetRef;

/** Set (per thread) when a multi or negate value set refused to read a set nested deeper than
 *  kMaxValueSetNestingDepth; cleared when an outermost read starts. Lets a negate set pass that
 *  refusal on as "Bad Data" rather than as an unreadable inner set. */
bool& GetValueSetNestingRefused();

class MultiValueSet : public IControlPointValueSet {
 public:
  /** 'cvi3'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi3");
  /** The table value set's code, written as the list value set's (whose byte form it shares). */
  static constexpr zorbel::uint32 kTableValueSetTypeCode = zorbel::FourCC("cvi2");

  MultiValueSet() = default;
  ~MultiValueSet() override = default;

  zorbel::Queue<ConstControlPointValueSetRef>& GetSubsets() { return mSubsets; }
  const zorbel::Queue<ConstControlPointValueSetRef>& GetSubsets() const { return mSubsets; }

  /** Sum of the subsets' counts, held at 0xFFFFFFFF instead of wrapping; the first failing
   *  subset (from the last to the first) fails the whole with its status. */
  zorbel::status_t GetSize(zorbel::uint32& count) const override;
  const char* GetTypeName() const override;
  /** Header line, each subset's own print, end line. */
  void PrintToStream() const override;
  /** Type code plus the subsets' checksums, wrapping. */
  zorbel::uint32 CalculateChecksum() const override;
  /** A pooled iterator before the first subset; null when the pool has no memory (reported). */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  /** Per subset a record: uint32 byte size S, uint32 type code ('cvi2' written as 'cvi1'), S bytes. */
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  /** Flatten, failing when a subset could not write all its values. */
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** Removes every subset, then reads records until the bytes are used up, each subset restored
   *  through the value-set factory. "Bad Data" for a truncated record header, an unknown type
   *  code, a size beyond the data, or value sets nested deeper than kMaxValueSetNestingDepth; a
   *  subset's own error is passed on. The subsets read before a failure stay. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  zorbel::Queue<ConstControlPointValueSetRef> mSubsets;
};

}  // namespace orvacommon

#endif
