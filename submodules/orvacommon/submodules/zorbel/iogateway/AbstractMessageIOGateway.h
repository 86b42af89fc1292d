// zorbel::AbstractMessageIOGateway: the common base of the gateways that sit between a session and
// its DataIO, turning the DataIO's bytes into Messages for a receiver and queued Messages into
// bytes.
//
// A gateway owns (shares) its DataIO and keeps the queue of Messages waiting to be sent. The event
// loop drives it only through its session: the session's input call runs DoInput with the session
// as receiver, the session's output call runs DoOutput. Over a PacketDataIO the gateway is in
// packet mode (GetMaximumPacketSize above 0): each datagram is one unit of transfer.
//
// A gateway is itself a receiver: Messages delivered to it are queued for output, so one gateway
// can be the receiver of another's input. It is also a pulse node that never asks for a pulse.
//
// The outgoing queue is bounded by bytes: each queued Message counts with its flattened size plus
// kQueuedMessageOverheadBytes, what a small Message costs in memory beyond its bytes (the object
// and its field table), so that the limit bounds memory also for a flood of tiny answers. A peer
// that asks and never reads must not grow its session's memory without end. A Message that would
// take the queue past the limit fails the gateway instead of being queued: the queue is dropped at
// once, the gateway refuses everything until Reset, and IsOutgoingByteLimitExceeded tells the
// event loop to close the connection.
//
// The queues of all gateways together are bounded by the process's GatewayMemoryBudget, in which
// every queued byte counts. While that budget is more than half used, a gateway whose own queue
// holds kBackpressureQueueBytes or more is not ready for input (IsOutputBackpressured): a session
// whose peer does not take its answers waits its turn instead of being asked for more. A Message
// that would take the budget past its limit fails the gateway as its own limit does, but only a
// gateway whose queue holds kBackpressureQueueBytes or more: a small queue is never what fills the
// budget, and the session it belongs to is served.
//
// A dropped queue (the limit passed, Reset, or the session detached) is not freed at once: freeing
// a hundred thousand Messages takes longer than an event loop's turn. It is kept aside and freed in
// steps (ReleaseDroppedMessages), which the event loop takes within its turns; its bytes count in
// the budget until they are freed.
//
// Input that a gateway has read but not yet delivered (an input call stops at the end of its
// receiver's input slice, see AbstractGatewayMessageReceiver) is reported by HasBufferedInput: its
// owner calls the input again without waiting for the DataIO to become readable.
//
// Made by its session's gateway factory, held by reference, used only on the thread of its
// session's event loop; nothing here locks.
#ifndef ZORBEL_IOGATEWAY_ABSTRACTMESSAGEIOGATEWAY_H
#define ZORBEL_IOGATEWAY_ABSTRACTMESSAGEIOGATEWAY_H

#include "dataio/DataIO.h"
#include "dataio/PacketDataIO.h"
#include "iogateway/AbstractGatewayMessageReceiver.h"
#include "message/Message.h"
#include "reflector/PulseNode.h"
#include "support/NotCopyable.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace zorbel {

/** The byte budget meaning "no limit". */
constexpr uint32 kUnlimitedByteBudget = 0xFFFFFFFF;

/** The status of a Message refused because the outgoing queue would grow past its byte limit. */
extern const status_t kOutgoingByteLimitExceeded;

class AbstractMessageIOGateway : public RefCountable,
                                 public AbstractGatewayMessageReceiver,
                                 public PulseNode,
                                 private NotCopyable {
 public:
  AbstractMessageIOGateway();
  ~AbstractMessageIOGateway() override;

  /** Largest number of bytes the outgoing queue holds by default: generous for any honest peer
   *  of a control connection (64 MiB). */
  static constexpr uint32 kDefaultMaxOutgoingBytes = 64 * 1024 * 1024;
  /** What each queued Message counts beyond its flattened size: about what a small Message takes
   *  in memory besides its bytes. */
  static constexpr uint32 kQueuedMessageOverheadBytes = 512;
  /** An output call stops writing after this long (slice clock, GetSliceClockMicros), so that a
   *  peer that takes all it is sent cannot hold the event loop away from the other sessions. */
  static constexpr uint64 kOutputSliceMicros = 8000;

  /** Queues a Message for output: kBadObject when the gateway has failed, kOutOfMemory when the
   *  queue cannot grow (the Message is then not queued), kOutgoingByteLimitExceeded when it would
   *  take the queue past its byte limit (the gateway has then failed and freed its queue). */
  virtual status_t AddOutgoingMessage(const MessageRef& msg);

  /** By default: unless its output is backpressured (IsOutputBackpressured). */
  virtual bool IsReadyForInput() const;

  /** Whether the gateway has anything to write now. */
  virtual bool HasBytesToOutput() const = 0;

  /** Whether input already read waits to be delivered (false by default): the next input call
   *  has work without the DataIO. */
  virtual bool HasBufferedInput() const { return false; }

  /** The DataIO's output-stall limit in microseconds; kNever without a DataIO. */
  virtual uint64 GetOutputStallLimit() const;

  /** Shuts the DataIO down (nothing without one). */
  virtual void Shutdown();

  /** Drops the outgoing queue (freed in steps, see ReleaseDroppedMessages) and clears the failed
   *  flag. */
  virtual void Reset();

  /** Flushes the DataIO (nothing without one). */
  virtual void FlushOutput();

  /** Shares the DataIO (null allowed); a PacketDataIO puts the gateway in packet mode. */
  virtual void SetDataIO(const DataIORef& dataIO);

  /** Blocks until IsStillAwaitingSynchronousMessagingReply turns false, doing output and (when a
   *  receiver is given) input on a multiplexer of its own. timeoutMicros kNever: no limit. kOK when
   *  the reply came; kBadObject without usable sockets; kTimedOut at the deadline; kIOError when
   *  the wait, a read or a write failed while still awaiting. */
  virtual status_t ExecuteSynchronousMessaging(AbstractGatewayMessageReceiver* optReceiver,
                                               uint64 timeoutMicros = kNever);

  /** The base receiver operation: queues the Message for output (the status is not reported). */
  void MessageReceivedFromGateway(const MessageRef& msg, void* userData) override;

  /** Runs DoOutputImplementation; after output that wrote bytes and left nothing more to send,
   *  flushes the DataIO when the flush-when-drained flag is set. Bytes written, or -1 on failure. */
  int32 DoOutput(uint32 maxBytes = kUnlimitedByteBudget);

  /** Runs DoInputImplementation: bytes read, or -1 on failure. The caller brackets the call for
   *  the receiver (GatewayInputCallGuard) to get the batch calls. */
  int32 DoInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes = kUnlimitedByteBudget) {
    return DoInputImplementation(receiver, maxBytes);
  }

  /** The DataIO; a null reference when none is set. */
  const DataIORef& GetDataIO() const { return mDataIO; }
  /** The DataIO as a PacketDataIO; null for other DataIOs. */
  PacketDataIO* GetPacketDataIO() const { return mPacketDataIO; }
  /** 0 outside packet mode. */
  uint32 GetMaximumPacketSize() const { return mMaximumPacketSize; }

  /** The peer of the DataIO's stream as text (address and port, IPv4 style where possible);
   *  "an unknown peer" without one. For the lines that name who misbehaves. */
  String DescribePeer() const;
  /** An endpoint in the same form; "an unknown peer" for an invalid address. */
  static String DescribeEndpoint(const IPAddressAndPort& peer);

  bool IsUnrecoverableErrorFlagSet() const { return mFailed; }
  uint32 GetNumOutgoingMessages() const { return mOutgoingMessages.GetNumItems(); }
  /** Bytes the queued Messages count against the limit: their flattened sizes (as they were when
   *  queued) plus kQueuedMessageOverheadBytes each. */
  uint64 GetNumOutgoingBytes() const { return mOutgoingBytes; }

  /** Byte limit of the outgoing queue; 0xFFFFFFFF means unlimited. */
  uint32 GetMaxOutgoingBytes() const { return mMaxOutgoingBytes; }
  void SetMaxOutgoingBytes(uint32 maxBytes) { mMaxOutgoingBytes = maxBytes; }
  /** The gateway failed because a Message would have taken its queue past the limit, or the
   *  process's budget past its own (IsOverProcessBudget); cleared by Reset. */
  bool IsOutgoingByteLimitExceeded() const { return mOutgoingLimitExceeded; }
  /** The limit passed was the process's GatewayMemoryBudget, not the gateway's own. */
  bool IsOverProcessBudget() const { return mOverProcessBudget; }

  /** A queue of this many bytes or more stops the gateway's input while the process's budget is
   *  tight, and is the kind of queue closed for passing it. */
  static constexpr uint64 kBackpressureQueueBytes = 1024 * 1024;
  /** The process's budget is tight and this gateway's own queue is large: its input waits. */
  bool IsOutputBackpressured() const;

  /** Dropped Messages not yet freed. */
  bool HasDroppedMessages() const { return mDroppedMessages.HasItems(); }
  uint32 GetNumDroppedMessages() const { return mDroppedMessages.GetNumItems(); }
  /** Moves what is still queued aside with the dropped Messages (the event loop does it when it
   *  detaches a session, so that a large queue is freed in steps). */
  void DropOutgoingMessages();
  /** Frees at most maxMessages of the dropped Messages, oldest first; answers how many are left. */
  uint32 ReleaseDroppedMessages(uint32 maxMessages);

  bool GetFlushOnEmpty() const { return mFlushOnEmpty; }
  void SetFlushOnEmpty(bool flush) { mFlushOnEmpty = flush; }
  bool GetPacketRemoteLocationTaggingEnabled() const { return mTagIncomingPackets; }
  void SetPacketRemoteLocationTaggingEnabled(bool enabled) { mTagIncomingPackets = enabled; }

  /** The delivery hooks of a synchronous exchange (through ScratchProxyReceiver): by default they
   *  pass each call on to the target receiver. A gateway overrides them to filter what it
   *  delivers, such as its own ping replies. */
  virtual void CallMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                              AbstractGatewayMessageReceiver* target);
  virtual void CallAfterMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                                   AbstractGatewayMessageReceiver* target);
  virtual void CallBeginMessageReceivedFromGatewayBatch(AbstractGatewayMessageReceiver* target);
  virtual void CallEndMessageReceivedFromGatewayBatch(AbstractGatewayMessageReceiver* target);

 protected:
  /** Writes queued data within the budget: bytes written, or -1 when the gateway has failed. */
  virtual int32 DoOutputImplementation(uint32 maxBytes) = 0;

  /** Reads within the budget and delivers the Messages to the receiver: bytes read, or -1 when the
   *  gateway has failed. */
  virtual int32 DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) = 0;

  /** Whether a synchronous exchange must go on waiting: by default while output remains. */
  virtual bool IsStillAwaitingSynchronousMessagingReply() const;

  void SetUnrecoverableErrorFlag() { mFailed = true; }

  /** Takes the oldest queued Message out of the queue; kDataNotFound when it is empty. */
  status_t RemoveNextOutgoingMessage(MessageRef& retMsg);
  /** The flattened size the oldest queued Message had when it was queued, so that framing it need
   *  not work it out again; 0xFFFFFFFF when the queue is empty or the size was not counted. */
  uint32 GetQueuedFlatSizeOfNext() const {
    if (mOutgoingMessages.IsEmpty()) return 0xFFFFFFFF;
    const uint32 counted = mOutgoingMessages.Head().numBytes;
    // A count at the clamp holds no size.
    return (counted == 0xFFFFFFFF) ? 0xFFFFFFFF : counted - kQueuedMessageOverheadBytes;
  }
  /** Frees every queued Message at once (for queues that stay small). */
  void ClearOutgoingMessages();

 private:
  struct QueuedMessage {
    MessageRef msg;
    uint32 numBytes;  // what it counts: its flattened size when it was queued, plus the overhead
  };

  /** Refuses a Message of numBytes that would pass the gateway's limit or the process's budget
   *  (failing the gateway); otherwise counts it in the budget. */
  status_t ReserveForOutgoing(uint64 numBytes);
  /** Fails the gateway for a passed limit, dropping its queue. */
  status_t FailForOutgoingLimit(bool overProcessBudget);

  Queue<QueuedMessage> mOutgoingMessages;  // oldest first
  uint64 mOutgoingBytes;                   // sum of the entries' numBytes, all held in the budget
  uint32 mMaxOutgoingBytes;
  bool mOutgoingLimitExceeded;
  bool mOverProcessBudget;
  Queue<QueuedMessage> mDroppedMessages;   // freed in steps; their bytes still held in the budget
  uint64 mDroppedBytes;
  bool mNoteReleaseWhenFreed;              // the dropped Messages were many: return the pages once freed
  DataIORef mDataIO;
  PacketDataIO* mPacketDataIO;   // mDataIO seen as a packet DataIO; null for other DataIOs
  uint32 mMaximumPacketSize;     // 0: stream mode
  bool mFailed;
  bool mFlushOnEmpty;
  bool mTagIncomingPackets;      // packet mode: incoming Messages carry their source in "_rl"
};

typedef Ref<AbstractMessageIOGateway> AbstractMessageIOGatewayRef;

}  // namespace zorbel

#endif
