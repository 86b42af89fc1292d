#include "iogateway/MessageIOGateway.h"

#include <cstring>
#include <new>

#include "iogateway/MessageReuseTag.h"
#include "net/SocketFunctions.h"
#include "syslog/SysLog.h"
#include "zlib/ZLibCodec.h"

namespace zorbel {

namespace {

constexpr char kRemoteLocationField[] = "_rl";
constexpr char kReuseTagField[] = "_mrutag";
constexpr char kSyncPingIDField[] = "_miosp";

constexpr char kBodySizeOutOfRangeLog[] = "MessageIOGateway %p:  bodySize %i is out of range, limit is %u\n";
constexpr char kUnexpectedSizeLog[] = "MessageIOGateway %p:  Unexpected lhb size %u, expected %i\n";
constexpr char kInflateFailedLog[] = "MessageIOGateway %p:  Error inflating compressed byte buffer!\n";

const status_t kPingNotMade("CreateSynchronousPingMessage() failed");

uint32 ReadLE32(const uint8* p) {
  return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

void WriteLE32(uint8* p, uint32 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
  p[2] = uint8(v >> 16);
  p[3] = uint8(v >> 24);
}

bool IsEncodingWord(uint32 word) { return word >= kMessageEncodingPlain && word <= kMessageEncodingLevel9; }

uint32 Min(uint32 a, uint32 b) { return (a < b) ? a : b; }

}  // namespace

MessageIOGateway::MessageIOGateway(uint32 outgoingEncoding)
    : mOutgoingBytesWritten(0),
      mIncomingBytesReceived(0),
      mMaxIncomingBodySize(0xFFFFFFFF),
      mOutgoingEncoding(outgoingEncoding),
      mSendCodec(nullptr),
      mReceiveCodec(nullptr),
      mNextSyncPingID(0),
      mPendingSyncPingID(-1),
      mSwallowedPong(nullptr) {}

MessageIOGateway::~MessageIOGateway() {
  delete mSendCodec;
  delete mReceiveCodec;
}

bool MessageIOGateway::HasBytesToOutput() const {
  if (IsUnrecoverableErrorFlagSet()) return false;
  return mOutgoingFrame() != nullptr || GetNumOutgoingMessages() > 0;
}

void MessageIOGateway::Reset() {
  AbstractMessageIOGateway::Reset();
  delete mSendCodec;
  mSendCodec = nullptr;
  delete mReceiveCodec;
  mReceiveCodec = nullptr;
  mOutgoingFrame.Reset();
  mOutgoingBytesWritten = 0;
  mIncomingFrame.Reset();
  mIncomingBytesReceived = 0;
}

// ---- Codecs and buffers ----------------------------------------------------------------------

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

ByteBufferRef MessageIOGateway::GetScratchReceiveBuffer() {
  if (mScratchReceiveBuffer() && mScratchReceiveBuffer()->Resize(kScratchReceiveBufferSize, false).IsOK())
    return mScratchReceiveBuffer;
  mScratchReceiveBuffer = GetByteBufferFromPool(kScratchReceiveBufferSize);
  return mScratchReceiveBuffer;
}

void MessageIOGateway::ReleaseScratchBufferIfShared() {
  // Someone (a Message field, a receiver) still holds the buffer: the next frame must not
  // overwrite it, so it gets a fresh one.
  if (mScratchReceiveBuffer() && mScratchReceiveBuffer()->GetRefCount() > 1) mScratchReceiveBuffer.Reset();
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
  WriteLE32(header, frame()->GetNumBytes() - kFrameHeaderSize);
  WriteLE32(header + 4, encoding);
  return frame;
}

ByteBufferRef MessageIOGateway::FlattenWithReuseTag(const MessageRef& msg) {
  ByteBufferRef frame;
  if (msg()) {
    RefCountableRef tagRef;
    if (msg()->FindTag(kReuseTagField, 0, tagRef).IsOK()) {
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
  return IsEncodingWord(ReadLE32(header + 4)) ? ReadLE32(header) : 0xFFFFFFFF;
}

MessageRef MessageIOGateway::UnflattenHeaderAndMessage(const ConstByteBufferRef& frame) {
  if (frame() == nullptr) return MessageRef();
  MessageRef msg = GetMessageFromPool(0);
  if (msg() == nullptr) return MessageRef();

  const uint8* bytes = frame()->GetBuffer();
  const uint32 numBytes = frame()->GetNumBytes();
  // A datagram too short for a header has no size field to read: it is reported as 0.
  const uint32 bodySizeField = (numBytes >= kFrameHeaderSize) ? ReadLE32(bytes) : 0;
  const int64 actualBodySize = int64(numBytes) - int64(kFrameHeaderSize);
  if (numBytes < kFrameHeaderSize || int64(bodySizeField) != actualBodySize) {
    ZLOG(ZORBEL_LOG_DEBUG, kUnexpectedSizeLog, static_cast<void*>(this), bodySizeField,
         static_cast<int32>(actualBodySize));
    return MessageRef();
  }

  const uint8* body = bytes + kFrameHeaderSize;
  uint32 bodySize = bodySizeField;
  ByteBufferRef inflated;
  const uint32 encoding = ReadLE32(bytes + 4);
  ZLibCodec* codec = GetCodec(encoding, mReceiveCodec);
  if (codec) {
    inflated = codec->Inflate(body, bodySize);
    if (inflated() == nullptr) {
      ZLOG(ZORBEL_LOG_DEBUG, kInflateFailedLog, static_cast<void*>(this));
      return MessageRef();
    }
    body = inflated()->GetBuffer();
    bodySize = inflated()->GetNumBytes();
  } else if (IsEncodingWord(encoding) && encoding != kMessageEncodingPlain) {
    return MessageRef();  // a compressed frame without a codec (out of memory, already reported)
  }
  if (msg()->Unflatten(body, bodySize).IsError()) return MessageRef();
  return msg;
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
  return GetOutgoingMessageQueueForWriting().RemoveHead(retMsg).IsOK() ? kOK : kDataNotFound;
}

// ---- Output ------------------------------------------------------------------------------------

int32 MessageIOGateway::PrepareNextOutgoingFrame() {
  MessageRef msg;
  do {
    if (PopNextOutgoingMessage(msg).IsError()) return 0;
  } while (msg() == nullptr);

  bool movedRemoteLocation = false;
  mNextPacketDestination = IPAddressAndPort();
  if (GetMaximumPacketSize() > 0) {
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

  mOutgoingFrame = FlattenWithReuseTag(msg);
  mOutgoingBytesWritten = 0;
  if (movedRemoteLocation) (void)mScratchMessage.MoveField(kRemoteLocationField, *msg(), kRemoteLocationField);

  if (mOutgoingFrame() == nullptr) {
    SetUnrecoverableErrorFlag();
    return -1;
  }
  return 1;
}

int32 MessageIOGateway::DoOutputImplementation(uint32 maxBytes) {
  if (maxBytes == 0) return IsUnrecoverableErrorFlagSet() ? -1 : 0;
  return (GetMaximumPacketSize() > 0) ? DoPacketOutput(maxBytes) : DoStreamOutput(maxBytes);
}

int32 MessageIOGateway::DoStreamOutput(uint32 maxBytes) {
  uint32 total = 0;
  while (true) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if (mOutgoingFrame() == nullptr) {
      const int32 made = PrepareNextOutgoingFrame();
      if (made < 0) return -1;
      if (made == 0) return static_cast<int32>(total);
    }
    DataIO* dataIO = GetDataIO()();
    const uint32 offered = Min(maxBytes, mOutgoingFrame()->GetNumBytes() - mOutgoingBytesWritten);
    const int32 written =
        dataIO ? dataIO->Write(mOutgoingFrame()->GetBuffer() + mOutgoingBytesWritten, offered) : -1;
    if (written < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    mOutgoingBytesWritten += static_cast<uint32>(written);
    total += static_cast<uint32>(written);
    maxBytes -= static_cast<uint32>(written);
    if (static_cast<uint32>(written) < offered) return static_cast<int32>(total);
    if (mOutgoingBytesWritten >= mOutgoingFrame()->GetNumBytes()) mOutgoingFrame.Reset();
    if (maxBytes == 0) return static_cast<int32>(total);
  }
}

int32 MessageIOGateway::DoPacketOutput(uint32 maxBytes) {
  uint32 total = 0;
  while (maxBytes > 0) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if (mOutgoingFrame() == nullptr) {
      const int32 made = PrepareNextOutgoingFrame();
      if (made < 0) return -1;
      if (made == 0) break;
    }
    // A datagram goes whole or not at all, whatever the budget.
    PacketDataIO* packetIO = GetPacketDataIO();
    const uint8* bytes = mOutgoingFrame()->GetBuffer();
    const uint32 size = mOutgoingFrame()->GetNumBytes();
    const int32 sent = mNextPacketDestination.IsValid() ? packetIO->WriteTo(bytes, size, mNextPacketDestination)
                                                        : packetIO->Write(bytes, size);
    if (sent == 0) break;  // the frame stays and goes next time
    if (sent < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    total += static_cast<uint32>(sent);
    mOutgoingFrame.Reset();
    maxBytes = (static_cast<uint32>(sent) >= maxBytes) ? 0 : (maxBytes - static_cast<uint32>(sent));
  }
  return static_cast<int32>(total);
}

// ---- Input -------------------------------------------------------------------------------------

int32 MessageIOGateway::DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  if (maxBytes == 0) return IsUnrecoverableErrorFlagSet() ? -1 : 0;
  return (GetMaximumPacketSize() > 0) ? DoPacketInput(receiver, maxBytes) : DoStreamInput(receiver, maxBytes);
}

int32 MessageIOGateway::DoStreamInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  uint32 total = 0;
  DataIO* dataIO = GetDataIO()();

  // Reads up to the target count of the incoming frame: true when it got all it asked for.
  auto readUpTo = [&](uint32 target, bool& failed) -> bool {
    failed = false;
    while (mIncomingBytesReceived < target) {
      if (maxBytes == 0) return false;
      const uint32 wanted = Min(maxBytes, target - mIncomingBytesReceived);
      const int32 got = dataIO ? dataIO->Read(mIncomingFrame()->GetBuffer() + mIncomingBytesReceived, wanted) : -1;
      if (got < 0) {
        failed = true;
        return false;
      }
      mIncomingBytesReceived += static_cast<uint32>(got);
      total += static_cast<uint32>(got);
      maxBytes -= static_cast<uint32>(got);
      if (static_cast<uint32>(got) < wanted) return false;
    }
    return true;
  };

  while (true) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    if (mIncomingFrame() == nullptr) {
      mIncomingFrame = GetScratchReceiveBuffer();
      if (mIncomingFrame() == nullptr) {
        SetUnrecoverableErrorFlag();
        return -1;
      }
      mIncomingBytesReceived = 0;
    }

    bool failed = false;
    if (mIncomingBytesReceived < kFrameHeaderSize) {
      if (!readUpTo(kFrameHeaderSize, failed)) {
        if (failed) break;
        return static_cast<int32>(total);
      }
      const int32 bodySize = static_cast<int32>(GetBodySize(mIncomingFrame()->GetBuffer()));
      if (bodySize < 0 || static_cast<uint32>(bodySize) > mMaxIncomingBodySize) {
        ZLOG(ZORBEL_LOG_DEBUG, kBodySizeOutOfRangeLog, static_cast<void*>(this), bodySize, mMaxIncomingBodySize);
        break;
      }
      const uint32 frameSize = kFrameHeaderSize + static_cast<uint32>(bodySize);
      if (frameSize > mIncomingFrame()->GetNumBytes()) {
        ByteBufferRef bigger = GetByteBufferFromPool(frameSize);
        if (bigger() == nullptr) break;
        memcpy(bigger()->GetBuffer(), mIncomingFrame()->GetBuffer(), kFrameHeaderSize);
        mIncomingFrame = bigger;
      } else if (mIncomingFrame()->Resize(frameSize, true).IsError()) {
        break;
      }
    }

    if (!readUpTo(mIncomingFrame()->GetNumBytes(), failed)) {
      if (failed) break;
      return static_cast<int32>(total);
    }

    MessageRef msg = UnflattenHeaderAndMessage(mIncomingFrame);
    mIncomingFrame.Reset();
    mIncomingBytesReceived = 0;
    ReleaseScratchBufferIfShared();
    if (msg() == nullptr) break;
    receiver.DeliverMessageFromGateway(msg, nullptr);
    if (maxBytes == 0) return static_cast<int32>(total);
  }
  SetUnrecoverableErrorFlag();
  return -1;
}

int32 MessageIOGateway::DoPacketInput(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  uint32 total = 0;
  PacketDataIO* packetIO = GetPacketDataIO();
  const uint32 maxPacketSize = GetMaximumPacketSize();
  while (maxBytes > 0) {
    if (IsUnrecoverableErrorFlagSet()) return -1;
    ByteBufferRef buf = (maxPacketSize <= kScratchReceiveBufferSize) ? GetScratchReceiveBuffer()
                                                                    : GetByteBufferFromPool(maxPacketSize);
    if (buf() == nullptr) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    IPAddressAndPort source;
    const int32 got = packetIO->ReadFrom(buf()->GetBuffer(), maxPacketSize, source);
    if (got < 0) {
      SetUnrecoverableErrorFlag();
      return -1;
    }
    if (got == 0) break;
    total += static_cast<uint32>(got);
    maxBytes = (static_cast<uint32>(got) >= maxBytes) ? 0 : (maxBytes - static_cast<uint32>(got));
    (void)buf()->Resize(static_cast<uint32>(got), true);  // shrinking never fails

    MessageRef msg = UnflattenHeaderAndMessage(buf);
    buf.Reset();
    ReleaseScratchBufferIfShared();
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
  }
  return static_cast<int32>(total);
}

}  // namespace zorbel
