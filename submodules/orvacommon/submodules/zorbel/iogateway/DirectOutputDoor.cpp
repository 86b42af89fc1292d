#include "iogateway/DirectOutputDoor.h"

#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"
#include "support/ByteOrder.h"

namespace zorbel {

DirectOutputDoor::DirectOutputDoor()
    : mOpen(false), mPushAfterWrite(false), mRemainderBytesWritten(0), mNumWholeWrites(0), mNumPartWrites(0) {}

DirectOutputDoor::~DirectOutputDoor() {}

void DirectOutputDoor::Close() {
  MutexGuard guard(mLock);
  mOpen = false;
}

void DirectOutputDoor::Detach() {
  MutexGuard guard(mLock);
  mOpen = false;
  mSocket.Reset();
  // The rest of a frame belongs to the connection it was begun on: a new one must not see it.
  mRemainder.Reset();
  mRemainderBytesWritten = 0;
}

bool DirectOutputDoor::IsOpen() const {
  MutexGuard guard(mLock);
  return mOpen;
}

uint64 DirectOutputDoor::GetNumWholeWrites() const {
  MutexGuard guard(mLock);
  return mNumWholeWrites;
}

uint64 DirectOutputDoor::GetNumPartWrites() const {
  MutexGuard guard(mLock);
  return mNumPartWrites;
}

ByteBufferRef DirectOutputDoor::TakeRemainder(uint32& retBytesWritten) {
  MutexGuard guard(mLock);
  retBytesWritten = mRemainderBytesWritten;
  mRemainderBytesWritten = 0;
  ByteBufferRef remainder;
  remainder.SwapContents(mRemainder);
  return remainder;
}

void DirectOutputDoor::Adopt(const ConstSocketRef& socket) {
  if (socket() == mSocket()) return;
  mSocket = socket;
  bool nagle = false;
  mPushAfterWrite = GetSocketNagleEnabled(mSocket, nagle).IsOK() && nagle;
}

DirectOutputDoor::WriteResult DirectOutputDoor::WriteWhileOpen(const Message& msg) {
  const uint32 flatSize = msg.FlattenedSize();
  const uint32 frameSize = MessageIOGateway::kFrameHeaderSize + flatSize;
  if ((flatSize > kMaxDirectFlatSize) ||
      ((mFrame() == nullptr) && (mFrame = GetByteBufferFromPool(0))() == nullptr) ||
      mFrame()->Resize(frameSize, false).IsError()) {
    mOpen = false;
    return WriteResult::kNone;  // handed over instead, where running out of memory is reported as usual
  }
  uint8* frame = mFrame()->GetBuffer();
  WriteLittleEndian32(frame, flatSize);
  WriteLittleEndian32(frame + 4, kMessageEncodingPlain);
  msg.Flatten(frame + MessageIOGateway::kFrameHeaderSize);

  const int32 sent = SendDataWithoutWaiting(mSocket, frame, frameSize);
  if (sent == int32(frameSize)) {
    // As the session's own output is flushed once it has nothing more to write.
    if (mPushAfterWrite) (void)PushHeldBackOutput(mSocket);
    if (mFrame()->GetNumAllocatedBytes() > kMaxKeptFrameBytes) mFrame.Reset();
    mNumWholeWrites++;
    return WriteResult::kWhole;
  }
  mOpen = false;
  if (sent <= 0) return WriteResult::kNone;  // no room, or the connection failed: the thread finds out
  mRemainder.SwapContents(mFrame);  // the next write takes a new buffer
  mRemainderBytesWritten = uint32(sent);
  mNumPartWrites++;
  return WriteResult::kInPart;
}

}  // namespace zorbel
