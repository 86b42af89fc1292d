#include "zlib/ZLibCodec.h"

#include <cstring>
#include <new>

#include "support/ByteOrder.h"
#include "system/PageMemoryStrategy.h"

namespace zorbel {

const status_t kInflatedSizeOutOfRange("Inflated size out of range");
const status_t kInflatedSizeMismatch("Inflated size differs from the stated size");

namespace {

// The zlib-format stream every codec uses: 15-bit window, memory level 8, default strategy.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// Room beyond deflateBound for the sync flush's empty stored block and its alignment.
constexpr uint32 kSyncFlushRoom = 13;

int32 ClampLevel(int32 level) { return (level < 0) ? 0 : ((level > 9) ? 9 : level); }

}  // namespace

ZLibCodec::ZLibCodec(int32 level)
    : mLevel(ClampLevel(level)), mInflateState(STREAM_UNSET), mDeflateState(STREAM_UNSET) {
  memset(&mInflater, 0, sizeof(mInflater));
  memset(&mDeflater, 0, sizeof(mDeflater));
}

ZLibCodec::~ZLibCodec() {
  if (mInflateState == STREAM_USABLE) (void)inflateEnd(&mInflater);
  if (mDeflateState == STREAM_USABLE) (void)deflateEnd(&mDeflater);
}

bool ZLibCodec::PrepareInflater() {
  if (mInflateState == STREAM_UNSET) mInflateState = (inflateInit(&mInflater) == Z_OK) ? STREAM_USABLE : STREAM_BROKEN;
  return mInflateState == STREAM_USABLE;
}

bool ZLibCodec::PrepareDeflater() {
  if (mDeflateState == STREAM_UNSET)
    mDeflateState = (deflateInit2(&mDeflater, mLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK)
                        ? STREAM_USABLE
                        : STREAM_BROKEN;
  return mDeflateState == STREAM_USABLE;
}

status_t ZLibCodec::CopyInflateStateFrom(ZLibCodec& source) {
  if (&source == this) return kOK;
  if (!source.PrepareInflater()) return kZLibError;
  if (mInflateState == STREAM_USABLE) (void)inflateEnd(&mInflater);
  memset(&mInflater, 0, sizeof(mInflater));
  mInflateState = (inflateCopy(&mInflater, &source.mInflater) == Z_OK) ? STREAM_USABLE : STREAM_BROKEN;
  return (mInflateState == STREAM_USABLE) ? kOK : kZLibError;
}

int32 ZLibCodec::GetInflatedSize(const uint8* blockBytes, uint32 numBytes, bool* optRetIndependent) {
  if (blockBytes == nullptr || numBytes < kBlockHeaderSize) return -1;
  const uint32 marker = ReadLittleEndian32(blockBytes);
  if (marker != kContinuingBlockMarker && marker != kIndependentBlockMarker) return -1;
  const uint32 rawLength = ReadLittleEndian32(blockBytes + 4);
  if (rawLength >= kRawLengthLimit) return -1;
  if (optRetIndependent) *optRetIndependent = (marker == kIndependentBlockMarker);
  return static_cast<int32>(rawLength);
}

ByteBufferRef ZLibCodec::Deflate(const uint8* rawBytes, uint32 numRaw, bool independent, uint32 headerRoom,
                                 uint32 footerRoom) {
  if (rawBytes == nullptr || !PrepareDeflater()) return ByteBufferRef();
  if (independent && deflateReset(&mDeflater) != Z_OK) {
    (void)deflateEnd(&mDeflater);  // a half-reset stream is of no further use
    mDeflateState = STREAM_BROKEN;
    return ByteBufferRef();
  }

  const uint64 room = uint64(deflateBound(&mDeflater, numRaw)) + kSyncFlushRoom;
  const uint64 total = uint64(headerRoom) + kBlockHeaderSize + room + footerRoom;
  if (total > 0xFFFFFFFFull) return ByteBufferRef();
  ByteBufferRef buf = GetByteBufferFromPool(static_cast<uint32>(total));
  if (buf() == nullptr) return ByteBufferRef();

  uint8* out = buf()->GetBuffer() + headerRoom + kBlockHeaderSize;
  mDeflater.next_in = const_cast<Bytef*>(rawBytes);
  mDeflater.avail_in = numRaw;
  mDeflater.next_out = out;
  mDeflater.avail_out = static_cast<uInt>(room);
  const int ret = deflate(&mDeflater, Z_SYNC_FLUSH);
  // Output that filled the room, or input left over, would mean zlib still holds part of the
  // block: sending it so would corrupt this and every later block of the stream.
  const bool whole = (mDeflater.avail_in == 0) && (mDeflater.avail_out > 0);
  const uint32 numCompressed = static_cast<uint32>(room - mDeflater.avail_out);
  mDeflater.next_in = nullptr;
  mDeflater.next_out = nullptr;
  if (ret != Z_OK || !whole) return ByteBufferRef();

  // Shrinking only sets the valid size: giving the rest of the block back would cost a
  // reallocation per frame, and frames live only until they are written.
  if (buf()->Resize(headerRoom + kBlockHeaderSize + numCompressed + footerRoom, true).IsError()) return ByteBufferRef();
  uint8* header = buf()->GetBuffer() + headerRoom;
  WriteLittleEndian32(header, independent ? kIndependentBlockMarker : kContinuingBlockMarker);
  WriteLittleEndian32(header + 4, numRaw);
  return buf;
}

ByteBufferRef ZLibCodec::Inflate(const uint8* blockBytes, uint32 numBytes, uint32 maxRawLength) {
  status_t r = BeginInflate(blockBytes, numBytes, maxRawLength);
  bool done = false;
  while (r.IsOK() && !done) r = ContinueInflate(0xFFFFFFFF, done);
  return r.IsOK() ? TakeInflated() : ByteBufferRef();
}

status_t ZLibCodec::BeginInflate(const uint8* blockBytes, uint32 numBytes, uint32 maxRawLength) {
  AbandonInflate();
  bool independent = false;
  const int32 stated = GetInflatedSize(blockBytes, numBytes, &independent);
  if (stated < 0) return kZLibError;
  if (uint32(stated) > maxRawLength) return kInflatedSizeOutOfRange;
  if (!PrepareInflater()) return kZLibError;
  const uint32 rawLength = uint32(stated);
  if (independent && inflateReset(&mInflater) != Z_OK) {
    (void)inflateEnd(&mInflater);
    mInflateState = STREAM_BROKEN;
    return kZLibError;
  }

  // The buffer follows what zlib really produces: a small first room, doubled while zlib keeps
  // filling it, never beyond the stated length.
  const uint32 compressedBytes = numBytes - kBlockHeaderSize;
  uint32 room = (compressedBytes > kFirstInflateRoom / 4) ? compressedBytes * 4 : kFirstInflateRoom;
  if (room < compressedBytes || room > rawLength) room = rawLength;  // also when the product wrapped
  // A block that may grow large takes its pages from the system: its steps then cost what they
  // add, not a copy of all before them (see PageMemoryStrategy).
  ByteBufferRef buf;
  if (rawLength > kPagedInflateBytes) {
    ByteBuffer* paged = new (std::nothrow) ByteBuffer(room, nullptr, &PageMemoryStrategy::Get());
    if (paged && (paged->GetNumBytes() != room)) {
      delete paged;
      paged = nullptr;
    }
    buf.SetRef(paged);
  } else {
    buf = GetByteBufferFromPool(room);
  }
  if (buf() == nullptr) return kOutOfMemory;

  mInflater.next_in = const_cast<Bytef*>(blockBytes + kBlockHeaderSize);
  mInflater.avail_in = compressedBytes;
  mInflateJob.active = true;
  mInflateJob.done = false;
  mInflateJob.buffer = buf;
  mInflateJob.rawLength = rawLength;
  mInflateJob.produced = 0;
  return kOK;
}

status_t ZLibCodec::ContinueInflate(uint32 maxOutputBytes, bool& retDone) {
  retDone = mInflateJob.done;
  if (!mInflateJob.active) return kBadObject;
  if (mInflateJob.done) return kOK;
  InflateJob& job = mInflateJob;
  const uint32 stepEnd =
      (maxOutputBytes >= job.rawLength - job.produced) ? job.rawLength : (job.produced + maxOutputBytes);
  while (job.produced < stepEnd) {
    uint32 room = job.buffer()->GetNumBytes();
    if (job.produced == room) {
      room = (room > job.rawLength / 2) ? job.rawLength : (room * 2);
      if (job.buffer()->Resize(room, true).IsError()) return EndInflateJob(kOutOfMemory);
    }
    const uint32 target = (room < stepEnd) ? room : stepEnd;
    // The buffer may have moved when it grew: the output position is taken afresh every time.
    mInflater.next_out = job.buffer()->GetBuffer() + job.produced;
    mInflater.avail_out = static_cast<uInt>(target - job.produced);
    const int ret = inflate(&mInflater, Z_SYNC_FLUSH);
    job.produced = target - static_cast<uint32>(mInflater.avail_out);
    if ((ret != Z_OK) && (ret != Z_STREAM_END) && (ret != Z_BUF_ERROR)) return EndInflateJob(kZLibError);
    // Room left over means zlib has given all it can from this block.
    if ((mInflater.avail_out > 0) || (ret == Z_STREAM_END)) return FinishInflate(retDone);
  }
  if (job.produced == job.rawLength) return FinishInflate(retDone);
  return kOK;
}

status_t ZLibCodec::FinishInflate(bool& retDone) {
  if (mInflateJob.produced != mInflateJob.rawLength) return EndInflateJob(kInflatedSizeMismatch);
  // The buffer is full, but the block may hold more than it stated: inflate stops when its output
  // is full and keeps the rest pending, and the next block would then inflate into the wrong
  // bytes. One more byte of room must stay empty, and all input must be used up.
  uint8 probe = 0;
  mInflater.next_out = &probe;
  mInflater.avail_out = 1;
  const int probeRet = inflate(&mInflater, Z_SYNC_FLUSH);
  const bool producedMore = (mInflater.avail_out == 0);
  const bool inputLeft = (mInflater.avail_in > 0);
  if (producedMore || inputLeft) return EndInflateJob(kInflatedSizeMismatch);
  if ((probeRet != Z_OK) && (probeRet != Z_BUF_ERROR) && (probeRet != Z_STREAM_END)) return EndInflateJob(kZLibError);
  mInflateJob.done = true;
  retDone = true;
  return kOK;
}

status_t ZLibCodec::EndInflateJob(status_t result) {
  mInflater.next_in = nullptr;
  mInflater.next_out = nullptr;
  mInflater.avail_in = 0;
  mInflater.avail_out = 0;
  mInflateJob.active = false;
  mInflateJob.done = false;
  mInflateJob.buffer.Reset();  // a refused block's memory goes at once
  mInflateJob.rawLength = 0;
  mInflateJob.produced = 0;
  return result;
}

ByteBufferRef ZLibCodec::TakeInflated() {
  if (!mInflateJob.active || !mInflateJob.done) return ByteBufferRef();
  ByteBufferRef raw = mInflateJob.buffer;
  (void)EndInflateJob(kOK);
  return raw;
}

void ZLibCodec::AbandonInflate() {
  if (mInflateJob.active) (void)EndInflateJob(kOK);
}

}  // namespace zorbel
