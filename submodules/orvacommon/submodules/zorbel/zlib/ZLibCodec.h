// zorbel::ZLibCodec: compresses and decompresses byte ranges with zlib, each compressed range
// wrapped in an 8-byte block header.
//
// Block (little-endian): uint32 marker, uint32 raw length (the bytes the block inflates to; below
// 2^31), then deflate data ending with a sync flush. Marker 'zlib' (bytes 62 69 6C 7A): the block
// continues the compressing codec's stream and may refer back to earlier blocks, so such blocks
// must be inflated in order by one codec. Marker 'zlic' (bytes 63 69 6C 7A): the block starts a
// fresh stream and inflates with any codec.
//
// The deflate and inflate streams persist for the codec's life (that is what lets a stream of
// similar Messages compress well); each is set up on its first use, so a codec that only ever
// inflates never holds a deflate stream's memory. A stream whose initialisation or reset failed
// stays unusable and that side answers null for good. Failures are reported as null results only;
// nothing is logged here.
//
// Inflating never trusts the stated raw length with memory: the output buffer starts small and
// grows (doubling) with the bytes zlib really produces, up to the stated length, and output past
// that length refuses the block at once. A caller's own limit refuses a block stating more before
// anything is inflated.
//
//   ZLibCodec codec(6);
//   ByteBufferRef block = codec.Deflate(bytes, n, false);   // null on failure
//   ByteBufferRef raw = peerCodec.Inflate(block()->GetBuffer(), block()->GetNumBytes());
//
// A codec is used by one thread only (a gateway's thread, or the thread owning a thread codec).
#ifndef ZORBEL_ZLIB_ZLIBCODEC_H
#define ZORBEL_ZLIB_ZLIBCODEC_H

#include <zlib.h>

#include "support/NotCopyable.h"
#include "util/ByteBuffer.h"
#include "util/RefCount.h"

namespace zorbel {

class ZLibCodec : public RefCountable, private NotCopyable {
 public:
  /** Marker of a block that continues its codec's stream ('zlib'). */
  static constexpr uint32 kContinuingBlockMarker = 0x7A6C6962;
  /** Marker of a block that stands alone ('zlic'). */
  static constexpr uint32 kIndependentBlockMarker = kContinuingBlockMarker + 1;
  /** Bytes of the block header. */
  static constexpr uint32 kBlockHeaderSize = 8;
  /** Raw lengths at or above this are refused. */
  static constexpr uint32 kRawLengthLimit = 0x80000000;

  /** level is clamped to 0..9. */
  explicit ZLibCodec(int32 level);
  ~ZLibCodec() override;

  int32 GetCompressionLevel() const { return mLevel; }

  /** One block of the raw bytes, placed after headerRoom bytes and followed by footerRoom bytes
   *  (both left for the caller to fill); independent makes a 'zlic' block (the stream is reset
   *  first). Null on failure. */
  ByteBufferRef Deflate(const uint8* rawBytes, uint32 numRaw, bool independent, uint32 headerRoom = 0,
                        uint32 footerRoom = 0);

  /** The raw bytes of one block, in a buffer of exactly the stated raw length. Null for a bad
   *  header, for a stated length above maxRawLength (the stream is then not touched), for data
   *  that does not inflate, and for data that inflates to more or fewer bytes than stated. */
  ByteBufferRef Inflate(const uint8* blockBytes, uint32 numBytes, uint32 maxRawLength = 0xFFFFFFFF);

  /** Makes this codec's inflate stream a copy of source's (history and state), so that a caller
   *  can go back to the state before a block that turned out bad. kZLibError when it cannot. */
  status_t CopyInflateStateFrom(ZLibCodec& source);

  /** The stated raw length of a block; -1 when the bytes are no block header. */
  static int32 GetInflatedSize(const uint8* blockBytes, uint32 numBytes, bool* optRetIndependent = nullptr);

  /** Size of the first output buffer of Inflate when the block states more (bytes). */
  static constexpr uint32 kFirstInflateRoom = 16 * 1024;

 private:
  /** Sets the stream up on first use: false when it is (or became) unusable. */
  bool PrepareInflater();
  bool PrepareDeflater();

  // Each stream: not yet set up, usable, or unusable for good.
  enum StreamState : uint8 { STREAM_UNSET = 0, STREAM_USABLE, STREAM_BROKEN };

  int32 mLevel;
  StreamState mInflateState;
  z_stream mInflater;
  StreamState mDeflateState;
  z_stream mDeflater;
};

typedef Ref<ZLibCodec> ZLibCodecRef;

}  // namespace zorbel

#endif
