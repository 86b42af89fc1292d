// zorbel::NumericQueryFilter: compares one numeric item of a Message with a value, optionally
// after combining the item with a mask. A template over the value type, the field type code and
// the filter's own type code; the ten members are the typedefs at the end ('qfl2' .. 'qfl:').
//
//   Int32QueryFilter f("o_per", Int32QueryFilter::kOpEqual, 4);
//   f.SetMask(Int32QueryFilter::kMaskAnd, 4);   // passes items with bit 2 set
//
// Archive: the value-filter fields, "op" and "mop" (each only when not 0), "val" (item 0 the
// value, item 1 the assumed default when there is one) and "msk" (always).
#ifndef ZORBEL_REGEX_NUMERICQUERYFILTER_H
#define ZORBEL_REGEX_NUMERICQUERYFILTER_H

#include "regex/QueryFilterFields.h"
#include "regex/ValueQueryFilter.h"
#include "message/Point.h"
#include "message/Rect.h"

namespace zorbel {

/** Archive field names of the numeric filters. */
inline constexpr char kQueryFilterOperatorField[] = "op";
inline constexpr char kQueryFilterMaskOperatorField[] = "mop";
inline constexpr char kQueryFilterValueField[] = "val";
inline constexpr char kQueryFilterMaskField[] = "msk";

namespace numeric_query_filter_imp {

// ---- The mask step, per value type ------------------------------------------------------------

template <class T>
T ApplyMask(uint8 maskOp, T item, T mask) {  // the integer members: bitwise at their width
  switch (maskOp) {
    case 1: return T(item & mask);
    case 2: return T(item | mask);
    case 3: return T(item ^ mask);
    case 4: return T(~(item & mask));
    case 5: return T(~(item | mask));
    case 6: return T(~(item ^ mask));
    default: return item;
  }
}
inline bool ApplyMask(uint8 maskOp, bool item, bool mask) {
  switch (maskOp) {
    case 1: return item && mask;
    case 2: return item || mask;
    case 3: return item != mask;
    case 4: return !(item && mask);
    case 5: return !(item || mask);
    case 6: return item == mask;
    default: return item;
  }
}
// Floating-point and geometric items have no bits to mask: any mask step gives zero.
inline float ApplyMask(uint8 maskOp, float item, float) { return maskOp ? 0.0f : item; }
inline double ApplyMask(uint8 maskOp, double item, double) { return maskOp ? 0.0 : item; }
inline Point ApplyMask(uint8 maskOp, const Point& item, const Point&) { return maskOp ? Point(0.0f, 0.0f) : item; }
inline Rect ApplyMask(uint8 maskOp, const Rect& item, const Rect&) {
  return maskOp ? Rect(0.0f, 0.0f, 0.0f, 0.0f) : item;
}

// ---- The comparison, per value type -----------------------------------------------------------

template <class T>
bool Compare(uint8 op, const T& item, const T& value) {  // integers signed, floats by IEEE
  switch (op) {
    case 0: return item == value;
    case 1: return item < value;
    case 2: return item > value;
    case 3: return item <= value;
    case 4: return item >= value;
    case 5: return item != value;
    default: return false;
  }
}
inline bool Compare(uint8 op, const bool& item, const bool& value) {
  return Compare<uint8>(op, uint8(item ? 1 : 0), uint8(value ? 1 : 0));
}

/** Components compared in order: 0 and 5 component by component (NaN never equal); 1 to 4 by
 *  the first pair in which one side is greater, ties (NaN included) passing on to the next. */
inline bool CompareComponents(uint8 op, const float* item, const float* value, uint32 n) {
  if (op == 0 || op == 5) {
    bool equal = true;
    for (uint32 i = 0; i < n; i++)
      if (!(item[i] == value[i])) equal = false;
    return (op == 0) ? equal : !equal;
  }
  if (op < 1 || op > 4) return false;
  const bool wantsLess = (op == 1 || op == 3);
  for (uint32 i = 0; i < n; i++) {
    if (item[i] < value[i]) return wantsLess;
    if (item[i] > value[i]) return !wantsLess;
  }
  return op == 3 || op == 4;
}
inline bool Compare(uint8 op, const Point& item, const Point& value) {
  const float a[2] = {item.x, item.y};
  const float b[2] = {value.x, value.y};
  return CompareComponents(op, a, b, 2);
}
inline bool Compare(uint8 op, const Rect& item, const Rect& value) {
  const float a[4] = {item.left, item.top, item.right, item.bottom};
  const float b[4] = {value.left, value.top, value.right, value.bottom};
  return CompareComponents(op, a, b, 4);
}

template <class T>
T ZeroValue() { return T(0); }
template <>
inline Point ZeroValue<Point>() { return Point(0.0f, 0.0f); }
template <>
inline Rect ZeroValue<Rect>() { return Rect(0.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace numeric_query_filter_imp

template <class T, uint32 FieldTypeCode, uint32 FilterTypeCode>
class NumericQueryFilter : public ValueQueryFilter {
 public:
  /** Operator codes: the item stands on the left. Other codes never match. */
  enum : uint8 { kOpEqual = 0, kOpLess, kOpGreater, kOpLessOrEqual, kOpGreaterOrEqual, kOpNotEqual };
  /** Mask operator codes: the item is combined with the mask before the comparison. Other codes
   *  leave integer and bool items unchanged. */
  enum : uint8 { kMaskNone = 0, kMaskAnd, kMaskOr, kMaskXor, kMaskNand, kMaskNor, kMaskXnor };

  /** The field type that the filter reads. */
  static constexpr uint32 kFieldTypeCode = FieldTypeCode;

  NumericQueryFilter()
      : mValue(numeric_query_filter_imp::ZeroValue<T>()),
        mMask(numeric_query_filter_imp::ZeroValue<T>()),
        mOperator(kOpEqual),
        mMaskOperator(kMaskNone),
        mAssumeDefault(false),
        mAssumedDefault(numeric_query_filter_imp::ZeroValue<T>()) {}
  NumericQueryFilter(const String& fieldName, uint8 op, const T& value, uint32 index = 0)
      : ValueQueryFilter(fieldName, index),
        mValue(value),
        mMask(numeric_query_filter_imp::ZeroValue<T>()),
        mOperator(op),
        mMaskOperator(kMaskNone),
        mAssumeDefault(false),
        mAssumedDefault(numeric_query_filter_imp::ZeroValue<T>()) {}

  status_t SaveToArchive(Message& archive) const override {
    ZRETURN_ON_ERROR(ValueQueryFilter::SaveToArchive(archive));
    if (mOperator != 0) ZRETURN_ON_ERROR(archive.AddInt8(kQueryFilterOperatorField, int8(mOperator)));
    if (mMaskOperator != 0)
      ZRETURN_ON_ERROR(archive.AddInt8(kQueryFilterMaskOperatorField, int8(mMaskOperator)));
    ZRETURN_ON_ERROR(archive.AddData(kQueryFilterValueField, FieldTypeCode, &mValue, sizeof(T)));
    ZRETURN_ON_ERROR(archive.AddData(kQueryFilterMaskField, FieldTypeCode, &mMask, sizeof(T)));
    if (mAssumeDefault)
      ZRETURN_ON_ERROR(archive.AddData(kQueryFilterValueField, FieldTypeCode, &mAssumedDefault, sizeof(T)));
    return kOK;
  }

  status_t SetFromArchive(const Message& archive) override {
    using namespace query_filter_fields;
    mAssumeDefault = false;
    ZRETURN_ON_ERROR(ValueQueryFilter::SetFromArchive(archive));

    const void* data;
    uint32 numBytes;
    ZRETURN_ON_ERROR(archive.FindData(kQueryFilterValueField, FieldTypeCode, 0, &data, &numBytes));
    if (numBytes != sizeof(T) || data == nullptr) return kBadData;
    T value;
    ReadFixed(data, value);

    int8 op = 0, maskOp = 0;
    (void)FindFixed(archive, kQueryFilterOperatorField, kInt8TypeCode, 0, op);
    mOperator = uint8(op);
    mValue = value;
    (void)FindFixed(archive, kQueryFilterMaskOperatorField, kInt8TypeCode, 0, maskOp);
    mMaskOperator = uint8(maskOp);
    mMask = numeric_query_filter_imp::ZeroValue<T>();
    (void)FindFixed(archive, kQueryFilterMaskField, FieldTypeCode, 0, mMask);
    if (FindFixed(archive, kQueryFilterValueField, FieldTypeCode, 1, mAssumedDefault)) mAssumeDefault = true;
    return kOK;
  }

  uint32 TypeCode() const override { return FilterTypeCode; }

  bool Matches(const ConstMessageRef& msg, const MessageTreeNode*) const override {
    const Message* m = msg();
    T item;
    if (m == nullptr || !query_filter_fields::FindFixed(*m, GetFieldName(), FieldTypeCode, GetIndex(), item)) {
      if (!mAssumeDefault) return false;
      item = mAssumedDefault;
    }
    return MatchesItem(item);
  }

  /** The mask step and the comparison on one item (shared with ChildCountQueryFilter). */
  bool MatchesItem(const T& item) const {
    using namespace numeric_query_filter_imp;
    if (mMaskOperator == 0) return Compare(mOperator, item, mValue);
    return Compare(mOperator, ApplyMask(mMaskOperator, item, mMask), mValue);
  }

  const T& GetValue() const { return mValue; }
  void SetValue(const T& value) { mValue = value; }
  uint8 GetOperator() const { return mOperator; }
  void SetOperator(uint8 op) { mOperator = op; }
  const T& GetMask() const { return mMask; }
  uint8 GetMaskOperator() const { return mMaskOperator; }
  void SetMask(uint8 maskOp, const T& mask) {
    mMaskOperator = maskOp;
    mMask = mask;
  }
  /** Whether a missing item is replaced by the assumed default (else it fails the test). */
  bool IsAssumeDefault() const { return mAssumeDefault; }
  const T& GetAssumedDefault() const { return mAssumedDefault; }
  void SetAssumedDefault(const T& value) {
    mAssumedDefault = value;
    mAssumeDefault = true;
  }
  void ClearAssumedDefault() { mAssumeDefault = false; }

 private:
  T mValue;
  T mMask;
  uint8 mOperator;
  uint8 mMaskOperator;
  bool mAssumeDefault;
  T mAssumedDefault;
};

typedef NumericQueryFilter<bool, kBoolTypeCode, kBoolQueryFilterTypeCode> BoolQueryFilter;
typedef NumericQueryFilter<double, kDoubleTypeCode, kDoubleQueryFilterTypeCode> DoubleQueryFilter;
typedef NumericQueryFilter<float, kFloatTypeCode, kFloatQueryFilterTypeCode> FloatQueryFilter;
typedef NumericQueryFilter<int64, kInt64TypeCode, kInt64QueryFilterTypeCode> Int64QueryFilter;
typedef NumericQueryFilter<int32, kInt32TypeCode, kInt32QueryFilterTypeCode> Int32QueryFilter;
typedef NumericQueryFilter<int16, kInt16TypeCode, kInt16QueryFilterTypeCode> Int16QueryFilter;
typedef NumericQueryFilter<int8, kInt8TypeCode, kInt8QueryFilterTypeCode> Int8QueryFilter;
typedef NumericQueryFilter<Point, kPointTypeCode, kPointQueryFilterTypeCode> PointQueryFilter;
typedef NumericQueryFilter<Rect, kRectTypeCode, kRectQueryFilterTypeCode> RectQueryFilter;

}  // namespace zorbel

#endif
