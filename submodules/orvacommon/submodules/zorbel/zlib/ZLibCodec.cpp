#include "zlib/ZLibCodec.h"

#include <cstring>

namespace zorbel {

namespace {

// The zlib-format stream every codec uses: 15-bit window, memory level 8, default strategy.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// Room beyond deflateBound for the sync flush's empty stored block and its alignment.
constexpr uint32 kSyncFlushRoom = 13;

uint32 ReadLE32(const uint8* p) {
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

void WriteLE32(uint8* p, uint32 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
  p[2] = uint8(v >> 16);
  p[3] = uint8(v >> 24);
}

int32 ClampLevel(int32 level) { return (level < 0) ? 0 : ((level > 9) ? 9 : level); }

}  // namespace

ZLibCodec::ZLibCodec(int32 level) : mLevel(ClampLevel(level)) {
  memset(&mInflater, 0, sizeof(mInflater));
  memset(&mDeflater, 0, sizeof(mDeflater));
  mInflateUsable = (inflateInit(&mInflater) == Z_OK);
  mDeflateUsable = (deflateInit2(&mDeflater, mLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK);
}

ZLibCodec::~ZLibCodec() {
  if (mInflateUsable) (void)inflateEnd(&mInflater);
  if (mDeflateUsable) (void)deflateEnd(&mDeflater);
}

int32 ZLibCodec::GetInflatedSize(const uint8* blockBytes, uint32 numBytes, bool* optRetIndependent) {
  if (blockBytes == nullptr || numBytes < kBlockHeaderSize) return -1;
  const uint32 marker = ReadLE32(blockBytes);
  if (marker != kContinuingBlockMarker && marker != kIndependentBlockMarker) return -1;
  const uint32 rawLength = ReadLE32(blockBytes + 4);
  if (rawLength >= kRawLengthLimit) return -1;
  if (optRetIndependent) *optRetIndependent = (marker == kIndependentBlockMarker);
  return static_cast<int32>(rawLength);
}

ByteBufferRef ZLibCodec::Deflate(const uint8* rawBytes, uint32 numRaw, bool independent, uint32 headerRoom,
                                 uint32 footerRoom) {
  if (rawBytes == nullptr || !mDeflateUsable) return ByteBufferRef();
  if (independent && deflateReset(&mDeflater) != Z_OK) {
    (void)deflateEnd(&mDeflater);  // a half-reset stream is of no further use
    mDeflateUsable = false;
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

  if (buf()->Resize(headerRoom + kBlockHeaderSize + numCompressed + footerRoom, true).IsError()) return ByteBufferRef();
  (void)buf()->ShrinkToFit();  // a failed shrink leaves a correct, only larger, buffer
  uint8* header = buf()->GetBuffer() + headerRoom;
  WriteLE32(header, independent ? kIndependentBlockMarker : kContinuingBlockMarker);
  WriteLE32(header + 4, numRaw);
  return buf;
}

ByteBufferRef ZLibCodec::Inflate(const uint8* blockBytes, uint32 numBytes) {
  bool independent = false;
  const int32 rawLength = GetInflatedSize(blockBytes, numBytes, &independent);
  if (rawLength < 0 || !mInflateUsable) return ByteBufferRef();
  if (independent && inflateReset(&mInflater) != Z_OK) {
    (void)inflateEnd(&mInflater);
    mInflateUsable = false;
    return ByteBufferRef();
  }

  ByteBufferRef buf = GetByteBufferFromPool(static_cast<uint32>(rawLength));
  if (buf() == nullptr) return ByteBufferRef();

  uint8 probe = 0;  // also the output address for an empty block (zlib refuses a null one)
  mInflater.next_in = const_cast<Bytef*>(blockBytes + kBlockHeaderSize);
  mInflater.avail_in = numBytes - kBlockHeaderSize;
  mInflater.next_out = (rawLength > 0) ? buf()->GetBuffer() : &probe;
  mInflater.avail_out = static_cast<uInt>(rawLength);
  const int ret = inflate(&mInflater, Z_SYNC_FLUSH);
  bool good = ((ret == Z_OK) || (ret == Z_STREAM_END)) && (mInflater.avail_out == 0);

  if (good) {
    // The buffer is full, but the block may hold more than it stated: inflate stops when its
    // output is full and keeps the rest pending, and the next block would then inflate into the
    // wrong bytes. One more byte of room must stay empty, and all input must be used up.
    mInflater.next_out = &probe;
    mInflater.avail_out = 1;
    const int probeRet = inflate(&mInflater, Z_SYNC_FLUSH);
    const bool producedMore = (mInflater.avail_out == 0);
    const bool inputLeft = (mInflater.avail_in > 0);
    good = !producedMore && !inputLeft &&
           ((probeRet == Z_OK) || (probeRet == Z_BUF_ERROR) || (probeRet == Z_STREAM_END));
  }
  mInflater.next_in = nullptr;
  mInflater.next_out = nullptr;
  mInflater.avail_in = 0;
  mInflater.avail_out = 0;
  return good ? buf : ByteBufferRef();
}

}  // namespace zorbel
