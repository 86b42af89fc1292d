// zorbel::MessageIOGateway: the framed Message channel, used by every session that talks to
// another system.
//
// Frame (little-endian): uint32 body size, uint32 encoding 'Enc0'..'Enc9' (0x456E6330 + level),
// then the body. 'Enc0': the body is the flattened Message. 'Enc1'..'Enc9': the body is one
// ZLibCodec block of the flattened Message, compressed at that level. Every frame states its own
// encoding: a gateway built for compression still sends small Messages (under 24 flattened bytes)
// as 'Enc0', and every gateway reads all ten encodings whatever its own.
//
// Over a stream DataIO (TCP) frames follow each other without gaps; a frame may arrive or leave
// over any number of calls and one call may move several frames, within its byte budget. Input
// reads as much as the stream holds into one receive buffer and cuts every complete frame out of
// it (one read for many small frames); output hands many queued frames to the stream in one
// gathered write, the frames of small plain Messages written back to back into one batch buffer.
// The gateway keeps that buffer for the next burst, so that a steady stream allocates nothing; one
// that a burst made larger than kMaxKeptBatchBytes is kept until no batch has needed that much for
// kBatchQuietMicros, and then given back at the gateway's pulse. Over a packet DataIO (UDP) each
// datagram is one frame: an incoming Message carries the datagram's source in its field "_rl"
// ('IPaP'), and an outgoing Message's "_rl" names the datagram's destination (the field itself is
// not sent).
//
// Memory follows the bytes that really arrive: the receive buffer grows (doubling) as a large
// frame comes in, never ahead of it, and a compressed body is inflated into a buffer that grows
// with zlib's output, refused past its stated length or the maximum inflated size (64 MiB by
// default, a bound of its own beside the body size limit: a body of a megabyte may inflate to a
// gigabyte).
//
// Input is served in slices (see AbstractGatewayMessageReceiver): inside an input call the gateway
// stops once the receiver's slice is over, also in the middle of inflating one large body, and
// keeps what it has read; HasBufferedInput then tells the owner to call again without waiting for
// the DataIO. A call whose slice is over before it starts reads one step from the stream
// (kMaxInputBytesPastTheSlice); a call that reads all it may (kMaxInputBytesPerCall, or the
// caller's byte limit) has used its slice up, as more is likely waiting. Output stops after
// kOutputSliceMicros of writing. So one peer, however much it sends or is sent, holds its event
// loop for a bounded time per turn.
//
// The Message a frame was read into is read into again for a later frame once the receiver (and
// everyone else) has let it go, so that a steady stream of Messages of one shape reads each field
// again in place; one that somebody still holds is never touched.
//
// Reading costs about the same for each Message nested in a body, so a frame whose body holds more
// of them than the gateway's bound (kDefaultMaxIncomingNestedMessages, settable) is refused before
// it is read. A body of up to kMaxBodyBytesReadAtOnce bytes is counted and read into its Message in
// one go. A larger one is counted (NestedMessageCounter) and then read (SteppedMessageReader) in
// steps between looks at the input slice, like a large compressed body as it inflates: the Messages
// nested in it take the turns they need, and the same Message comes out, or the same refusal.
//
// The inflated bodies of the process count in its GatewayMemoryBudget: a compressed stream frame
// starts to inflate only once the size it states fits in the budget, and holds that size until it
// is read. Until then the frame waits in the receive buffer, and nothing more of the peer is read
// (IsReadyForInput); the gateway looks again every kBudgetRetryMicros (its pulse). Stream input also
// pauses while the gateway's output is backpressured (see AbstractMessageIOGateway).
//
// A bad stream frame fails the gateway (the byte stream can no longer be trusted); a bad datagram
// is only dropped, and leaves the next good one readable: every sender of compressed datagrams has
// an inflate stream of its own, and a datagram that does not inflate leaves that stream as it was
// before. Once failed, input and output answer -1 until Reset. Every refusal is logged at the
// debug level; the first one of a gateway also at the warning level, naming the peer, so that an
// operator sees which device misbehaves.
//
// Belongs to one session and is used only on the thread of that session's event loop; the only
// lock it takes is the process-wide reuse-tag lock (see MessageReuseTag).
#ifndef ZORBEL_IOGATEWAY_MESSAGEIOGATEWAY_H
#define ZORBEL_IOGATEWAY_MESSAGEIOGATEWAY_H

#include "iogateway/AbstractMessageIOGateway.h"
#include "net/IPAddress.h"
#include "util/ByteBuffer.h"
#include "util/String.h"

namespace zorbel {

class ZLibCodec;

/** 'Enc0': plain frames. 'Enc1'..'Enc9' (kMessageEncodingPlain + level): compressed frames. */
constexpr uint32 kMessageEncodingPlain = 0x456E6330;
constexpr uint32 kMessageEncodingLevel1 = kMessageEncodingPlain + 1;
constexpr uint32 kMessageEncodingLevel9 = kMessageEncodingPlain + 9;

class MessageIOGateway : public AbstractMessageIOGateway {
 public:
  /** Bytes of every frame header. */
  static constexpr uint32 kFrameHeaderSize = 8;
  /** Size of the receive buffer a gateway starts with: frames of up to 2040 body bytes, and every
   *  datagram of a packet DataIO of up to that size, need no further allocation. */
  static constexpr uint32 kScratchReceiveBufferSize = 2048;
  /** The stream receive buffer grows up to this size while reads keep filling it, so that a busy
   *  stream is read in large steps; a buffer that grew beyond it for a large frame shrinks back
   *  to it once the frame is out. */
  static constexpr uint32 kMaxBatchReceiveBytes = 64 * 1024;
  /** Stream output gathers queued frames into one write up to this many bytes. */
  static constexpr uint32 kMaxGatherBytes = 64 * 1024;
  /** Stream output writes the frames of plain Messages of up to this many flattened bytes (that
   *  carry no reuse tag) back to back into one buffer of the gateway, rather than each into a
   *  pooled buffer of its own; larger ones get a frame buffer of their own. */
  static constexpr uint32 kMaxBatchedFlatSize = 4096;
  /** The most one batch buffer holds: a gathered write and the frame that ended the gathering. A
   *  frame that would take a batch past it (behind the written part of one that is under way)
   *  starts a new batch. */
  static constexpr uint32 kMaxBatchBytes = kMaxGatherBytes + kFrameHeaderSize + kMaxBatchedFlatSize;
  /** A batch buffer larger than this is kept while the stream needs it, and given back (at a
   *  pulse) once no batch has needed more than this for kBatchQuietMicros. */
  static constexpr uint32 kMaxKeptBatchBytes = 16 * 1024;
  static constexpr uint64 kBatchQuietMicros = 1000000;
  /** A Message read from a body of up to this many bytes is kept once delivered, and read into
   *  again for the next frame when nobody else holds it by then. */
  static constexpr uint32 kMaxReusedIncomingBytes = 16 * 1024;
  /** One input call reads at most this many bytes, so that a peer that keeps sending cannot hold
   *  the event loop away from the other sessions. */
  static constexpr uint32 kMaxInputBytesPerCall = 1024 * 1024;
  /** A call whose input slice is over before it starts reads at most this many bytes: a Message of
   *  the usual size, or one step of a large frame, and not a whole call's worth. */
  static constexpr uint32 kMaxInputBytesPastTheSlice = 64 * 1024;
  /** One read from the stream takes at most this many bytes, between looks at the input slice: a
   *  buffer grown for a large frame is written for the first time as its bytes come, and the
   *  first writes to its pages (sixteen a read) fit well within a slice. */
  static constexpr uint32 kMaxBytesPerRead = 64 * 1024;
  /** Inflated bytes produced between two looks at the input slice while a large body inflates:
   *  few enough that the first writes to their pages (sixteen of them) fit well within a slice,
   *  also where a page fault costs tens of microseconds. */
  static constexpr uint32 kInflateStepBytes = 64 * 1024;
  /** Largest inflated body taken by default (64 MiB, the codec's kDefaultMaxInflatedMessageBytes):
   *  far above any honest Message of this system. */
  static constexpr uint32 kDefaultMaxInflatedMessageSize = 64 * 1024 * 1024;
  /** Senders of compressed datagrams whose inflate streams a gateway keeps (the least recently
   *  heard one makes room for a new one). */
  static constexpr uint32 kMaxPacketCodecSources = 8;
  /** Largest number of nested Messages (at every depth) a frame's body may hold by default: far
   *  above what honest traffic of this system nests. */
  static constexpr uint32 kDefaultMaxIncomingNestedMessages = 16384;
  /** A body of up to this many bytes is read in one go (a fraction of a millisecond of reading);
   *  a larger one in steps of about kBodyReadStepUnits of work (SteppedMessageReader: a unit a
   *  byte, more for every field and object) between looks at the input slice. */
  static constexpr uint32 kMaxBodyBytesReadAtOnce = 64 * 1024;
  static constexpr uint32 kBodyReadStepUnits = 16 * 1024;
  /** Entries and nested Messages a large body's count walks between two looks at the slice. */
  static constexpr uint32 kBodyCountStepEntries = 16 * 1024;
  /** How often a compressed frame waiting for room in the process's budget looks again. */
  static constexpr uint64 kBudgetRetryMicros = 5000;
  /** Flattened Messages smaller than this are never compressed. */
  static constexpr uint32 kMinCompressedFlatSize = 24;
  /** What codes of the synchronous ping ('!Pc9') and of its reply ('!Pr5'). */
  static constexpr uint32 kSynchronousPingCode = 0x21506339;
  static constexpr uint32 kSynchronousPongCode = 0x21507235;

  /** outgoingEncoding: 'Enc1'..'Enc9' compress at that level; any other value sends plain frames. */
  explicit MessageIOGateway(uint32 outgoingEncoding = kMessageEncodingPlain);
  ~MessageIOGateway() override;

  /** False when failed; else whether a frame is under way or a Message is queued. */
  bool HasBytesToOutput() const override;

  /** An input call stopped at the end of its slice with frames read but not delivered, or with a
   *  body half inflated or half read; not while a compressed frame waits for room in the budget. */
  bool HasBufferedInput() const override;

  /** Also false while a compressed frame waits for room in the process's budget. */
  bool IsReadyForInput() const override;

  /** While a compressed frame waits for room in the budget: kBudgetRetryMicros from now. While a
   *  large batch buffer is kept: kBatchQuietMicros after a batch last needed it. */
  uint64 GetPulseTime(const PulseTimes& times) override;

  /** Gives back a large batch buffer that no batch has needed for kBatchQuietMicros. */
  void Pulse(const PulseTimes& times) override;

  /** The base's reset, then both codecs deleted and both frames dropped (a later compressed
   *  frame starts a new stream). */
  void Reset() override;

  /** Queues a synchronous ping, then waits (as the base does) until its reply arrives. Besides the
   *  base's statuses: "CreateSynchronousPingMessage() failed". */
  status_t ExecuteSynchronousMessaging(AbstractGatewayMessageReceiver* optReceiver,
                                       uint64 timeoutMicros = kNever) override;

  /** Swallows the awaited ping reply (ending the wait); passes everything else on. */
  void CallMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                      AbstractGatewayMessageReceiver* target) override;
  /** Passes on the after-call of every Message but the swallowed reply, which the receiver never
   *  saw. */
  void CallAfterMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                           AbstractGatewayMessageReceiver* target) override;

  /** The complete frame of one Message; null on failure (also when compression fails). */
  virtual ByteBufferRef FlattenHeaderAndMessage(const MessageRef& msg);

  /** The Message of one whole frame; null on failure (logged as a refusal). Datagrams are read
   *  in place through UnflattenFrame, which this calls; stream input unframes in place too, a
   *  compressed body in steps (see the class comment). */
  virtual MessageRef UnflattenHeaderAndMessage(const ConstByteBufferRef& frame);

  virtual uint32 GetHeaderSize() const { return kFrameHeaderSize; }

  /** The body size field of the 8 header bytes; 0xFFFFFFFF for an encoding word outside
   *  'Enc0'..'Enc9'. */
  virtual uint32 GetBodySize(const uint8* header) const;

  /** A '!Pc9' Message with the int32 field "_miosp" holding pingID; null when it cannot be made. */
  virtual MessageRef CreateSynchronousPingMessage(uint32 pingID) const;

  /** Whether msg is the '!Pr5' reply whose "_miosp" (-1 when missing) equals pingID. */
  virtual bool IsSynchronousPongMessage(const MessageRef& msg, int32 pingID) const;

  /** Queues the rest of a frame that another writer (a DirectOutputDoor's owner) wrote to this
   *  gateway's stream in part: its bytes from bytesWritten on go out before anything queued after
   *  it. kBadObject when failed, kOutOfMemory when it cannot be queued. */
  status_t AddOutgoingFrameRemainder(const ByteBufferRef& frame, uint32 bytesWritten);

  /** Removes the head of the outgoing queue into retMsg; kDataNotFound when the queue is empty. */
  virtual status_t PopNextOutgoingMessage(MessageRef& retMsg);

  /** False: every compressed block continues the stream of the previous one. */
  virtual bool AreOutgoingMessagesIndependent() const { return false; }

  uint32 GetOutgoingEncoding() const { return mOutgoingEncoding; }
  /** Largest accepted incoming body size in bytes, as it arrives (compressed or not); 0xFFFFFFFF
   *  (no limit) at construction. Bodies of 2^31 bytes or more are refused whatever the limit. */
  uint32 GetMaxIncomingMessageSize() const { return mMaxIncomingBodySize; }
  void SetMaxIncomingMessageSize(uint32 maxBytes) { mMaxIncomingBodySize = maxBytes; }
  /** Largest size in bytes a compressed body may inflate to (its flattened Message); a body that
   *  states more is refused before anything is inflated. kDefaultMaxInflatedMessageSize at
   *  construction. */
  uint32 GetMaxInflatedMessageSize() const { return mMaxInflatedSize; }
  void SetMaxInflatedMessageSize(uint32 maxBytes) { mMaxInflatedSize = maxBytes; }
  /** Largest number of nested Messages a frame's body may hold; kDefaultMaxIncomingNestedMessages
   *  at construction. */
  uint32 GetMaxIncomingNestedMessages() const { return mMaxNestedMessages; }
  void SetMaxIncomingNestedMessages(uint32 maxMessages) { mMaxNestedMessages = maxMessages; }

 protected:
  int32 DoOutputImplementation(uint32 maxBytes) override;
  int32 DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) override;
  /** True while a synchronous ping awaits its reply. */
  bool IsStillAwaitingSynchronousMessagingReply() const override { return mPendingSyncPingID >= 0; }

  /** The Message of the numBytes bytes of one whole frame, inflated at once with the codec in
   *  codecSlot (made or replaced as the frame's level asks); null, logged as a refusal, on failure.
   *  optSource: the datagram's sender, null for a frame unframed on its own. */
  virtual MessageRef UnflattenFrame(const uint8* frame, uint32 numBytes, ZLibCodec*& codecSlot,
                                    const IPAddressAndPort* optSource);

  /** The Message of a frame's body (already inflated when it was compressed), read in one go;
   *  null, logged as a refusal, when the bytes are no Message. frameBytes: the frame's size, for
   *  the log. */
  MessageRef UnflattenBody(const uint8* body, uint32 numBytes, uint32 frameBytes, const IPAddressAndPort* optSource);

  /** Logs the refusal of a compressed body that codec refused with status r. */
  void LogInflateRefusal(status_t r, const uint8* body, uint32 bodySize, const IPAddressAndPort* optSource);

  /** Logs one refusal of outside input (reason: printf-style, without the gateway prefix): at the
   *  debug level, and the gateway's first one also at the warning level with the peer. */
  void LogRefusal(const IPAddressAndPort* optSource, const char* reasonFormat, ...)
      __attribute__((format(printf, 3, 4)));

 private:
  /** The codec for an 'Enc1'..'Enc9' encoding word (null for others), kept in slot; a codec of
   *  another level there is replaced. Null (with the out-of-memory report) when none can be made. */
  ZLibCodec* GetCodec(uint32 encoding, ZLibCodec*& slot);
  /** FlattenHeaderAndMessage through the Message's reuse tag, when it has one. */
  ByteBufferRef FlattenWithReuseTag(const MessageRef& msg);
  /** "_mrutag", the field of a Message's reuse tag, made once. */
  static const String& GetReuseTagFieldName();
  /** Frames the next queued Message into mOutgoingFrames: 1 made, 0 nothing queued, -1 failed. */
  int32 PrepareNextOutgoingFrame();
  /** Stream output: frames a plain Message at the end of the batch buffer, which is the last of
   *  mOutgoingFrames then; flatSize is its size when it was queued (it is framed at its size now).
   *  1 when framed, 0 when it carries a reuse tag (nothing framed), -1 when memory ran out. */
  int32 AppendFrameToBatch(const Message& msg, uint32 flatSize);
  /** Makes the batch buffer at + numBytes long (its first at bytes kept), its block growing by
   *  doubling, past kMaxKeptBatchBytes only for a batch that needs more; false when memory ran
   *  out. */
  bool ReserveBatchRoom(ByteBuffer& batch, uint32 at, uint32 numBytes);
  /** A batch passed kMaxKeptBatchBytes: its buffer is kept until kBatchQuietMicros from now. */
  void NoteLargeBatch();
  /** Marks written bytes of the gathered frames as sent, dropping the frames that are complete. */
  void ConsumeOutgoingBytes(uint32 numBytes);
  int32 DoStreamOutput(uint32 maxBytes);
  int32 DoPacketOutput(uint32 maxBytes);
  int32 DoStreamInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes);
  int32 DoPacketInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes);
  /** Unframes and delivers every complete frame in the receive buffer, until the receiver's input
   *  slice is over (mInputPaused then says whether anything is left); false when the gateway
   *  failed (a refused frame). */
  bool DeliverBufferedFrames(AbstractGatewayMessageReceiver& receiver);
  /** Whether the receive buffer holds a whole frame (or a header that is refused at once). */
  bool HasWholeFrameBuffered() const;
  /** Starts inflating the compressed frame at the start of the receive buffer once its stated
   *  size fits in the budget: 1 begun, 0 waiting for room, -1 refused (the gateway failed). */
  int32 BeginInflatingFrame(uint32 encoding, const uint8* body, uint32 bodySize, uint32 frameSize);
  /** Goes on inflating the compressed frame at the start of the receive buffer: 1 with its
   *  Message in retMsg, 0 when the slice ended first, -1 when it was refused (the gateway failed). */
  int32 ContinueInflatingFrame(AbstractGatewayMessageReceiver& receiver, MessageRef& retMsg);
  /** Gives back what the frame being inflated holds in the budget. */
  void ReleaseInflateReservation();
  /** Reads the whole body of the stream frame at mReceiveStart, or of the one just inflated into
   *  mBodyBuffer: in one go when it is small, else in steps until the receiver's slice is over.
   *  frameInBuffer: the frame's bytes in the receive buffer, consumed once the body is read (0 for
   *  an inflated body). 1 with the Message in retMsg, 0 when the slice ended first (the read goes
   *  on in the next call), -1 when it was refused (the gateway failed). */
  int32 ReadFrameBody(AbstractGatewayMessageReceiver& receiver, const uint8* body, uint32 bodySize,
                      uint32 frameBytes, uint32 frameInBuffer, MessageRef& retMsg);
  /** Goes on counting and reading the body read in steps; results as ReadFrameBody's. */
  int32 ContinueReadingBody(AbstractGatewayMessageReceiver& receiver, MessageRef& retMsg);
  /** The body's read is over: its frame consumed, the reader, its bytes and their budget let go. */
  void EndBodyRead();
  /** Whether a body of numBytes could hold more nested Messages than the bound: only such a body
   *  needs the count. */
  bool MayHoldMoreThanTheBound(uint32 numBytes) const;
  /** Whether the body holds more nested Messages than the bound (the refusal is logged). */
  bool RefuseNestingPastTheBound(const uint8* body, uint32 numBytes, uint32 frameBytes,
                                 const IPAddressAndPort* optSource);
  /** The Message a body is read into: the one delivered last when only this gateway holds it, else
   *  one from the pool (null when there is none). */
  MessageRef TakeIncomingMessage();
  /** Makes room at the end of the receive buffer (see kMaxBatchReceiveBytes); false when memory
   *  ran out. */
  bool MakeReceiveRoom(bool lastReadFilledTheRoom);
  /** The codec slot of a datagram's sender. */
  ZLibCodec*& GetPacketCodecSlot(const IPAddressAndPort& source);
  /** The peer of a refusal, as text. */
  String DescribeSource(const IPAddressAndPort* optSource) const;

  // A large body counted and read in steps (defined with the reading).
  struct LargeBodyRead;

  struct PacketCodec {
    IPAddressAndPort source;
    ZLibCodec* codec;  // owned; null until that sender's first compressed datagram
    uint64 lastHeard;  // mPacketsHeard when the sender's last datagram came
  };

  Queue<ByteBufferRef> mOutgoingFrames;     // framed, not yet wholly written; the head is under way
  ByteBufferRef mOutgoingBatch;             // frames of plain Messages back to back; kept for reuse
  uint64 mLargeBatchNeededAt;               // run-time clock when a batch last passed kMaxKeptBatchBytes
  bool mLargeBatchKept;                     // the batch buffer may be larger than that: a pulse looks
  uint32 mOutgoingBytesWritten;             // of the head frame
  uint32 mOutgoingFrameBytes;               // unwritten bytes of all frames in mOutgoingFrames
  ByteBufferRef mReceiveBuffer;             // stream input; null until first needed
  uint32 mReceiveStart;                     // the unconsumed bytes are [start, end)
  uint32 mReceiveEnd;
  IPAddressAndPort mNextPacketDestination;  // invalid: the DataIO's own destinations
  ByteBufferRef mPacketReceiveBuffer;       // packet input; null until first needed
  uint32 mMaxIncomingBodySize;
  uint32 mMaxInflatedSize;
  bool mInputPaused;                        // the last input call left frames in the receive buffer
  bool mInflatingFrame;                     // the frame at mReceiveStart is being inflated by mReceiveCodec
  uint32 mInflatingFrameSize;               // its size, header included
  uint32 mInflateReservation;               // bytes the inflating frame holds in the budget
  uint32 mAwaitedBudget;                    // bytes a compressed frame waits for in the budget; 0: none
  LargeBodyRead* mLargeBody;                // owned; set while a large body is counted and read in steps
  MessageRef mBodyMessage;                  // what that body is read into
  ByteBufferRef mBodyBuffer;                // its inflated bytes; null when it lies in the receive buffer
  uint32 mBodyFrameBytes;                   // its frame's size
  uint32 mBodyFrameInBuffer;                // bytes of its frame still in the receive buffer
  uint32 mMaxNestedMessages;
  uint32 mOutgoingEncoding;
  Message mScratchMessage;                  // holds an outgoing Message's "_rl" while it is framed
  MessageRef mIncomingSpare;                // the Message read last; read into again when only this holds it
  ZLibCodec* mSendCodec;                    // owned; null until first needed
  ZLibCodec* mReceiveCodec;                 // owned, stream input; replaced when the incoming level changes
  Queue<PacketCodec> mPacketCodecs;         // packet input: one inflate stream per sender
  ZLibCodec* mSpareCodec;                   // owned; holds a sender's stream as it was before a datagram
  uint64 mPacketsHeard;
  uint32 mNumRefusals;                      // outside input refused since construction
  uint32 mNextSyncPingID;
  int32 mPendingSyncPingID;                 // -1: no ping awaits its reply
  const Message* mSwallowedPong;            // the reply just kept from the receiver; null when none
};

typedef Ref<MessageIOGateway> MessageIOGatewayRef;

}  // namespace zorbel

#endif
