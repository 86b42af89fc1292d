#include "util/ByteBuffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "syslog/SysLog.h"
#include "support/SmallCopy.h"
#include "util/SmallBlockStore.h"

namespace zorbel {

namespace {

constexpr char kReadOffEndText[] =
    "ByteBuffer::SetBuffer();  Attempted to read %u bytes off the end of our internal buffer!\n";

// Buffers that have no strategy of their own take every block of up to
// SmallBlockStore::kLargestBytes from the process-wide store of small blocks. A buffer still gives
// its block back when the pool resets it, so a spare buffer holds no memory.
bool IsSmallBlock(uint32 numBytes) { return SmallBlockStore::Serves(numBytes); }

}  // namespace

// ---------------------------------------------------------------------------------------------
ByteBuffer::ByteBuffer(uint32 numBytes, const uint8* optBytes, IMemoryAllocationStrategy* optStrategy)
    : mBytes(nullptr), mNumValidBytes(0), mNumAllocatedBytes(0), mStrategy(optStrategy) {
  (void)SetBuffer(numBytes, optBytes);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other)
    : FlatCountable(other), mBytes(nullptr), mNumValidBytes(0), mNumAllocatedBytes(0),
      mStrategy(other.mStrategy) {
  *this = other;
}

// Without a strategy a block whose recorded size is small is always a small block (of
// the real size of its class), and every other block a malloc block of its recorded size.
uint8* ByteBuffer::AllocateBlock(uint32 numBytes) const {
  if (mStrategy) return static_cast<uint8*>(mStrategy->Allocate(numBytes));
  return IsSmallBlock(numBytes) ? static_cast<uint8*>(SmallBlockStore::Take(numBytes)) : static_cast<uint8*>(malloc(numBytes));
}

uint8* ByteBuffer::ReallocateBlock(uint32 numBytes) const {
  if (mStrategy) return static_cast<uint8*>(mStrategy->Reallocate(mBytes, numBytes, mNumAllocatedBytes, true));
  const bool wasSmall = IsSmallBlock(mNumAllocatedBytes);
  const bool isSmall = IsSmallBlock(numBytes);
  if (wasSmall && isSmall && SmallBlockStore::BlockBytes(mNumAllocatedBytes) == SmallBlockStore::BlockBytes(numBytes))
    return mBytes;  // the block has room for either size
  if (!wasSmall && !isSmall) return static_cast<uint8*>(realloc(mBytes, numBytes));
  // Between kinds or size classes: a new block, the bytes both sizes hold copied over.
  uint8* block = AllocateBlock(numBytes);
  if (block == nullptr) return nullptr;
  const uint32 kept = (numBytes < mNumAllocatedBytes) ? numBytes : mNumAllocatedBytes;
  if (mBytes && kept > 0) memcpy(block, mBytes, kept);
  ReleaseBlock();
  return block;
}

void ByteBuffer::ReleaseBlock() const {
  if (mBytes == nullptr) return;
  if (mStrategy) {
    mStrategy->Release(mBytes, mNumAllocatedBytes);
  } else if (IsSmallBlock(mNumAllocatedBytes)) {
    SmallBlockStore::Give(mBytes, mNumAllocatedBytes);
  } else {
    free(mBytes);
  }
}

ByteBuffer::~ByteBuffer() { Clear(true); }

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other && SetBuffer(other.mNumValidBytes, other.mBytes).IsError()) Clear(false);
  return *this;
}

status_t ByteBuffer::GrowBlockDiscardingContent(uint32 numBytes) {
  if (numBytes <= mNumAllocatedBytes) return kOK;
  // A fresh block rather than realloc: the old bytes are about to be overwritten, so copying
  // them would be wasted work.
  uint8* block = AllocateBlock(numBytes);
  if (block == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  ReleaseBlock();
  mBytes = block;
  mNumAllocatedBytes = numBytes;
  return kOK;
}

status_t ByteBuffer::SetBuffer(uint32 numBytes, const uint8* optBytes) {
  if (optBytes && mBytes && optBytes >= mBytes && optBytes < mBytes + mNumAllocatedBytes)
    return SetBufferFromOwnBlock(numBytes, optBytes);

  if (2 * uint64(numBytes) < mNumAllocatedBytes) {  // less than half of the block wanted (none of one byte too)
    ReleaseBlock();
    mBytes = nullptr;
    mNumAllocatedBytes = 0;
  }
  mNumValidBytes = 0;
  ZRETURN_ON_ERROR(GrowBlockDiscardingContent(numBytes));
  mNumValidBytes = numBytes;
  if (optBytes && numBytes > 0) CopySmall(mBytes, optBytes, numBytes);
  return kOK;
}

// The source lies inside our own block, so it must be read before the block can be given back.
// A source within the valid bytes may take only valid bytes; one beyond them (bytes the caller
// wrote past the valid size) may take up to the end of the block.
status_t ByteBuffer::SetBufferFromOwnBlock(uint32 numBytes, const uint8* source) {
  const uint32 offset = uint32(source - mBytes);
  const uint32 limit = (offset < mNumValidBytes) ? mNumValidBytes : mNumAllocatedBytes;
  const uint32 available = limit - offset;
  if (numBytes > available) {
    ZLOG(ZORBEL_LOG_CRITICAL_ERROR, kReadOffEndText, numBytes - available);
    return kBadArgument;
  }

  if (offset < mNumValidBytes || 2 * uint64(numBytes) >= mNumAllocatedBytes) {
    if (offset > 0) memmove(mBytes, source, numBytes);
    mNumValidBytes = numBytes;  // never beyond the block: numBytes <= available
    return kOK;
  }

  // Less than half of the block is wanted: move the bytes to an exact block, then free the old.
  uint8* block = nullptr;
  if (numBytes > 0) {
    block = AllocateBlock(numBytes);
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      mNumValidBytes = 0;
      return kOutOfMemory;
    }
    memcpy(block, source, numBytes);
  }
  ReleaseBlock();
  mBytes = block;
  mNumValidBytes = mNumAllocatedBytes = numBytes;
  return kOK;
}

status_t ByteBuffer::ResizeBlock(uint32 numBytes, bool retainData) {
  if (!retainData) {
    ZRETURN_ON_ERROR(GrowBlockDiscardingContent(numBytes));
  } else if (numBytes > mNumAllocatedBytes) {
    uint8* block = ReallocateBlock(numBytes);
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    mBytes = block;
    mNumAllocatedBytes = numBytes;
  }
  mNumValidBytes = numBytes;
  return kOK;
}

void ByteBuffer::Clear(bool releaseBuffer) {
  mNumValidBytes = 0;
  if (releaseBuffer) {
    ReleaseBlock();
    mBytes = nullptr;
    mNumAllocatedBytes = 0;
  }
}

status_t ByteBuffer::ShrinkToFit() {
  if (mNumValidBytes >= mNumAllocatedBytes) return kOK;
  if (mNumValidBytes == 0) {
    // realloc to 0 bytes may or may not free; say what we mean.
    ReleaseBlock();
    mBytes = nullptr;
  } else {
    uint8* block = ReallocateBlock(mNumValidBytes);
    if (block == nullptr) {
      ZWARN_OUT_OF_MEMORY;
      return kOutOfMemory;
    }
    mBytes = block;
  }
  mNumAllocatedBytes = mNumValidBytes;
  return kOK;
}

void ByteBuffer::Flatten(uint8* buffer) const {
  if (mNumValidBytes > 0) memcpy(buffer, mBytes, mNumValidBytes);
}

status_t ByteBuffer::CopyFrom(const Flattenable& source) {
  if (&source == static_cast<const Flattenable*>(this)) return kOK;
  const uint32 n = source.FlattenedSize();
  if (n == kFlattenedSizeTooLarge) return kBadArgument;  // no buffer can hold it
  ZRETURN_ON_ERROR(GrowBlockDiscardingContent(n));
  mNumValidBytes = n;
  source.Flatten(mBytes);
  return kOK;
}

// ---------------------------------------------------------------------------------------------
status_t Flattenable::CopyFrom(const Flattenable& source) {
  constexpr uint32 kScratchBytes = 256;
  const uint32 n = source.FlattenedSize();
  if (n == kFlattenedSizeTooLarge) return kBadArgument;  // no buffer can hold it
  uint8 scratch[kScratchBytes];
  uint8* bytes = scratch;
  if (n > kScratchBytes) {
    bytes = new (std::nothrow) uint8[n];
    ZRETURN_OUT_OF_MEMORY_ON_NULL(bytes);
  }
  source.Flatten(bytes);
  const status_t ret = Unflatten(bytes, n);
  if (bytes != scratch) delete[] bytes;
  return ret;
}

status_t Flattenable::UnflattenFromByteBuffer(const ConstByteBufferRef& buffer) {
  const ByteBuffer* b = buffer.GetItemPointer();
  if (b == nullptr) return kBadArgument;
  return Unflatten(b->GetBuffer(), b->GetNumBytes());
}

// ---------------------------------------------------------------------------------------------
// The pool and the empty buffer are process-wide objects: see system/ProcessWideObjects.cpp.

ByteBufferRef GetByteBufferFromPool(ObjectPool<ByteBuffer>& pool, uint32 numBytes, const uint8* optBytes) {
  ByteBufferRef ref(pool.ObtainObject(), kFirstReference);  // the pool reports when it has nothing to give
  if (ref() && ref()->SetBuffer(numBytes, optBytes).IsError()) ref.Reset();
  return ref;
}

ByteBufferRef GetByteBufferFromPool(uint32 numBytes, const uint8* optBytes) {
  return GetByteBufferFromPool(GetDefaultByteBufferPool(), numBytes, optBytes);
}

ByteBufferRef FlattenToByteBuffer(const Flattenable& object) {
  // A byte form past 4 GiB cannot be held in a buffer; flattening it would run off the end.
  static constexpr char kTooLargeFormat[] =
      "FlattenToByteBuffer:  The byte form of an object of type code %u does not fit into 4 GiB!\n";
  const uint32 size = object.FlattenedSize();
  if (size == kFlattenedSizeTooLarge) {
    ZLOG(ZORBEL_LOG_ERROR, kTooLargeFormat, object.TypeCode());
    return ByteBufferRef();
  }
  ByteBufferRef ref = GetByteBufferFromPool(size);
  if (ref()) object.Flatten(ref()->GetBuffer());
  return ref;
}

}  // namespace zorbel
