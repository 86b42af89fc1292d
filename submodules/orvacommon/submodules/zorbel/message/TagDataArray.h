// The Message field array of tags ('MTAG'): references to any reference-counted object, which
// stay inside the process (the array is never flattened). GetItemAtAsRefCountableRef reads an
// item back.
#ifndef ZORBEL_MESSAGE_TAGDATAARRAY_H
#define ZORBEL_MESSAGE_TAGDATAARRAY_H

#include "message/FixedSizeDataArray.h"
#include "message/TypeCodes.h"

namespace zorbel {

class TagDataArray : public FixedSizeDataArray<RefCountableRef> {
 public:
  using zorbel_message_imp::AbstractDataArray::Flatten;

  /** The flattened size a tag would have: tags are never flattened, so this is nominal. */
  static constexpr uint32 kNominalItemSize = 8;

  uint32 TypeCode() const override { return kTagTypeCode; }
  uint32 GetItemSize(uint32) const override { return kNominalItemSize; }
  bool IsFlattenable() const override { return false; }
  RefCountableRef GetItemAtAsRefCountableRef(uint32 index) const override { return mItems[index]; }
  zorbel_message_imp::AbstractDataArrayRef Clone() const override;
  uint32 FlattenedSize() const override { return 0; }
  void Flatten(uint8* buffer, uint32 maxItems) const override;
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override;
};

}  // namespace zorbel

#endif
