#include "iogateway/AbstractMessageIOGateway.h"

#include "iogateway/GatewayMemoryBudget.h"
#include "iogateway/ScratchProxyReceiver.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/FreeMemoryRelease.h"
#include "system/TimeUtilityFunctions.h"

namespace zorbel {

namespace {
// Queue slots a drained outgoing queue keeps for the next burst.
constexpr uint32 kRetainedQueueSlots = 256;
// Dropping at least this many queued bytes at once gives the freed memory back to the system.
constexpr uint64 kReleaseToSystemBytes = 4 * 1024 * 1024;
constexpr char kUnknownPeer[] = "an unknown peer";
}  // namespace

const status_t kOutgoingByteLimitExceeded("Outgoing byte limit exceeded");

AbstractMessageIOGateway::AbstractMessageIOGateway()
    : mOutgoingBytes(0),
      mMaxOutgoingBytes(kDefaultMaxOutgoingBytes),
      mOutgoingLimitExceeded(false),
      mOverProcessBudget(false),
      mDroppedBytes(0),
      mNoteReleaseWhenFreed(false),
      mPacketDataIO(nullptr),
      mMaximumPacketSize(0),
      mFailed(false),
      mFlushOnEmpty(true),
      mTagIncomingPackets(true) {}

AbstractMessageIOGateway::~AbstractMessageIOGateway() {
  ClearOutgoingMessages();
  (void)ReleaseDroppedMessages(0xFFFFFFFF);
}

status_t AbstractMessageIOGateway::AddOutgoingMessage(const MessageRef& msg) {
  if (mFailed) return kBadObject;
  const uint64 numBytes = uint64(msg() ? msg()->FlattenedSize() : 0) + kQueuedMessageOverheadBytes;
  ZRETURN_ON_ERROR(ReserveForOutgoing(numBytes));
  const uint32 counted = uint32((numBytes > 0xFFFFFFFF) ? 0xFFFFFFFF : numBytes);
  const status_t r = mOutgoingMessages.AddTail(QueuedMessage{msg, counted});
  if (r.IsError()) {
    GatewayMemoryBudget::Release(numBytes);
    return r;
  }
  mOutgoingBytes += counted;
  // What the budget holds for the entry is what it counts: one number to give back.
  if (counted != numBytes) GatewayMemoryBudget::Release(numBytes - counted);
  return kOK;
}

status_t AbstractMessageIOGateway::ReserveForOutgoing(uint64 numBytes) {
  // The peer does not take what it is sent: keeping more would let it grow this process without
  // end.
  if ((mMaxOutgoingBytes != kUnlimitedByteBudget) && (mOutgoingBytes + numBytes > mMaxOutgoingBytes))
    return FailForOutgoingLimit(false);
  if (GatewayMemoryBudget::TryReserve(numBytes)) return kOK;
  // The budget is full. A large queue is what fills it; a small one is served all the same, so
  // that the sessions which take their answers are not the ones closed.
  if (mOutgoingBytes >= kBackpressureQueueBytes) return FailForOutgoingLimit(true);
  GatewayMemoryBudget::Reserve(numBytes);
  return kOK;
}

status_t AbstractMessageIOGateway::FailForOutgoingLimit(bool overProcessBudget) {
  // What is queued goes at once, and the connection with it (the loop closes it).
  DropOutgoingMessages();
  mOutgoingLimitExceeded = true;
  mOverProcessBudget = overProcessBudget;
  mFailed = true;
  return kOutgoingByteLimitExceeded;
}

status_t AbstractMessageIOGateway::RemoveNextOutgoingMessage(MessageRef& retMsg) {
  if (mOutgoingMessages.IsEmpty()) return kDataNotFound;
  QueuedMessage& head = mOutgoingMessages.Head();
  retMsg = std::move(head.msg);
  mOutgoingBytes -= head.numBytes;
  GatewayMemoryBudget::Release(head.numBytes);
  (void)mOutgoingMessages.RemoveHead();
  // A queue that once held a burst gives its array back when it runs empty.
  if (mOutgoingMessages.IsEmpty() && (mOutgoingMessages.GetNumAllocatedItemSlots() > kRetainedQueueSlots))
    mOutgoingMessages.Clear(true);
  return kOK;
}

void AbstractMessageIOGateway::ClearOutgoingMessages() {
  const uint64 dropped = mOutgoingBytes;
  mOutgoingMessages.Clear(true);
  mOutgoingBytes = 0;
  GatewayMemoryBudget::Release(dropped);
  // The allocator would otherwise keep the pages of a flood's queue for good: the process would
  // stay as large as the flood made it.
  if (dropped >= kReleaseToSystemBytes) NoteLargeMemoryRelease();
}

void AbstractMessageIOGateway::DropOutgoingMessages() {
  if (mOutgoingMessages.IsEmpty()) return;
  if (mDroppedMessages.IsEmpty()) {
    mDroppedMessages.SwapContents(mOutgoingMessages);  // no copy of a large queue
    mDroppedBytes = mOutgoingBytes;
    mOutgoingBytes = 0;
  } else {
    // A second drop before the first one is freed: the newer Messages join the older ones.
    while (mOutgoingMessages.HasItems()) {
      QueuedMessage& head = mOutgoingMessages.Head();
      const uint32 numBytes = head.numBytes;
      if (mDroppedMessages.AddTail(std::move(head)).IsError()) break;
      mDroppedBytes += numBytes;
      mOutgoingBytes -= numBytes;
      (void)mOutgoingMessages.RemoveHead();
    }
    ClearOutgoingMessages();  // what found no room (out of memory) goes at once
  }
  if (mDroppedBytes >= kReleaseToSystemBytes) mNoteReleaseWhenFreed = true;
}

uint32 AbstractMessageIOGateway::ReleaseDroppedMessages(uint32 maxMessages) {
  uint64 released = 0;
  for (uint32 i = 0; (i < maxMessages) && mDroppedMessages.HasItems(); i++) {
    released += mDroppedMessages.Head().numBytes;
    (void)mDroppedMessages.RemoveHead();
  }
  mDroppedBytes -= released;
  GatewayMemoryBudget::Release(released);
  if (mDroppedMessages.IsEmpty()) {
    mDroppedMessages.Clear(true);
    // The allocator would otherwise keep the pages of a flood's queue for good: the process would
    // stay as large as the flood made it.
    if (mNoteReleaseWhenFreed) NoteLargeMemoryRelease();
    mNoteReleaseWhenFreed = false;
  }
  return mDroppedMessages.GetNumItems();
}

String AbstractMessageIOGateway::DescribePeer() const {
  uint16 port = 0;
  const IPAddress address = mDataIO() ? GetPeerIPAddress(mDataIO()->GetReadSelectSocket(), false, &port) : IPAddress();
  return DescribeEndpoint(IPAddressAndPort(address, port));
}

String AbstractMessageIOGateway::DescribeEndpoint(const IPAddressAndPort& peer) {
  return peer.GetIPAddress().IsValid() ? peer.ToString(true, true) : String(kUnknownPeer);
}

bool AbstractMessageIOGateway::IsReadyForInput() const { return !IsOutputBackpressured(); }

bool AbstractMessageIOGateway::IsOutputBackpressured() const {
  return (mOutgoingBytes >= kBackpressureQueueBytes) && GatewayMemoryBudget::IsTight();
}

uint64 AbstractMessageIOGateway::GetOutputStallLimit() const {
  return mDataIO() ? mDataIO()->GetOutputStallLimit() : kNever;
}

void AbstractMessageIOGateway::Shutdown() {
  if (mDataIO()) mDataIO()->Shutdown();
}

void AbstractMessageIOGateway::Reset() {
  DropOutgoingMessages();
  mOutgoingLimitExceeded = false;
  mOverProcessBudget = false;
  mFailed = false;
}

void AbstractMessageIOGateway::FlushOutput() {
  if (mDataIO()) mDataIO()->FlushOutput();
}

void AbstractMessageIOGateway::SetDataIO(const DataIORef& dataIO) {
  mDataIO = dataIO;
  mPacketDataIO = dynamic_cast<PacketDataIO*>(mDataIO());
  mMaximumPacketSize = mPacketDataIO ? mPacketDataIO->GetMaximumPacketSize() : 0;
}

void AbstractMessageIOGateway::MessageReceivedFromGateway(const MessageRef& msg, void*) {
  (void)AddOutgoingMessage(msg);
}

int32 AbstractMessageIOGateway::DoOutput(uint32 maxBytes) {
  const int32 written = DoOutputImplementation(maxBytes);
  if (written > 0 && mFlushOnEmpty && !HasBytesToOutput()) FlushOutput();
  return written;
}

bool AbstractMessageIOGateway::IsStillAwaitingSynchronousMessagingReply() const { return HasBytesToOutput(); }

void AbstractMessageIOGateway::CallMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                                              AbstractGatewayMessageReceiver* target) {
  if (target) target->MessageReceivedFromGateway(msg, userData);
}

void AbstractMessageIOGateway::CallAfterMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                                                   AbstractGatewayMessageReceiver* target) {
  if (target) target->AfterMessageReceivedFromGateway(msg, userData);
}

void AbstractMessageIOGateway::CallBeginMessageReceivedFromGatewayBatch(AbstractGatewayMessageReceiver* target) {
  if (target) target->BeginMessageReceivedFromGatewayBatch();
}

void AbstractMessageIOGateway::CallEndMessageReceivedFromGatewayBatch(AbstractGatewayMessageReceiver* target) {
  if (target) target->EndMessageReceivedFromGatewayBatch();
}

status_t AbstractMessageIOGateway::ExecuteSynchronousMessaging(AbstractGatewayMessageReceiver* optReceiver,
                                                               uint64 timeoutMicros) {
  if (mDataIO() == nullptr) return kBadObject;
  const int32 readFd = GetSocketDescriptor(mDataIO()->GetReadSelectSocket());
  const int32 writeFd = GetSocketDescriptor(mDataIO()->GetWriteSelectSocket());
  if (readFd < 0 || writeFd < 0) return kBadObject;

  ScratchProxyReceiver proxy(this, optReceiver);
  uint64 deadline = kNever;
  if (timeoutMicros != kNever) {
    const uint64 now = GetRunTimeMicros();
    deadline = (timeoutMicros > kNever - now) ? kNever : (now + timeoutMicros);  // saturates
  }
  SocketMultiplexer multiplexer;  // of its own: the exchange must not disturb any event loop

  while (IsStillAwaitingSynchronousMessagingReply()) {
    if (GetRunTimeMicros() >= deadline) return kTimedOut;
    if (optReceiver) (void)multiplexer.RegisterSocketForRead(readFd);
    if (HasBytesToOutput()) (void)multiplexer.RegisterSocketForWrite(writeFd);
    // Input read but not yet delivered (the reply may be among it) must not wait for the socket.
    const bool buffered = (optReceiver != nullptr) && HasBufferedInput();
    if (multiplexer.WaitForEvents(buffered ? 0 : deadline) < 0) break;

    if (multiplexer.IsSocketWriteReady(writeFd)) {
      if (DoOutput(kUnlimitedByteBudget) < 0) break;
    }
    if (buffered || multiplexer.IsSocketReadReady(readFd)) {
      int32 read;
      {
        GatewayInputCallGuard guard(proxy);  // its end closes the proxy's batch, and so the receiver's
        read = DoInputImplementation(proxy, kUnlimitedByteBudget);
      }
      if (read < 0) break;
    }
  }
  return IsStillAwaitingSynchronousMessagingReply() ? kIOError : kOK;
}

}  // namespace zorbel
