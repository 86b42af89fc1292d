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
// anything is inflated. A block stating more than kPagedInflateBytes inflates into pages taken
// from the system (PageMemoryStrategy), so that doubling never copies what is already inflated and
// the pages leave the process with the buffer.
//
// A block that inflates to many megabytes takes a while. A caller that must not spend that long
// at once (an event loop serving other sessions) inflates in steps: BeginInflate, then
// ContinueInflate until it reports the block done, each step producing a bounded number of bytes;
// TakeInflated hands over the result. The block's bytes must stay where they are until then.
//
//   ZLibCodec codec(6);
//   ByteBufferRef block = codec.Deflate(bytes, n, false);   // null on failure
//   ByteBufferRef raw = peerCodec.Inflate(block()->GetBuffer(), block()->GetNumBytes());
//
//   bool done = false;                                       // the same block, in steps
//   status_t r = peerCodec.BeginInflate(block()->GetBuffer(), block()->GetNumBytes(), limit);
//   while (r.IsOK() && !done) r = peerCodec.ContinueInflate(1024 * 1024, done);
//   if (r.IsOK()) raw = peerCodec.TakeInflated();
//
// A codec is used by one thread only (a gateway's thread, or the thread owning a thread codec).
#ifndef ZORBEL_ZLIB_ZLIBCODEC_H
#define ZORBEL_ZLIB_ZLIBCODEC_H

#include <zlib.h>

#include "support/NotCopyable.h"
#include "util/ByteBuffer.h"
#include "util/RefCount.h"

namespace zorbel {

/** The largest inflated Message taken by default where compressed Messages arrive from outside (a
 *  gateway's compressed frames, InflateMessage): far above any honest Message of this system, and
 *  small enough that a block which inflates without end (a "deflate bomb") is refused long before
 *  it can exhaust the process's memory. */
constexpr uint32 kDefaultMaxInflatedMessageBytes = 64 * 1024 * 1024;

/** Refusals of a block, as the stepped inflation reports them. */
extern const status_t kInflatedSizeOutOfRange;  // the block states more raw bytes than allowed
extern const status_t kInflatedSizeMismatch;    // it inflates to more or fewer bytes than it states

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

  /** Starts inflating one block in steps (a block still being inflated is abandoned). The same
   *  refusals as Inflate, as statuses: kZLibError for a bad header or an unusable stream,
   *  kInflatedSizeOutOfRange for a stated length above maxRawLength (the stream is then not
   *  touched), kOutOfMemory. The block's bytes must stay valid and unmoved until the block is
   *  done, refused or abandoned. */
  status_t BeginInflate(const uint8* blockBytes, uint32 numBytes, uint32 maxRawLength = 0xFFFFFFFF);

  /** Inflates at most maxOutputBytes more of the block begun; retDone turns true once the whole
   *  block is inflated and checked. kZLibError for data that does not inflate,
   *  kInflatedSizeMismatch for data that inflates to more or fewer bytes than stated (refused the
   *  moment the output passes the stated length), kOutOfMemory; the block is then over. kBadObject
   *  when no block was begun. */
  status_t ContinueInflate(uint32 maxOutputBytes, bool& retDone);

  /** The raw bytes of the block once ContinueInflate reported it done; null otherwise. Ends it. */
  ByteBufferRef TakeInflated();

  /** Drops the block being inflated, if any (the stream keeps what it inflated so far). */
  void AbandonInflate();

  /** A block was begun and is neither done nor refused. */
  bool IsInflating() const { return mInflateJob.active; }

  /** Raw bytes inflated so far of the block being inflated. */
  uint32 GetInflatedSoFar() const { return mInflateJob.produced; }

  /** Makes this codec's inflate stream a copy of source's (history and state), so that a caller
   *  can go back to the state before a block that turned out bad. kZLibError when it cannot. */
  status_t CopyInflateStateFrom(ZLibCodec& source);

  /** The stated raw length of a block; -1 when the bytes are no block header. */
  static int32 GetInflatedSize(const uint8* blockBytes, uint32 numBytes, bool* optRetIndependent = nullptr);

  /** Size of the first output buffer of Inflate when the block states more (bytes). */
  static constexpr uint32 kFirstInflateRoom = 16 * 1024;
  /** Blocks stating more than this inflate into pages of the system (bytes). */
  static constexpr uint32 kPagedInflateBytes = 256 * 1024;

 private:
  /** Sets the stream up on first use: false when it is (or became) unusable. */
  bool PrepareInflater();
  bool PrepareDeflater();
  /** The last checks of a block whose output is complete: exactly its stated length, and nothing
   *  more pending in the stream. */
  status_t FinishInflate(bool& retDone);
  /** Ends the block being inflated with the status (its buffer is dropped on failure). */
  status_t EndInflateJob(status_t result);

  // The block being inflated in steps.
  struct InflateJob {
    bool active = false;
    bool done = false;
    ByteBufferRef buffer;  // the output; its size is the room zlib may fill
    uint32 rawLength = 0;  // as the block states it
    uint32 produced = 0;
  };

  // Each stream: not yet set up, usable, or unusable for good.
  enum StreamState : uint8 { STREAM_UNSET = 0, STREAM_USABLE, STREAM_BROKEN };

  int32 mLevel;
  StreamState mInflateState;
  z_stream mInflater;
  StreamState mDeflateState;
  z_stream mDeflater;
  InflateJob mInflateJob;
};

typedef Ref<ZLibCodec> ZLibCodecRef;

}  // namespace zorbel

#endif
