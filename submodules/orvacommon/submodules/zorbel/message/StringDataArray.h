// The Message field array of Strings ('CSTR'), held by value. Items differ in flattened size
// (length + 1 each), so the array is not of fixed-size elements.
#ifndef ZORBEL_MESSAGE_STRINGDATAARRAY_H
#define ZORBEL_MESSAGE_STRINGDATAARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/TypeCodes.h"
#include "util/String.h"

namespace zorbel {

/** Arrays of objects of variable flattened size. */
template <class T>
class VariableSizeFlatObjectArray : public FixedSizeDataArray<T> {
 public:
  bool ElementsAreFixedSize() const override { return false; }

 protected:
  VariableSizeFlatObjectArray() = default;
  VariableSizeFlatObjectArray(const VariableSizeFlatObjectArray&) = default;
  VariableSizeFlatObjectArray& operator=(const VariableSizeFlatObjectArray&) = default;
};

class StringDataArray : public VariableSizeFlatObjectArray<String> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  uint32 TypeCode() const override { return kStringTypeCode; }
  uint32 GetItemSize(uint32 index) const override { return mItems[index].Length() + 1; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;

 private:
  // Reads the elements into the Strings there are (keeping their blocks) and after them; numRead
  // tells how many items now hold elements read, also on a refusal.
  status_t ReadStrings(const uint8* buffer, uint32 numBytes, uint32& numRead);
};

}  // namespace zorbel

#endif
