/*
 * Runs one framed Message connection on the caller's thread. The waits in Send, Receive and
 * WaitForClose loop over Pump, which waits once on the socket, writes what the gateway has queued
 * and lets it parse input. Parsed Messages come back through MessageReceivedFromGateway into
 * mReceived, where Receive takes them. mClosed ends the wait loops, and Connect must have
 * succeeded before anything can be sent.
 */
#include "FramedMessageClient.h"

#include <new>

#include "dataio/TCPSocketDataIO.h"
#include "net/SocketFunctions.h"
#include "net/SocketMultiplexer.h"
#include "system/TimeUtilityFunctions.h"

namespace zonegramsim {

using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::uint64;

namespace {
// A wait wakes at least this often, so that a deadline is never overslept by much.
constexpr uint64 kMaxWaitMicros = 50000;
}

FramedMessageClient::FramedMessageClient(zorbel::uint32 outgoingEncoding) : mEncoding(outgoingEncoding), mClosed(true) {}

// An earlier connection and its unread Messages are dropped first. mClosed turns false as the last
// step, so a failure on the way leaves the client closed.
status_t FramedMessageClient::Connect(const zorbel::IPAddress& address, zorbel::uint16 port) {
  Close();
  const zorbel::ConstSocketRef socket = zorbel::Connect(address, port);
  if (socket() == nullptr) return zorbel::kIOError;
  ZRETURN_ON_ERROR(zorbel::SetSocketNagleEnabled(socket, false));
  mDataIO.SetRef(new (std::nothrow) zorbel::TCPSocketDataIO(socket, false));
  mGateway.SetRef(new (std::nothrow) zorbel::MessageIOGateway(mEncoding));
  if ((mDataIO() == nullptr) || (mGateway() == nullptr)) return zorbel::kOutOfMemory;
  mGateway()->SetDataIO(mDataIO);
  mClosed = false;
  return zorbel::kOK;
}

void FramedMessageClient::Close() {
  if (mDataIO()) mDataIO()->Shutdown();
  mGateway.Reset();
  mDataIO.Reset();
  mReceived.Clear();
  mClosed = true;
}

status_t FramedMessageClient::Send(const MessageRef& msg, uint64 timeoutMicros) {
  if (mClosed) return zorbel::kBadObject;
  ZRETURN_ON_ERROR(mGateway()->AddOutgoingMessage(msg));
  const uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (!mClosed && mGateway()->HasBytesToOutput() && (zorbel::GetRunTimeMicros() < deadline)) Pump(deadline);
  // A timeout does not withdraw msg: its unsent bytes stay in the gateway, and a later Pump goes
  // on writing them.
  return mGateway() && !mGateway()->HasBytesToOutput() ? zorbel::kOK : zorbel::kIOError;
}

// Goes past the gateway, so bytes left there by a Send that timed out are not written first.
status_t FramedMessageClient::SendRawBytes(const void* bytes, zorbel::uint32 numBytes) {
  if (mClosed) return zorbel::kBadObject;
  const zorbel::uint8* p = static_cast<const zorbel::uint8*>(bytes);
  while (numBytes > 0) {
    const zorbel::int32 n = mDataIO()->Write(p, numBytes);
    if (n < 0) return zorbel::kIOError;
    p += n;
    numBytes -= zorbel::uint32(n);
  }
  return zorbel::kOK;
}

// Messages queued before the stream ended are still handed out. With a timeout of 0 nothing is
// pumped and the queue alone is looked at.
MessageRef FramedMessageClient::Receive(uint64 timeoutMicros) {
  const uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (mReceived.IsEmpty() && !mClosed && (zorbel::GetRunTimeMicros() < deadline)) Pump(deadline);
  MessageRef msg;
  (void)mReceived.RemoveHead(msg);
  return msg;
}

MessageRef FramedMessageClient::ReceiveWhat(zorbel::uint32 what, uint64 timeoutMicros) {
  const uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (true) {
    const uint64 now = zorbel::GetRunTimeMicros();
    // The deadline is fixed once, so unwanted Messages do not extend it: after one at 300000 of
    // 1000000 µs, 700000 remain.
    MessageRef msg = Receive((deadline > now) ? (deadline - now) : 0);
    if ((msg() == nullptr) || (msg()->What() == what)) return msg;
  }
}

// Messages that arrive meanwhile stay in mReceived for a later Receive.
bool FramedMessageClient::WaitForClose(uint64 timeoutMicros) {
  const uint64 deadline = zorbel::GetRunTimeMicros() + timeoutMicros;
  while (!mClosed && (zorbel::GetRunTimeMicros() < deadline)) Pump(deadline);
  return mClosed;
}

void FramedMessageClient::MessageReceivedFromGateway(const MessageRef& msg, void*) {
  if (msg() && mReceived.AddTail(msg).IsError()) ZWARN_OUT_OF_MEMORY;
}

// Needs mDataIO and mGateway, so callers check mClosed before each call.
void FramedMessageClient::Pump(uint64 deadline) {
  const zorbel::int32 fd = zorbel::GetSocketDescriptor(mDataIO()->GetReadSelectSocket());
  if (fd < 0) {
    mClosed = true;
    return;
  }
  zorbel::SocketMultiplexer m;
  (void)m.RegisterSocketForRead(fd);
  // An idle socket is nearly always writable; registering it without output would end each wait at
  // once.
  if (mGateway()->HasBytesToOutput()) (void)m.RegisterSocketForWrite(fd);
  const uint64 soon = zorbel::GetRunTimeMicros() + kMaxWaitMicros;
  // Frames read but not yet delivered (the last input call's slice ended) need no waiting.
  const bool buffered = mGateway()->HasBufferedInput();
  if ((m.WaitForEvents(buffered ? 0 : ((soon < deadline) ? soon : deadline)) <= 0) && !buffered) return;
  if (m.IsSocketWriteReady(fd) && (mGateway()->DoOutput() < 0)) mClosed = true;
  if (buffered || m.IsSocketReadReady(fd)) {
    zorbel::GatewayInputCallGuard call(*this);
    if (mGateway()->DoInput(*this) < 0) mClosed = true;
  }
}

}  // namespace zonegramsim
