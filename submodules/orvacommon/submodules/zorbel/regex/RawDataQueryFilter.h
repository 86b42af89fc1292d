// zorbel::RawDataQueryFilter: compares the bytes of item 0 of a field of any type (a string's
// characters with their terminating zero, a fixed-size item's bytes, a raw item's bytes) with the
// filter's byte buffer by one of 12 operator codes. The index is not consulted.
// Archive 'qfl=': the value-filter fields, "op" (always), "type" (only when not 'ANYT'), "val"
// and "def" (each only when set with at least one byte).
#ifndef ZORBEL_REGEX_RAWDATAQUERYFILTER_H
#define ZORBEL_REGEX_RAWDATAQUERYFILTER_H

#include "regex/ValueQueryFilter.h"
#include "util/ByteBuffer.h"

namespace zorbel {

class RawDataQueryFilter : public ValueQueryFilter {
 public:
  /** Operator codes; "item" is the Message's bytes, "value" the filter's, compared as unsigned
   *  bytes over the shorter length (a shorter equal start comes first). Others never match. */
  enum : uint8 {
    kOpEqual = 0,
    kOpLess,
    kOpGreater,
    kOpLessOrEqual,
    kOpGreaterOrEqual,
    kOpNotEqual,
    kOpStartsWith,  // item starts with value
    kOpEndsWith,
    kOpContains,    // value occurs in item
    kOpIsStartOf,   // item is a prefix of value
    kOpIsEndOf,
    kOpIsPartOf,    // item occurs in value
    kNumOperators
  };

  RawDataQueryFilter() : mOperator(kOpEqual), mTypeCode(kAnyTypeCode) {}
  RawDataQueryFilter(const String& fieldName, uint8 op, const ConstByteBufferRef& value,
                     uint32 typeCode = kAnyTypeCode)
      : ValueQueryFilter(fieldName, 0), mValue(value), mOperator(op), mTypeCode(typeCode) {}

  status_t SaveToArchive(Message& archive) const override;
  status_t SetFromArchive(const Message& archive) override;
  uint32 TypeCode() const override { return kRawDataQueryFilterTypeCode; }
  bool Matches(const ConstMessageRef& msg, const MessageTreeNode* optNode) const override;

  /** The operator test on one item's bytes, without any Message. */
  bool MatchesBytes(const uint8* item, uint32 itemLength) const;

  /** The bytes compared against; none (or none with a byte) never matches. Shared, not copied. */
  const ConstByteBufferRef& GetValue() const { return mValue; }
  void SetValue(const ConstByteBufferRef& value) { mValue = value; }
  uint8 GetOperator() const { return mOperator; }
  void SetOperator(uint8 op) { mOperator = op; }
  /** The field type read; 'ANYT' reads a field of any type. */
  uint32 GetTypeCode() const { return mTypeCode; }
  void SetTypeCode(uint32 typeCode) { mTypeCode = typeCode; }
  /** The bytes that stand in for a missing item; none = a missing item fails the test. */
  const ConstByteBufferRef& GetAssumedDefault() const { return mDefault; }
  void SetAssumedDefault(const ConstByteBufferRef& def) { mDefault = def; }

 private:
  ConstByteBufferRef mValue;
  uint8 mOperator;
  uint32 mTypeCode;
  ConstByteBufferRef mDefault;
};

}  // namespace zorbel

#endif
