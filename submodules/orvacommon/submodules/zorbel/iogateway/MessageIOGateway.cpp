#include "iogateway/MessageIOGateway.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "iogateway/GatewayMemoryBudget.h"
#include "iogateway/MessageReuseTag.h"
#include "message/NestedMessageCount.h"
#include "message/NestedMessageCounter.h"
#include "message/SteppedMessageReader.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"
#include "syslog/SysLog.h"
#include "system/PageMemoryStrategy.h"
#include "system/TimeUtilityFunctions.h"
#include "zlib/ZLibCodec.h"

namespace zorbel {

namespace {

constexpr char kRemoteLocationField[] = "_rl";
constexpr char kReuseTagField[] = "_mrutag";
constexpr char kSyncPingIDField[] = "_miosp";

// Refusal reasons; the log lines put "MessageIOGateway <address>:  " in front. Each names what
// arrived and, where there is one, the limit it passed.
constexpr char kBodySizeOutOfRange[] = "bodySize %u is out of range, limit is %u";
constexpr char kUnknownEncoding[] = "Unknown frame encoding word %08X (bodySize field %u)";
constexpr char kUnexpectedSize[] = "Unexpected lhb size %u, expected %i";
constexpr char kInflateFailed[] = "Error inflating compressed byte buffer!";
constexpr char kInflatedSizeTooLarge[] =
    "Error inflating compressed byte buffer! It states %u inflated bytes, limit is %u";
constexpr char kInflatedSizeWrong[] =
    "Error inflating compressed byte buffer! It inflates to more or fewer bytes than the %u it states";
constexpr char kNotAMessage[] = "The body of a frame of %u bytes is no valid Message [%s]";
constexpr char kTooManyNestedMessages[] = "The body of a frame of %u bytes holds more than %u nested Messages";
constexpr char kInflatedSizeOverBudget[] =
    "Error inflating compressed byte buffer! It states %u inflated bytes, more than the process's budget of %llu";
constexpr char kRefusalLine[] = "MessageIOGateway %p:  %s\n";
constexpr char kFirstRefusalLine[] =
    "MessageIOGateway %p:  Refused input from %s (%s); further refusals are logged at the debug level only\n";

const status_t kPingNotMade("CreateSynchronousPingMessage() failed");

// Body sizes at or above 2^31 are refused whatever the limit.
constexpr uint32 kLargestBodySize = 0x7FFFFFFF;

static_assert(MessageIOGateway::kDefaultMaxInflatedMessageSize == kDefaultMaxInflatedMessageBytes,
              "one default for every inflated Message");

bool IsEncodingWord(uint32 word) { return word >= kMessageEncodingPlain && word <= kMessageEncodingLevel9; }

uint32 Min(uint32 a, uint32 b) { return (a < b) ? a : b; }

}  // namespace

// A body too large to read at once: counted, then read, a step at a time.
struct MessageIOGateway::LargeBodyRead {
  NestedMessageCounter counter;
  SteppedMessageReader reader;
  const uint8* body;
  uint32 bodySize;
  bool counting;  // the count comes first, when the body could hold more than the bound
};

MessageIOGateway::MessageIOGateway(uint32 outgoingEncoding)
    : mLargeBatchNeededAt(0),
      mLargeBatchKept(false),
      mOutgoingBytesWritten(0),
      mOutgoingFrameBytes(0),
      mReceiveStart(0),
      mReceiveEnd(0),
      mMaxIncomingBodySize(0xFFFFFFFF),
      mMaxInflatedSize(kDefaultMaxInflatedMessageSize),
      mInputPaused(false),
      mInflatingFrame(false),
      mInflatingFrameSize(0),
      mInflateReservation(0),
      mAwaitedBudget(0),
      mLargeBody(nullptr),
      mBodyFrameBytes(0),
      mBodyFrameInBuffer(0),
      mMaxNestedMessages(kDefaultMaxIncomingNestedMessages),
      mOutgoingEncoding(outgoingEncoding),
      mSendCodec(nullptr),
      mReceiveCodec(nullptr),
      mSpareCodec(nullptr),
      mPacketsHeard(0),
      mNumRefusals(0),
      mNextSyncPingID(0),
      mPendingSyncPingID(-1),
      mSwallowedPong(nullptr) {}

MessageIOGateway::~MessageIOGateway() {
  delete mLargeBody;
  ReleaseInflateReservation();
  delete mSendCodec;
  delete mReceiveCodec;
  delete mSpareCodec;
  for (uint32 i = 0; i < mPacketCodecs.GetNumItems(); i++) delete mPacketCodecs[i].codec;
}

bool MessageIOGateway::HasBytesToOutput() const {
  if (IsUnrecoverableErrorFlagSet()) return false;
  return mOutgoingFrames.HasItems() || GetNumOutgoingMessages() > 0;
}

bool MessageIOGateway::HasBufferedInput() const {
  return mInputPaused && !IsUnrecoverableErrorFlagSet() &&
         ((mAwaitedBudget == 0) || GatewayMemoryBudget::WouldFit(mAwaitedBudget));
}

bool MessageIOGateway::IsReadyForInput() const {
  return AbstractMessageIOGateway::IsReadyForInput() &&
         ((mAwaitedBudget == 0) || GatewayMemoryBudget::WouldFit(mAwaitedBudget));
}

uint64 MessageIOGateway::GetPulseTime(const PulseTimes& times) {
  uint64 at = AbstractMessageIOGateway::GetPulseTime(times);
  // Room in the budget may come from another thread's loop, which does not wake this one.
  if (mAwaitedBudget != 0) at = std::min<uint64>(at, times.callTime + kBudgetRetryMicros);
  if (mLargeBatchKept) at = std::min<uint64>(at, mLargeBatchNeededAt + kBatchQuietMicros);
  return at;
}

void MessageIOGateway::Pulse(const PulseTimes& times) {
  AbstractMessageIOGateway::Pulse(times);
  if (!mLargeBatchKept || (times.callTime < mLargeBatchNeededAt + kBatchQuietMicros)) return;
  if (mOutgoingBatch() && (mOutgoingBatch()->GetRefCount() > 1)) {
    mLargeBatchNeededAt = times.callTime;  // its frames are still going out: needed now
    return;
  }
  mLargeBatchKept = false;
  if (mOutgoingBatch() && (mOutgoingBatch()->GetNumAllocatedBytes() > kMaxKeptBatchBytes)) mOutgoingBatch.Reset();
}

void MessageIOGateway::Reset() {
  AbstractMessageIOGateway::Reset();
  delete mSendCodec;
  mSendCodec = nullptr;
  delete mReceiveCodec;
  mReceiveCodec = nullptr;
  delete mSpareCodec;
  mSpareCodec = nullptr;
  for (uint32 i = 0; i < mPacketCodecs.GetNumItems(); i++) delete mPacketCodecs[i].codec;
  mPacketCodecs.Clear(true);
  mOutgoingFrames.Clear(true);
  mOutgoingBytesWritten = 0;
  mOutgoingFrameBytes = 0;
  mReceiveStart = mReceiveEnd = 0;
  mInputPaused = false;
  mInflatingFrame = false;  // its codec is gone
  mInflatingFrameSize = 0;
  mBodyFrameInBuffer = 0;   // the receive buffer is empty
  EndBodyRead();
  mAwaitedBudget = 0;
}

// ---- Codecs and refusals -----------------------------------------------------------------------

ZLibCodec* MessageIOGateway::GetCodec(uint32 encoding, ZLibCodec*& slot) {
  if (encoding < kMessageEncodingLevel1 || encoding > kMessageEncodingLevel9) return nullptr;
  const int32 level = static_cast<int32>(encoding - kMessageEncodingPlain);
  if (slot && slot->GetCompressionLevel() == level) return slot;
  // A peer that changes its level has started a new stream: the old codec's history is useless.
  delete slot;
  slot = new (std::nothrow) ZLibCodec(level);
  if (slot == nullptr) ZWARN_OUT_OF_MEMORY;
  return slot;
}

ZLibCodec*& MessageIOGateway::GetPacketCodecSlot(const IPAddressAndPort& source) {
  mPacketsHeard++;
  uint32 oldest = 0;
  for (uint32 i = 0; i < mPacketCodecs.GetNumItems(); i++) {
    PacketCodec& entry = mPacketCodecs[i];
    if (entry.source == source) {
      entry.lastHeard = mPacketsHeard;
      return entry.codec;
    }
    if (entry.lastHeard < mPacketCodecs[oldest].lastHeard) oldest = i;
  }
  if (mPacketCodecs.GetNumItems() < kMaxPacketCodecSources) {
    PacketCodec* added = mPacketCodecs.AddTailAndGet(PacketCodec{source, nullptr, mPacketsHeard});
    if (added) return added->codec;
    if (mPacketCodecs.IsEmpty()) return mReceiveCodec;  // out of memory: one stream for all
  }
  // The least recently heard sender makes room; should it send again, its stream starts over.
  PacketCodec& replaced = mPacketCodecs[oldest];
  delete replaced.codec;
  replaced = PacketCodec{source, nullptr, mPacketsHeard};
  return replaced.codec;
}

String MessageIOGateway::DescribeSource(const IPAddressAndPort* optSource) const {
  return optSource ? DescribeEndpoint(*optSource) : DescribePeer();
}

void MessageIOGateway::LogRefusal(const IPAddressAndPort* optSource, const char* reasonFormat, ...) {
  char reason[256];
  va_list args;
  va_start(args, reasonFormat);
  (void)vsnprintf(reason, sizeof(reason), reasonFormat, args);
  va_end(args);
  ZLOG(ZORBEL_LOG_DEBUG, kRefusalLine, static_cast<void*>(this), reason);
  // One warning per gateway: an attack must show at the default level, but must not flood the log.
  if (mNumRefusals++ == 0)
    ZLOG(ZORBEL_LOG_WARNING, kFirstRefusalLine, static_cast<void*>(this), DescribeSource(optSource).GetChars(), reason);
}

// ---- Framing -----------------------------------------------------------------------------------

ByteBufferRef MessageIOGateway::FlattenHeaderAndMessage(const MessageRef& msg) {
  if (msg() == nullptr) return ByteBufferRef();
  const uint32 flatSize = msg()->FlattenedSize();
  if (flatSize > 0xFFFFFFFF - kFrameHeaderSize) return ByteBufferRef();
  ByteBufferRef frame = GetByteBufferFromPool(kFrameHeaderSize + flatSize);
  if (frame() == nullptr) return ByteBufferRef();
  msg()->Flatten(frame()->GetBuffer() + kFrameHeaderSize);

  uint32 encoding = kMessageEncodingPlain;
  if (flatSize >= kMinCompressedFlatSize) {
    ZLibCodec* codec = GetCodec(mOutgoingEncoding, mSendCodec);
    if (codec) {
      ByteBufferRef compressed = codec->Deflate(frame()->GetBuffer() + kFrameHeaderSize, flatSize,
                                                AreOutgoingMessagesIndependent(), kFrameHeaderSize, 0);
      // No fallback to a plain frame: the codec's stream may already have advanced past this
      // block, and the peer's would then no longer match.
      if (compressed() == nullptr) return ByteBufferRef();
      frame = compressed;
      encoding = kMessageEncodingPlain + static_cast<uint32>(codec->GetCompressionLevel());
    }
  }
  uint8* header = frame()->GetBuffer();
  WriteLittleEndian32(header, frame()->GetNumBytes() - kFrameHeaderSize);
  WriteLittleEndian32(header + 4, encoding);
  return frame;
}

const String& MessageIOGateway::GetReuseTagFieldName() {
  static const String name(kReuseTagField);
  return name;
}

ByteBufferRef MessageIOGateway::FlattenWithReuseTag(const MessageRef& msg) {
  ByteBufferRef frame;
  if (msg()) {
    RefCountableRef tagRef;
    if (msg()->FindTag(GetReuseTagFieldName(), 0, tagRef).IsOK()) {
      MessageReuseTag* tag = dynamic_cast<MessageReuseTag*>(tagRef());
      if (tag) {
        MutexGuard mg(GetMessageReuseTagMutex());
        if (tag->mFrame() == nullptr) tag->mFrame = FlattenHeaderAndMessage(msg);
        frame = tag->mFrame;
      }
    }
  }
  if (frame() == nullptr) frame = FlattenHeaderAndMessage(msg);
  return frame;
}

uint32 MessageIOGateway::GetBodySize(const uint8* header) const {
  return IsEncodingWord(ReadLittleEndian32(header + 4)) ? ReadLittleEndian32(header) : 0xFFFFFFFF;
}

MessageRef MessageIOGateway::UnflattenHeaderAndMessage(const ConstByteBufferRef& frame) {
  if (frame() == nullptr) return MessageRef();
  return UnflattenFrame(frame()->GetBuffer(), frame()->GetNumBytes(), mReceiveCodec, nullptr);
}

MessageRef MessageIOGateway::UnflattenFrame(const uint8* bytes, uint32 numBytes, ZLibCodec*& codecSlot,
                                            const IPAddressAndPort* optSource) {
  // A datagram too short for a header has no size field to read: it is reported as 0.
  const uint32 bodySizeField = (numBytes >= kFrameHeaderSize) ? ReadLittleEndian32(bytes) : 0;
  const int64 actualBodySize = int64(numBytes) - int64(kFrameHeaderSize);
  if (numBytes < kFrameHeaderSize || int64(bodySizeField) != actualBodySize) {
    LogRefusal(optSource, kUnexpectedSize, bodySizeField, static_cast<int32>(actualBodySize));
    return MessageRef();
  }

  const uint8* body = bytes + kFrameHeaderSize;
  const uint32 encoding = ReadLittleEndian32(bytes + 4);
  ZLibCodec* codec = GetCodec(encoding, codecSlot);
  if (codec == nullptr) {
    if (IsEncodingWord(encoding) && encoding != kMessageEncodingPlain)
      return MessageRef();  // a compressed frame without a codec (out of memory, already reported)
    // 'Enc0', and any other encoding word that reaches this step: the body is the Message.
    return UnflattenBody(body, bodySizeField, numBytes, optSource);
  }

  // A datagram that does not inflate must not spoil its sender's stream for the datagrams that
  // follow: its inflate stream goes back to what it was before.
  bool canGoBack = false;
  if (optSource) {
    if (mSpareCodec && (mSpareCodec->GetCompressionLevel() != codec->GetCompressionLevel())) {
      delete mSpareCodec;
      mSpareCodec = nullptr;
    }
    if (mSpareCodec == nullptr) mSpareCodec = new (std::nothrow) ZLibCodec(codec->GetCompressionLevel());
    canGoBack = mSpareCodec && mSpareCodec->CopyInflateStateFrom(*codec).IsOK();
  }
  // A whole frame inflates at once: a datagram holds too few bytes to inflate for long.
  status_t r = codec->BeginInflate(body, bodySizeField, mMaxInflatedSize);
  bool done = false;
  while (r.IsOK() && !done) r = codec->ContinueInflate(0xFFFFFFFF, done);
  const ByteBufferRef inflated = r.IsOK() ? codec->TakeInflated() : ByteBufferRef();
  if (inflated() == nullptr) {
    if (canGoBack) std::swap(codecSlot, mSpareCodec);
    LogInflateRefusal(r, body, bodySizeField, optSource);
    return MessageRef();
  }
  return UnflattenBody(inflated()->GetBuffer(), inflated()->GetNumBytes(), numBytes, optSource);
}

inline bool MessageIOGateway::MayHoldMoreThanTheBound(uint32 numBytes) const {
  return numBytes / kMinNestedMessageBytes > mMaxNestedMessages;
}

bool MessageIOGateway::RefuseNestingPastTheBound(const uint8* body, uint32 numBytes, uint32 frameBytes,
                                                 const IPAddressAndPort* optSource) {
  if (CountNestedMessages(body, numBytes, mMaxNestedMessages) <= mMaxNestedMessages) return false;
  LogRefusal(optSource, kTooManyNestedMessages, frameBytes, mMaxNestedMessages);
  return true;
}

// In line: every frame read at once takes its Message here.
inline MessageRef MessageIOGateway::TakeIncomingMessage() {
  // The Message delivered last is read into again once nobody else holds it (the usual receiver
  // looks at a Message and lets it go): a stream of Messages of one shape then reads each field
  // again in place, and nothing goes back to the pool or comes from it.
  if (mIncomingSpare() && mIncomingSpare.IsRefCounting() && mIncomingSpare()->GetRefCount() == 1) return mIncomingSpare;
  return GetMessageFromPool(0);
}

MessageRef MessageIOGateway::UnflattenBody(const uint8* body, uint32 numBytes, uint32 frameBytes,
                                           const IPAddressAndPort* optSource) {
  if (MayHoldMoreThanTheBound(numBytes) && RefuseNestingPastTheBound(body, numBytes, frameBytes, optSource))
    return MessageRef();
  MessageRef msg = TakeIncomingMessage();
  if (msg() == nullptr) return MessageRef();
  const status_t ret = msg()->Unflatten(body, numBytes);
  // A large Message is not kept: its table and arrays would stay as large as it made them.
  if (numBytes <= kMaxReusedIncomingBytes) {
    if (mIncomingSpare() != msg()) mIncomingSpare = msg;
  } else {
    mIncomingSpare.Reset();
  }
  if (ret.IsError()) {
    LogRefusal(optSource, kNotAMessage, frameBytes, ret.GetText());
    return MessageRef();
  }
  return msg;
}

void MessageIOGateway::LogInflateRefusal(status_t r, const uint8* body, uint32 bodySize,
                                         const IPAddressAndPort* optSource) {
  const int32 stated = ZLibCodec::GetInflatedSize(body, bodySize);
  if (r == kInflatedSizeOutOfRange) {
    LogRefusal(optSource, kInflatedSizeTooLarge, uint32(stated), mMaxInflatedSize);
  } else if (r == kInflatedSizeMismatch) {
    LogRefusal(optSource, kInflatedSizeWrong, uint32(stated));
  } else {
    LogRefusal(optSource, kInflateFailed);
  }
}

// ---- Synchronous exchange ---------------------------------------------------------------------

MessageRef MessageIOGateway::CreateSynchronousPingMessage(uint32 pingID) const {
  MessageRef ping = GetMessageFromPool(kSynchronousPingCode);
  if (ping() == nullptr || ping()->AddInt32(kSyncPingIDField, static_cast<int32>(pingID)).IsError())
    return MessageRef();
  return ping;
}

bool MessageIOGateway::IsSynchronousPongMessage(const MessageRef& msg, int32 pingID) const {
  if (msg() == nullptr || msg()->What() != kSynchronousPongCode) return false;
  int32 id = -1;
  (void)msg()->FindInt32(kSyncPingIDField, id);
  return id == pingID;
}

status_t MessageIOGateway::ExecuteSynchronousMessaging(AbstractGatewayMessageReceiver* optReceiver,
                                                       uint64 timeoutMicros) {
  const DataIO* dataIO = GetDataIO()();
  // Checked before the ping is queued: a gateway that cannot wait keeps its queue as it was.
  if (dataIO == nullptr || GetSocketDescriptor(dataIO->GetReadSelectSocket()) < 0 ||
      GetSocketDescriptor(dataIO->GetWriteSelectSocket()) < 0)
    return kBadObject;

  MessageRef ping = CreateSynchronousPingMessage(mNextSyncPingID);
  if (ping() == nullptr) return kPingNotMade;
  ZRETURN_ON_ERROR(AddOutgoingMessage(ping));
  mPendingSyncPingID = static_cast<int32>(mNextSyncPingID++);
  return AbstractMessageIOGateway::ExecuteSynchronousMessaging(optReceiver, timeoutMicros);
}

void MessageIOGateway::CallMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                                      AbstractGatewayMessageReceiver* target) {
  if (mPendingSyncPingID >= 0 && IsSynchronousPongMessage(msg, mPendingSyncPingID)) {
    mPendingSyncPingID = -1;  // the reply is ours: it ends the wait and goes no further
    mSwallowedPong = msg();
    return;
  }
  AbstractMessageIOGateway::CallMessageReceivedFromGateway(msg, userData, target);
}

void MessageIOGateway::CallAfterMessageReceivedFromGateway(const MessageRef& msg, void* userData,
                                                           AbstractGatewayMessageReceiver* target) {
  if (mSwallowedPong != nullptr && msg() == mSwallowedPong) {
    mSwallowedPong = nullptr;
    return;
  }
  AbstractMessageIOGateway::CallAfterMessageReceivedFromGateway(msg, userData, target);
}

status_t MessageIOGateway::PopNextOutgoingMessage(MessageRef& retMsg) {
  return RemoveNextOutgoingMessage(retMsg);
}

// ---- Output ------------------------------------------------------------------------------------

int32 MessageIOGateway::PrepareNextOutgoingFrame() {
  MessageRef msg;
  uint32 queuedFlatSize;  // as the Message was when it was queued
  do {
    queuedFlatSize = GetQueuedFlatSizeOfNext();
    if (PopNextOutgoingMessage(msg).IsError()) return 0;
  } while (msg() == nullptr);

  bool movedRemoteLocation = false;
  if (GetMaximumPacketSize() > 0) {
    mNextPacketDestination = IPAddressAndPort();
    uint32 typeCode = 0;
    const void* data = nullptr;
    uint32 numBytes = 0;
    IPAddressAndPort destination;
    if (msg()->LookupFieldAndTypeCode(kRemoteLocationField, 0, typeCode) && typeCode == IPAddressAndPort::kTypeCode &&
        msg()->FindData(kRemoteLocationField, typeCode, 0, &data, &numBytes).IsOK() &&
        destination.Unflatten(static_cast<const uint8*>(data), numBytes).IsOK()) {
      mNextPacketDestination = destination;
      // The destination is for this host only: it travels outside the frame.
      movedRemoteLocation = msg()->MoveField(kRemoteLocationField, mScratchMessage, kRemoteLocationField).IsOK();
    }
  }

  if (GetMaximumPacketSize() == 0) {
    // Stream output of a plain Message of the usual size, with no reuse tag: its frame goes at the
    // end of the batch buffer, so that a burst of small Messages costs no buffer each. Its size as
    // queued decides; it is written in the one walk of FlattenWithin.
    const bool mayCompress = (mOutgoingEncoding >= kMessageEncodingLevel1) && (mOutgoingEncoding <= kMessageEncodingLevel9);
    const uint32 flatSize = (queuedFlatSize != 0xFFFFFFFF) ? queuedFlatSize : msg()->FlattenedSize();
    if ((!mayCompress || flatSize < kMinCompressedFlatSize) && flatSize <= kMaxBatchedFlatSize) {
      const int32 appended = AppendFrameToBatch(*msg(), flatSize);
      if (appended < 0) {
        SetUnrecoverableErrorFlag();
        return -1;
      }
      if (appended > 0) return 1;
    }
  }

  ByteBufferRef frame = FlattenWithReuseTag(msg);
  if (movedRemoteLocation) (void)mScratchMessage.MoveField(kRemoteLocationField, *msg(), kRemoteLocationField);

  if ((frame() == nullptr) || mOutgoingFrames.AddTail(frame).IsError()) {
    SetUnrecoverableErrorFlag();
    return -1;
  }
  if (mOutgoingFrames.GetNumItems() == 1) mOutgoingBytesWritten = 0;
  mOutgoingFrameBytes += frame()->GetNumBytes();
  return 1;
}

status_t MessageIOGateway::AddOutgoingFrameRemainder(const ByteBufferRef& frame, uint32 bytesWritten) {
  if (IsUnrecoverableErrorFlagSet()) return kBadObject;
  if ((frame() == nullptr) || (bytesWritten >= frame()->GetNumBytes())) return kOK;
  const uint32 left = frame()->GetNumBytes() - bytesWritten;
  if (mOutgoingFrames.IsEmpty()) {
    ZRETURN_ON_ERROR(mOutgoingFrames.AddTail(frame));
    mOutgoingBytesWritten = bytesWritten;
  } else {
    // Only the head frame may start part-way: the rest goes in a buffer of its own.
    const ByteBufferRef rest = GetByteBufferFromPool(left, frame()->GetBuffer() + bytesWritten);
    if (rest() == nullptr) return kOutOfMemory;
    ZRETURN_ON_ERROR(mOutgoingFrames.AddTail(rest));
  }
  mOutgoingFrameBytes += left;
  return kOK;
}

int32 MessageIOGateway::AppendFrameToBatch(const Message& msg, uint32 flatSize) {
  ByteBuffer* batch = mOutgoingBatch();
  // A batch takes more frames while it is the last in the queue and within its bound (it would
  // otherwise keep growing behind what is written of it while a slow peer takes its frames).
  const bool appends = batch && mOutgoingFrames.HasItems() && (mOutgoingFrames.Tail()() == batch) &&
                       (uint64(batch->GetNumBytes()) + kFrameHeaderSize + flatSize <= kMaxBatchBytes);
  if (!appends) {
    // Start a batch: the kept buffer when no frame of it is still waiting, else a new one.
    if ((batch == nullptr) || (batch->GetRefCount() > 1)) {
      mOutgoingBatch = GetByteBufferFromPool(0);
      batch = mOutgoingBatch();
      if (batch == nullptr) return -1;
    }
    batch->Clear(false);  // keeps its block: nothing to allocate
    if (mOutgoingFrames.AddTail(mOutgoingBatch).IsError()) return -1;
    if (mOutgoingFrames.GetNumItems() == 1) mOutgoingBytesWritten = 0;
  }
  const uint32 at = batch->GetNumBytes();
  if (!ReserveBatchRoom(*batch, at, kFrameHeaderSize + flatSize)) return -1;
  bool skippedFields = false;
  uint32 written = msg.FlattenWithin(batch->GetBuffer() + at + kFrameHeaderSize, flatSize, &skippedFields);
  if (written == 0) {
    // The Message grew since it was queued: framed at its size now.
    flatSize = msg.FlattenedSize();
    if (!ReserveBatchRoom(*batch, at, kFrameHeaderSize + flatSize)) return -1;
    msg.Flatten(batch->GetBuffer() + at + kFrameHeaderSize);
    written = flatSize;
    skippedFields = true;  // not known: the walk stopped early
  }
  // A Message with a reuse tag (a field that is never written) is framed through its tag instead:
  // looked for only then, which spares the look-up of every other Message.
  if (skippedFields && msg.LookupField(GetReuseTagFieldName(), kTagTypeCode)) {
    (void)batch->Resize(at, true);
    if ((at == 0) && (mOutgoingFrames.Tail()() == batch)) (void)mOutgoingFrames.RemoveTail();
    return 0;
  }
  const uint32 frameBytes = kFrameHeaderSize + written;
  if (written != flatSize) (void)batch->Resize(at + frameBytes, true);  // within the block: cannot fail
  uint8* header = batch->GetBuffer() + at;
  WriteLittleEndian32(header, written);
  WriteLittleEndian32(header + 4, kMessageEncodingPlain);
  mOutgoingFrameBytes += frameBytes;
  return 1;
}

bool MessageIOGateway::ReserveBatchRoom(ByteBuffer& batch, uint32 at, uint32 numBytes) {
  if (numBytes > 0xFFFFFFFF - at) return false;
  const uint32 needed = at + numBytes;
  if ((at <= kMaxKeptBatchBytes) && (needed > kMaxKeptBatchBytes)) NoteLargeBatch();
  if (needed > batch.GetNumAllocatedBytes()) {
    // The block grows by doubling, so that a burst of frames moves it a few times, not once each;
    // past the size that is kept only for a batch that needs more (so that a larger block always
    // has a batch that needed it), and past the bound of a batch only for a frame that needs it.
    const uint64 doubled = 2 * uint64(batch.GetNumAllocatedBytes());
    const uint64 limit = (needed <= kMaxKeptBatchBytes) ? kMaxKeptBatchBytes : kMaxBatchBytes;
    const uint32 grown = uint32(std::max<uint64>(needed, std::min<uint64>(doubled, limit)));
    if (batch.Resize(grown, true).IsError() && batch.Resize(needed, true).IsError()) return false;
  }
  return batch.Resize(needed, true).IsOK();
}

void MessageIOGateway::NoteLargeBatch() {
  mLargeBatchNeededAt = GetRunTimeMicros();
  if (!mLargeBatchKept) {
    mLargeBatchKept = true;
    InvalidatePulseTime();  // its pulse gives the buffer back once it is not needed
  }
}

void MessageIOGateway::ConsumeOutgoingBytes(uint32 numBytes) {
  mOutgoingFrameBytes -= numBytes;
  while (numBytes > 0) {
    const uint32 left = mOutgoingFrames.Head()()->GetNumBytes() - mOutgoingBytesWritten;
    if (numBytes < left) {
      mOutgoingBytesWritten += numBytes;
      return;
    }
    numBytes -= left;
    (void)mOutgoingFrames.RemoveHead();
    mOutgoingBytesWritten = 0;
  }
}

int32 MessageIOGateway::DoOutputImplementation(uint32 maxBytes) {
  if (maxBytes == 0) return IsUnrecoverableErrorFlagSet() ? -1 : 0;
  return (GetMaximumPacketSize() > 0) ? DoPacketOutput(maxBytes) : DoStreamOutput(maxBytes);
}

int32 MessageIOGateway::DoStreamOutput(uint32 maxBytes) {
  uint32 total = 0;
  const uint64 sliceEndsAt = GetSliceClockMicros() + kOutputSliceMicros;
  while (true) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    // Frames queued Messages ahead, so that one write takes many of them.
    while ((mOutgoingFrames.GetNumItems() < kMaxSendRanges) && (mOutgoingFrameBytes < kMaxGatherBytes)) {
      const int32 made = PrepareNextOutgoingFrame();
      if (made < 0) return -1;
      if (made == 0) break;
    }
    if (mOutgoingFrames.IsEmpty()) return static_cast<int32>(total);

    ByteRange ranges[kMaxSendRanges];
    uint32 numRanges = 0;
    uint32 offered = 0;
    for (uint32 i = 0; (i < mOutgoingFrames.GetNumItems()) && (offered < maxBytes); i++) {
      const ByteBuffer& frame = *mOutgoingFrames[i]();
      const uint32 start = (i == 0) ? mOutgoingBytesWritten : 0;
      const uint32 length = Min(frame.GetNumBytes() - start, maxBytes - offered);
      ranges[numRanges++] = ByteRange{frame.GetBuffer() + start, length};
      offered += length;
    }

    const DataIORef dataIO = GetDataIO();  // a reference: the write must not outlive its stream
    const int32 written = (dataIO() == nullptr) ? -1
                          : (numRanges == 1)    ? dataIO()->Write(ranges[0].bytes, ranges[0].numBytes)
                                                : dataIO()->WriteGather(ranges, numRanges);
    if (written < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    ConsumeOutgoingBytes(static_cast<uint32>(written));
    total += static_cast<uint32>(written);
    maxBytes -= static_cast<uint32>(written);
    if ((static_cast<uint32>(written) < offered) || (maxBytes == 0)) return static_cast<int32>(total);
    // A peer that reads as fast as it is sent to must still leave the loop to the others.
    if (GetSliceClockMicros() >= sliceEndsAt) return static_cast<int32>(total);
  }
}

int32 MessageIOGateway::DoPacketOutput(uint32 maxBytes) {
  uint32 total = 0;
  const uint64 sliceEndsAt = GetSliceClockMicros() + kOutputSliceMicros;
  while (maxBytes > 0) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if ((total > 0) && (GetSliceClockMicros() >= sliceEndsAt)) break;
    if (mOutgoingFrames.IsEmpty()) {
      const int32 made = PrepareNextOutgoingFrame();
      if (made < 0) return -1;
      if (made == 0) break;
    }
    // A datagram goes whole or not at all, whatever the budget.
    PacketDataIO* packetIO = GetPacketDataIO();
    const ByteBuffer& frame = *mOutgoingFrames.Head()();
    const int32 sent = mNextPacketDestination.IsValid()
                           ? packetIO->WriteTo(frame.GetBuffer(), frame.GetNumBytes(), mNextPacketDestination)
                           : packetIO->Write(frame.GetBuffer(), frame.GetNumBytes());
    if (sent == 0) break;  // the frame stays and goes next time
    if (sent < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    total += static_cast<uint32>(sent);
    mOutgoingFrameBytes -= frame.GetNumBytes();
    (void)mOutgoingFrames.RemoveHead();
    maxBytes = (static_cast<uint32>(sent) >= maxBytes) ? 0 : (maxBytes - static_cast<uint32>(sent));
  }
  return static_cast<int32>(total);
}

// ---- Input -------------------------------------------------------------------------------------

int32 MessageIOGateway::DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  if (maxBytes == 0) return IsUnrecoverableErrorFlagSet() ? -1 : 0;
  return (GetMaximumPacketSize() > 0) ? DoPacketInput(receiver, maxBytes) : DoStreamInput(receiver, maxBytes);
}

bool MessageIOGateway::DeliverBufferedFrames(AbstractGatewayMessageReceiver& receiver) {
  mInputPaused = false;
  while (!IsUnrecoverableErrorFlagSet()) {
    MessageRef msg;
    if (mLargeBody) {
      const int32 got = ContinueReadingBody(receiver, msg);
      if (got < 0) return false;
      if (got == 0) return true;  // the slice is over: the rest of the body next time
    } else if (mInflatingFrame) {
      const int32 got = ContinueInflatingFrame(receiver, msg);
      if (got < 0) return false;
      if (got == 0) return true;  // the slice is over: the rest of the body next time
    } else {
      if (mReceiveEnd - mReceiveStart < kFrameHeaderSize) return true;
      const uint8* frame = mReceiveBuffer()->GetBuffer() + mReceiveStart;
      const uint32 encoding = ReadLittleEndian32(frame + 4);
      const uint32 bodySize = GetBodySize(frame);
      const uint32 limit = Min(mMaxIncomingBodySize, kLargestBodySize);
      if (bodySize > limit) {
        // An encoding word that names no encoding has no body size at all: said so, rather than
        // as a size that would read like the limit itself.
        if ((bodySize == 0xFFFFFFFF) && !IsEncodingWord(encoding))
          LogRefusal(nullptr, kUnknownEncoding, encoding, ReadLittleEndian32(frame));
        else
          LogRefusal(nullptr, kBodySizeOutOfRange, bodySize, limit);
        SetUnrecoverableErrorFlag();
        return false;
      }
      const uint32 frameSize = kFrameHeaderSize + bodySize;
      if (mReceiveEnd - mReceiveStart < frameSize) return true;  // the rest is still to come

      // The frame is read where it lies; the buffer is not touched again before it is unframed.
      const uint8* body = frame + kFrameHeaderSize;
      if ((encoding >= kMessageEncodingLevel1) && (encoding <= kMessageEncodingLevel9)) {
        const int32 begun = BeginInflatingFrame(encoding, body, bodySize, frameSize);
        if (begun < 0) return false;
        if (begun == 0) {
          mInputPaused = true;  // the frame waits for room in the budget
          return true;
        }
        continue;
      }
      if (bodySize <= kMaxBodyBytesReadAtOnce) {  // the usual frame, read in line
        msg = UnflattenBody(body, bodySize, frameSize, nullptr);
        mReceiveStart += frameSize;
        if (msg() == nullptr) {
          SetUnrecoverableErrorFlag();
          return false;
        }
      } else {
        const int32 got = ReadFrameBody(receiver, body, bodySize, frameSize, frameSize, msg);
        if (got < 0) return false;
        if (got == 0) return true;  // the slice is over: the rest of the body next time
      }
    }
    // The receiver may reset this gateway (a reconnect); the loop then finds the buffer empty.
    receiver.DeliverMessageFromGateway(msg, nullptr);
    if (receiver.IsInputSliceOver() || IsOutputBackpressured()) {
      mInputPaused = HasWholeFrameBuffered();
      return !IsUnrecoverableErrorFlagSet();
    }
  }
  return false;
}

bool MessageIOGateway::HasWholeFrameBuffered() const {
  const uint32 pending = mReceiveEnd - mReceiveStart;
  if (pending < kFrameHeaderSize) return false;
  const uint32 bodySize = GetBodySize(mReceiveBuffer()->GetBuffer() + mReceiveStart);
  // A header that will be refused is work too: the refusal needs no more bytes.
  return (bodySize > Min(mMaxIncomingBodySize, kLargestBodySize)) || (pending - kFrameHeaderSize >= bodySize);
}

int32 MessageIOGateway::BeginInflatingFrame(uint32 encoding, const uint8* body, uint32 bodySize, uint32 frameSize) {
  ZLibCodec* codec = GetCodec(encoding, mReceiveCodec);
  if (codec == nullptr) {  // out of memory, reported
    SetUnrecoverableErrorFlag();
    return -1;
  }
  // What the block states is the most it may take (output past it is refused as it comes); a block
  // that states more than the gateway takes is refused below without holding anything.
  const int32 stated = ZLibCodec::GetInflatedSize(body, bodySize);
  const uint32 reservation = ((stated > 0) && (uint32(stated) <= mMaxInflatedSize)) ? uint32(stated) : 0;
  if (reservation > GatewayMemoryBudget::GetLimit()) {
    // It would wait for room that never comes.
    LogRefusal(nullptr, kInflatedSizeOverBudget, reservation, (unsigned long long)GatewayMemoryBudget::GetLimit());
    SetUnrecoverableErrorFlag();
    return -1;
  }
  if ((reservation > 0) && !GatewayMemoryBudget::TryReserve(reservation)) {
    if (mAwaitedBudget == 0) InvalidatePulseTime();  // its pulse looks again
    mAwaitedBudget = reservation;
    return 0;
  }
  if (mAwaitedBudget != 0) {
    mAwaitedBudget = 0;
    InvalidatePulseTime();
  }
  mInflateReservation = reservation;
  const status_t r = codec->BeginInflate(body, bodySize, mMaxInflatedSize);
  if (r.IsError()) {
    ReleaseInflateReservation();
    LogInflateRefusal(r, body, bodySize, nullptr);
    SetUnrecoverableErrorFlag();
    return -1;
  }
  // Inflated in steps, and the frame stays in the buffer until its body is whole.
  mInflatingFrame = true;
  mInflatingFrameSize = frameSize;
  return 1;
}

void MessageIOGateway::ReleaseInflateReservation() {
  GatewayMemoryBudget::Release(mInflateReservation);
  mInflateReservation = 0;
}

int32 MessageIOGateway::ContinueInflatingFrame(AbstractGatewayMessageReceiver& receiver, MessageRef& retMsg) {
  ZLibCodec* codec = mReceiveCodec;  // the frame's codec: Reset, which deletes it, also ends the frame
  const uint8* body = mReceiveBuffer()->GetBuffer() + mReceiveStart + kFrameHeaderSize;
  const uint32 bodySize = mInflatingFrameSize - kFrameHeaderSize;
  while (true) {
    bool done = false;
    const status_t r = codec->ContinueInflate(kInflateStepBytes, done);
    if (r.IsError()) {
      mInflatingFrame = false;
      ReleaseInflateReservation();
      LogInflateRefusal(r, body, bodySize, nullptr);
      SetUnrecoverableErrorFlag();
      return -1;
    }
    if (done) break;
    if (receiver.IsInputSliceOver()) {
      mInputPaused = true;
      return 0;
    }
  }
  mInflatingFrame = false;
  const uint32 frameSize = mInflatingFrameSize;
  mReceiveStart += frameSize;
  // The inflated bytes keep their share of the budget until they are read.
  mBodyBuffer = codec->TakeInflated();
  if (mBodyBuffer() == nullptr) {
    EndBodyRead();
    SetUnrecoverableErrorFlag();
    return -1;
  }
  return ReadFrameBody(receiver, mBodyBuffer()->GetBuffer(), mBodyBuffer()->GetNumBytes(), frameSize, 0, retMsg);
}

int32 MessageIOGateway::ReadFrameBody(AbstractGatewayMessageReceiver& receiver, const uint8* body, uint32 bodySize,
                                      uint32 frameBytes, uint32 frameInBuffer, MessageRef& retMsg) {
  mBodyFrameBytes = frameBytes;
  mBodyFrameInBuffer = frameInBuffer;
  if (bodySize <= kMaxBodyBytesReadAtOnce) {
    retMsg = UnflattenBody(body, bodySize, frameBytes, nullptr);
    EndBodyRead();
    if (retMsg() == nullptr) SetUnrecoverableErrorFlag();
    return retMsg() ? 1 : -1;
  }
  // A large Message is not kept for the next frame: its table and arrays would stay as large.
  mBodyMessage = TakeIncomingMessage();
  mIncomingSpare.Reset();
  mLargeBody = new (std::nothrow) LargeBodyRead();
  if (mLargeBody == nullptr) ZWARN_OUT_OF_MEMORY;
  if ((mLargeBody == nullptr) || (mBodyMessage() == nullptr)) {
    EndBodyRead();
    SetUnrecoverableErrorFlag();
    return -1;
  }
  LargeBodyRead& large = *mLargeBody;
  large.body = body;
  large.bodySize = bodySize;
  large.counting = MayHoldMoreThanTheBound(bodySize);
  if (large.counting) {
    large.counter.Begin(body, bodySize, mMaxNestedMessages);
  } else {
    large.reader.Begin(mBodyMessage, body, bodySize);
  }
  return ContinueReadingBody(receiver, retMsg);
}

int32 MessageIOGateway::ContinueReadingBody(AbstractGatewayMessageReceiver& receiver, MessageRef& retMsg) {
  LargeBodyRead& large = *mLargeBody;
  while (true) {
    if (large.counting) {
      if (large.counter.Continue(kBodyCountStepEntries)) {
        if (large.counter.GetCount() > mMaxNestedMessages) {
          LogRefusal(nullptr, kTooManyNestedMessages, mBodyFrameBytes, mMaxNestedMessages);
          EndBodyRead();
          SetUnrecoverableErrorFlag();
          return -1;
        }
        large.counting = false;
        large.reader.Begin(mBodyMessage, large.body, large.bodySize);
      }
    } else {
      bool done = false;
      const status_t r = large.reader.Continue(kBodyReadStepUnits, done);
      if (r.IsError()) {
        LogRefusal(nullptr, kNotAMessage, mBodyFrameBytes, r.GetText());
        EndBodyRead();
        SetUnrecoverableErrorFlag();
        return -1;
      }
      if (done) {
        retMsg = mBodyMessage;
        EndBodyRead();
        return 1;
      }
    }
    if (receiver.IsInputSliceOver()) {
      mInputPaused = true;
      return 0;
    }
  }
}

void MessageIOGateway::EndBodyRead() {
  mReceiveStart += mBodyFrameInBuffer;
  mBodyFrameInBuffer = 0;
  if (mLargeBody) {
    delete mLargeBody;
    mLargeBody = nullptr;
  }
  if (mBodyMessage()) mBodyMessage.Reset();
  if (mBodyBuffer()) mBodyBuffer.Reset();
  // The inflated bytes are read: the Message is the receiver's now. (A plain frame held nothing:
  // the shared counter is not touched for it.)
  if (mInflateReservation != 0) ReleaseInflateReservation();
}

bool MessageIOGateway::MakeReceiveRoom(bool lastReadFilledTheRoom) {
  if (mReceiveBuffer() == nullptr) {
    mReceiveBuffer = GetByteBufferFromPool(kScratchReceiveBufferSize);
    mReceiveStart = mReceiveEnd = 0;
    return mReceiveBuffer() != nullptr;
  }
  ByteBuffer& buf = *mReceiveBuffer();
  const uint32 pending = mReceiveEnd - mReceiveStart;
  if (pending == 0) {
    mReceiveStart = mReceiveEnd = 0;
    // A buffer that grew for one large frame goes back to the batch size once the frame is out.
    if ((buf.GetNumBytes() > kMaxBatchReceiveBytes) && buf.SetBuffer(kMaxBatchReceiveBytes, nullptr).IsError())
      return false;
  } else if (mReceiveStart > 0) {
    memmove(buf.GetBuffer(), buf.GetBuffer() + mReceiveStart, pending);
    mReceiveStart = 0;
    mReceiveEnd = pending;
  }

  const uint32 capacity = buf.GetNumBytes();
  uint32 wanted = capacity;
  if (mReceiveEnd == capacity) {
    // Full with the start of one frame that is larger than the buffer: grow with what has
    // arrived (doubling), never to the size the header claims before its bytes are here.
    const uint32 frameSize = kFrameHeaderSize + GetBodySize(buf.GetBuffer());
    wanted = (capacity > frameSize / 2) ? frameSize : (capacity * 2);
  } else if (lastReadFilledTheRoom && (capacity < kMaxBatchReceiveBytes)) {
    wanted = capacity * 2;  // the stream has more than the buffer took: read in larger steps
  }
  if (wanted == capacity) return true;
  if ((wanted > kMaxBatchReceiveBytes) && (buf.GetMemoryAllocationStrategy() == nullptr)) {
    // A large frame: from here on its buffer's pages come from the system, so that it doubles
    // without copying what has arrived (see PageMemoryStrategy).
    ByteBuffer* paged = new (std::nothrow) ByteBuffer(wanted, nullptr, &PageMemoryStrategy::Get());
    if ((paged == nullptr) || (paged->GetNumBytes() != wanted)) {
      delete paged;
      return false;
    }
    memcpy(paged->GetBuffer(), buf.GetBuffer(), mReceiveEnd);
    mReceiveBuffer.SetRef(paged);
    return true;
  }
  return buf.Resize(wanted, true).IsOK();
}

int32 MessageIOGateway::DoStreamInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  if (maxBytes > kMaxInputBytesPerCall) maxBytes = kMaxInputBytesPerCall;
  // A peer that does not take its answers is not asked for more while the budget is tight.
  if (IsOutputBackpressured()) return 0;
  // What the last call left goes first: those bytes are here already, and the buffer must not
  // move under a body that is half inflated.
  if (mInputPaused) {
    if (!DeliverBufferedFrames(receiver)) return -1;
    if (mInputPaused || receiver.IsInputSliceOver()) return 0;
  } else if (receiver.IsInputSliceOver() && (maxBytes > kMaxInputBytesPastTheSlice)) {
    maxBytes = kMaxInputBytesPastTheSlice;  // one step
  }
  uint32 total = 0;
  bool filled = false;
  while (true) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if (!MakeReceiveRoom(filled)) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    uint8* room = mReceiveBuffer()->GetBuffer() + mReceiveEnd;
    const uint32 wanted = Min(Min(maxBytes, kMaxBytesPerRead), mReceiveBuffer()->GetNumBytes() - mReceiveEnd);
    const DataIORef dataIO = GetDataIO();  // a reference: a receiver may replace the stream meanwhile
    const int32 got = dataIO() ? dataIO()->Read(room, wanted) : -1;
    if (got < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    mReceiveEnd += static_cast<uint32>(got);
    total += static_cast<uint32>(got);
    maxBytes -= static_cast<uint32>(got);
    filled = (static_cast<uint32>(got) == wanted);

    if (!DeliverBufferedFrames(receiver)) return -1;
    // A short read means the stream has nothing more now. A call that took all the bytes it may
    // take has likely left more in the stream: its slice counts as used up, so that a loop sees a
    // long turn of reading as the heavy turn it is.
    if (filled && (maxBytes == 0)) receiver.EndInputSlice();
    if (!filled || (maxBytes == 0) || mInputPaused || receiver.IsInputSliceOver() || IsOutputBackpressured())
      return static_cast<int32>(total);
  }
}

int32 MessageIOGateway::DoPacketInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  uint32 total = 0;
  PacketDataIO* packetIO = GetPacketDataIO();
  const uint32 maxPacketSize = GetMaximumPacketSize();
  while (maxBytes > 0) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if ((mPacketReceiveBuffer() == nullptr) || (mPacketReceiveBuffer()->GetNumBytes() < maxPacketSize)) {
      mPacketReceiveBuffer =
          GetByteBufferFromPool((maxPacketSize > kScratchReceiveBufferSize) ? maxPacketSize : kScratchReceiveBufferSize);
      if (mPacketReceiveBuffer() == nullptr) {
        SetUnrecoverableErrorFlag();
        return -1;
      }
    }
    IPAddressAndPort source;
    const int32 got = packetIO->ReadFrom(mPacketReceiveBuffer()->GetBuffer(), maxPacketSize, source);
    if (got < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    if (got == 0) break;
    total += static_cast<uint32>(got);
    maxBytes = (static_cast<uint32>(got) >= maxBytes) ? 0 : (maxBytes - static_cast<uint32>(got));

    MessageRef msg = UnflattenFrame(mPacketReceiveBuffer()->GetBuffer(), static_cast<uint32>(got),
                                    GetPacketCodecSlot(source), &source);
    if (msg() == nullptr) continue;  // a bad datagram spoils nothing that follows it

    if (GetPacketRemoteLocationTaggingEnabled()) {
      (void)msg()->RemoveField(kRemoteLocationField);
      if (source.IsValid()) {
        ByteBufferRef flat = GetByteBufferFromPool(IPAddressAndPort::kFlattenedSize);
        if (flat()) {
          source.Flatten(flat()->GetBuffer());
          (void)msg()->AddFlatWithTypeCode(kRemoteLocationField, flat, IPAddressAndPort::kTypeCode);
        }
      }
    }
    receiver.DeliverMessageFromGateway(msg, nullptr);
    // The datagrams still waiting stay in the socket, which the loop sees readable.
    if (receiver.IsInputSliceOver()) break;
  }
  return static_cast<int32>(total);
}

}  // namespace zorbel
