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
// over any number of calls and one call may move several frames, within its byte budget. Over a
// packet DataIO (UDP) each datagram is one frame: an incoming Message carries the datagram's
// source in its field "_rl" ('IPaP'), and an outgoing Message's "_rl" names the datagram's
// destination (the field itself is not sent).
//
// A bad stream frame fails the gateway (the byte stream can no longer be trusted); a bad datagram
// is only dropped. Once failed, input and output answer -1 until Reset.
//
// Belongs to one session and is used only on the thread of that session's event loop; the only
// lock it takes is the process-wide reuse-tag lock (see MessageReuseTag).
#ifndef ZORBEL_IOGATEWAY_MESSAGEIOGATEWAY_H
#define ZORBEL_IOGATEWAY_MESSAGEIOGATEWAY_H

#include "iogateway/AbstractMessageIOGateway.h"
#include "net/IPAddress.h"
#include "util/ByteBuffer.h"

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
  /** Size of the reused receive buffer: frames of up to 2040 body bytes, and every datagram of
   *  a packet DataIO of up to that size, need no allocation. */
  static constexpr uint32 kScratchReceiveBufferSize = 2048;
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

  /** The Message of one whole frame; null on failure (logged at the debug level for a size
   *  mismatch and for a body that does not inflate). */
  virtual MessageRef UnflattenHeaderAndMessage(const ConstByteBufferRef& frame);

  virtual uint32 GetHeaderSize() const { return kFrameHeaderSize; }

  /** The body size field of the 8 header bytes; 0xFFFFFFFF for an encoding word outside
   *  'Enc0'..'Enc9'. */
  virtual uint32 GetBodySize(const uint8* header) const;

  /** A '!Pc9' Message with the int32 field "_miosp" holding pingID; null when it cannot be made. */
  virtual MessageRef CreateSynchronousPingMessage(uint32 pingID) const;

  /** Whether msg is the '!Pr5' reply whose "_miosp" (-1 when missing) equals pingID. */
  virtual bool IsSynchronousPongMessage(const MessageRef& msg, int32 pingID) const;

  /** Removes the head of the outgoing queue into retMsg; kDataNotFound when the queue is empty. */
  virtual status_t PopNextOutgoingMessage(MessageRef& retMsg);

  /** False: every compressed block continues the stream of the previous one. */
  virtual bool AreOutgoingMessagesIndependent() const { return false; }

  uint32 GetOutgoingEncoding() const { return mOutgoingEncoding; }
  /** Largest accepted incoming body size in bytes; 0xFFFFFFFF (no limit) at construction. */
  uint32 GetMaxIncomingMessageSize() const { return mMaxIncomingBodySize; }
  void SetMaxIncomingMessageSize(uint32 maxBytes) { mMaxIncomingBodySize = maxBytes; }

 protected:
  int32 DoOutputImplementation(uint32 maxBytes) override;
  int32 DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) override;
  /** True while a synchronous ping awaits its reply. */
  bool IsStillAwaitingSynchronousMessagingReply() const override { return mPendingSyncPingID >= 0; }

 private:
  /** The codec for an 'Enc1'..'Enc9' encoding word (null for others), kept in slot; a codec of
   *  another level there is replaced. Null (with the out-of-memory report) when none can be made. */
  ZLibCodec* GetCodec(uint32 encoding, ZLibCodec*& slot);
  /** The 2048-byte scratch buffer with all 2048 bytes valid, or a fresh one when it cannot be
   *  reused; null when the pool fails. */
  ByteBufferRef GetScratchReceiveBuffer();
  /** FlattenHeaderAndMessage through the Message's reuse tag, when it has one. */
  ByteBufferRef FlattenWithReuseTag(const MessageRef& msg);
  /** Makes the next outgoing frame: 1 made, 0 nothing queued, -1 failed. */
  int32 PrepareNextOutgoingFrame();
  int32 DoStreamOutput(uint32 maxBytes);
  int32 DoPacketOutput(uint32 maxBytes);
  int32 DoStreamInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes);
  int32 DoPacketInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes);
  /** Drops the gateway's reference to the scratch buffer when someone else still holds it. */
  void ReleaseScratchBufferIfShared();

  ByteBufferRef mOutgoingFrame;         // null when none is under way
  uint32 mOutgoingBytesWritten;
  ByteBufferRef mIncomingFrame;         // null between frames
  uint32 mIncomingBytesReceived;
  IPAddressAndPort mNextPacketDestination;  // invalid: the DataIO's own destinations
  ByteBufferRef mScratchReceiveBuffer;  // null until first needed
  uint32 mMaxIncomingBodySize;
  uint32 mOutgoingEncoding;
  Message mScratchMessage;              // holds an outgoing Message's "_rl" while it is framed
  ZLibCodec* mSendCodec;                // owned; null until first needed
  ZLibCodec* mReceiveCodec;             // owned; replaced when the incoming level changes
  uint32 mNextSyncPingID;
  int32 mPendingSyncPingID;             // -1: no ping awaits its reply
  const Message* mSwallowedPong;        // the reply just kept from the receiver; null when none
};

typedef Ref<MessageIOGateway> MessageIOGatewayRef;

}  // namespace zorbel

#endif
