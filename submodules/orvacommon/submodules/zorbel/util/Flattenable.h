// The interface of every object that has a byte form.
//
// A flattenable object names its byte form with a four-character type code, reports the size of
// that form, writes it into a caller's buffer and rebuilds itself from such bytes. Messages, byte
// buffers, Message field arrays and the sets and values of the higher layers implement it; objects
// that are also reference-counted derive from FlatCountable instead.
//
//   ByteBufferRef bytes = FlattenToByteBuffer(msg);        // msg.FlattenedSize() bytes
//   status_t ret = otherMsg.UnflattenFromByteBuffer(bytes);
//
// No state is shared between calls; an object is flattened or rebuilt by one thread at a time.
#ifndef ZORBEL_UTIL_FLATTENABLE_H
#define ZORBEL_UTIL_FLATTENABLE_H

#include "support/ZorbelSupport.h"

namespace zorbel {

class ByteBuffer;
template <class T>
class ConstRef;

/** The type code of raw bytes, which every flattenable object accepts by default. */
constexpr uint32 kRawDataTypeCode = FourCC("RAWT");

/** What FlattenedSize() answers for an object whose byte form would not fit in 32 bits (a Message
 *  holding more than 4 GiB). Such an object cannot be flattened: FlattenToByteBuffer refuses it,
 *  and any other caller must refuse it before allocating. */
constexpr uint32 kFlattenedSizeTooLarge = 0xFFFFFFFF;

class Flattenable {
 public:
  Flattenable() = default;
  virtual ~Flattenable() = default;

  /** True when every object of the class has the same flattened size. */
  virtual bool IsFixedSize() const = 0;

  /** The four-character type code of the byte form. */
  virtual uint32 TypeCode() const = 0;

  /** The number of bytes Flatten will write. */
  virtual uint32 FlattenedSize() const = 0;

  /** Writes exactly FlattenedSize() bytes into the caller's buffer, which is large enough. */
  virtual void Flatten(uint8* buffer) const = 0;

  /** Whether bytes of the given type code may be unflattened into this object: by default raw
   *  bytes and the object's own code. */
  virtual bool AllowsTypeCode(uint32 typeCode) const {
    return typeCode == kRawDataTypeCode || typeCode == TypeCode();
  }

  /** Rebuilds the object from numBytes bytes of its byte form. */
  virtual status_t Unflatten(const uint8* buffer, uint32 numBytes) = 0;

  /** Makes this object a copy of source by flattening source and unflattening the bytes. Classes
   *  that can copy a source of their own class directly replace it. */
  virtual status_t CopyFrom(const Flattenable& source);

  /** Unflatten from the valid bytes of a byte buffer; a null reference gives kBadArgument. */
  status_t UnflattenFromByteBuffer(const ConstRef<ByteBuffer>& buffer);

 protected:
  // Copying an interface copies nothing; the classes copy their own contents.
  Flattenable(const Flattenable&) = default;
  Flattenable& operator=(const Flattenable&) = default;
};

}  // namespace zorbel

#endif
