// orvacommon::NegateValueSet: the values of an inner value set with their sign changed (floats,
// 32- and 64-bit integers and points; other values pass unchanged). Type code 'cvi6'.
//
// Byte form: the inner set's type code (uint32, little-endian) then its own bytes; no bytes
// without an inner set. Not locked: built on one thread, then shared read-only; iterators come
// from a process-wide pool.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_NEGATEVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_NEGATEVALUESET_H

#include "controlpoints/sets/IControlPointValueSet.h"
#include "controlpoints/sets/MultiValueSet.h"

namespace orvacommon {

class NegateValueSet : public IControlPointValueSet {
 public:
  /** 'cvi6'. */
  static constexpr zorbel::uint32 kTypeCode = zorbel::FourCC("cvi6");

  NegateValueSet() = default;
  explicit NegateValueSet(const ConstControlPointValueSetRef& inner) : mInner(inner) {}
  ~NegateValueSet() override = default;

  const ConstControlPointValueSetRef& GetInnerSet() const { return mInner; }
  void SetInnerSet(const ConstControlPointValueSetRef& inner) { mInner = inner; }

  /** The inner set's answer; 0 and success without one. */
  zorbel::status_t GetSize(zorbel::uint32& count) const override;
  const char* GetTypeName() const override;
  /** Type code plus the inner set's checksum. */
  zorbel::uint32 CalculateChecksum() const override;
  /** A pooled iterator; it gives nothing without an inner set that can be walked. */
  ControlPointValueSetIteratorRef CreateIteratorImplementation() const override;

  bool IsFixedSize() const override { return false; }
  zorbel::uint32 TypeCode() const override { return kTypeCode; }
  zorbel::uint32 FlattenedSize() const override;
  void Flatten(zorbel::uint8* buffer) const override { (void)FlattenWithStatus(buffer); }
  zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const override;
  /** "Bad Data" for fewer than 4 bytes or nesting deeper than kMaxValueSetNestingDepth; "Type
   *  Mismatch" when the value-set factory knows no set of that code or the inner bytes do not
   *  read. The old inner set stays on failure. */
  zorbel::status_t Unflatten(const zorbel::uint8* buffer, zorbel::uint32 numBytes) override;

 private:
  ConstControlPointValueSetRef mInner;  // may be null
};

}  // namespace orvacommon

#endif
