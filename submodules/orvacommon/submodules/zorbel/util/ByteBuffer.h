// A reference-counted, pooled array of raw bytes (type code 'RAWT').
//
// The payload of raw-data fields of Messages, the carrier of flattened objects and the result of
// reading a whole file. A buffer has a valid size (the bytes that hold data) and an allocated size
// (the block behind it, at least the valid size); shrinking the valid size keeps the block for
// reuse until SetBuffer sees that less than half of it is wanted.
//
//   ByteBufferRef buf = GetByteBufferFromPool(4, bytes);   // null when memory ran out
//   if (buf()) use(buf()->GetBuffer(), buf()->GetNumBytes());
//
// A ByteBuffer is used by one thread at a time; it may be handed to another thread through a
// reference. Buffers come from the process-wide pool and go back to it reset to empty. A buffer
// may be given an IMemoryAllocationStrategy that supplies its block instead of malloc, realloc and
// free; pooled buffers have none.
#ifndef ZORBEL_UTIL_BYTEBUFFER_H
#define ZORBEL_UTIL_BYTEBUFFER_H

#include "util/FlatCountable.h"
#include "util/IMemoryAllocationStrategy.h"
#include "util/ObjectPool.h"

namespace zorbel {

class SeekableDataIO;

class ByteBuffer : public FlatCountable {
 public:
  /** A buffer of numBytes bytes copied from optBytes (left undefined without it). Its blocks come
   *  from optStrategy, which must outlive the buffer, or from malloc when it is null. When memory
   *  runs out the buffer is empty. */
  explicit ByteBuffer(uint32 numBytes = 0, const uint8* optBytes = nullptr,
                      IMemoryAllocationStrategy* optStrategy = nullptr);
  /** A copy of the other's valid bytes, allocated through the other's strategy. */
  ByteBuffer(const ByteBuffer& other);
  ~ByteBuffer() override;

  /** Copies the other's valid bytes; when memory runs out this buffer ends up empty (keeping its
   *  block). The pool resets returned buffers this way from the empty default buffer. */
  ByteBuffer& operator=(const ByteBuffer& other);

  /** Makes the buffer numBytes long, its bytes copied from optBytes when given (optBytes may point
   *  into this buffer's own block). A block more than twice the size wanted is given back. */
  status_t SetBuffer(uint32 numBytes, const uint8* optBytes);

  /** Sets the valid size, growing the block to exactly numBytes when it is too small (keeping the
   *  old bytes when retainData). On failure nothing changes. */
  status_t Resize(uint32 numBytes, bool retainData = true) {
    if (retainData && numBytes <= mNumAllocatedBytes) {  // within the block: the usual case, in line
      mNumValidBytes = numBytes;
      return kOK;
    }
    return ResizeBlock(numBytes, retainData);
  }

  /** Valid size 0; with releaseBuffer the block is freed as well. */
  void Clear(bool releaseBuffer = false);
  /** What assigning the empty default buffer gives, the pool's reset of a returned buffer. */
  void ResetToDefaultState() {
    if (SetBuffer(0, nullptr).IsError()) Clear(false);
  }

  /** Shrinks the block to the valid size; on failure nothing changes. */
  status_t ShrinkToFit();

  /** The bytes; null when no block is allocated. */
  uint8* GetBuffer() { return mBytes; }
  const uint8* GetBuffer() const { return mBytes; }
  /** Number of valid bytes. */
  uint32 GetNumBytes() const { return mNumValidBytes; }
  /** Size of the block behind the buffer (at least GetNumBytes()). */
  uint32 GetNumAllocatedBytes() const { return mNumAllocatedBytes; }
  /** The strategy the block comes from; null for malloc, realloc and free. */
  IMemoryAllocationStrategy* GetMemoryAllocationStrategy() const { return mStrategy; }

  // Flattenable: the byte form is the valid bytes themselves, under any type code.
  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return kRawDataTypeCode; }
  uint32 FlattenedSize() const override { return mNumValidBytes; }
  void Flatten(uint8* buffer) const override;
  bool AllowsTypeCode(uint32) const override { return true; }
  status_t Unflatten(const uint8* buffer, uint32 numBytes) override { return SetBuffer(numBytes, buffer); }
  status_t CopyFrom(const Flattenable& source) override;

 private:
  /** Resize when the block must change (or the data need not be kept). */
  status_t ResizeBlock(uint32 numBytes, bool retainData);
  status_t SetBufferFromOwnBlock(uint32 numBytes, const uint8* source);
  /** Makes the block hold at least numBytes, replacing it by a new one (contents dropped) when it
   *  is smaller; "Out of Memory" leaves block and counts as they were. */
  status_t GrowBlockDiscardingContent(uint32 numBytes);

  // The three block operations, through the strategy when there is one.
  uint8* AllocateBlock(uint32 numBytes) const;
  uint8* ReallocateBlock(uint32 numBytes) const;  // mBytes (mNumAllocatedBytes long), content kept
  void ReleaseBlock() const;                      // mBytes, when there is one

  uint8* mBytes;               // owned block; null when nothing is allocated
  uint32 mNumValidBytes;
  uint32 mNumAllocatedBytes;
  IMemoryAllocationStrategy* mStrategy;  // not owned; null: malloc, realloc and free
};

typedef Ref<ByteBuffer> ByteBufferRef;
typedef ConstRef<ByteBuffer> ConstByteBufferRef;

/** The process-wide pool of byte buffers. */
ObjectPool<ByteBuffer>& GetDefaultByteBufferPool();

/** A buffer from the given pool set with SetBuffer(numBytes, optBytes); null when no buffer can be
 *  had or its block cannot be allocated. */
ByteBufferRef GetByteBufferFromPool(ObjectPool<ByteBuffer>& pool, uint32 numBytes = 0,
                                    const uint8* optBytes = nullptr);

/** The same on the default pool. */
ByteBufferRef GetByteBufferFromPool(uint32 numBytes = 0, const uint8* optBytes = nullptr);

/** A non-counting reference to the process-wide empty buffer, which must never be changed. */
const ConstByteBufferRef& GetEmptyByteBufferRef();

/** A pooled buffer holding the object's byte form; null when memory ran out. */
ByteBufferRef FlattenToByteBuffer(const Flattenable& object);

/** A pooled buffer holding the stream's bytes from its position to its end; null when the length
 *  cannot be had, the rest is negative or larger than 4 GiB - 1, or memory ran out. */
ByteBufferRef ReadByteBufferFromDataIO(SeekableDataIO& stream);

}  // namespace zorbel

#endif
