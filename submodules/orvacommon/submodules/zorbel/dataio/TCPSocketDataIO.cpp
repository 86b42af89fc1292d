#include "dataio/TCPSocketDataIO.h"

#include "net/SocketFunctions.h"

namespace zorbel {

TCPSocketDataIO::TCPSocketDataIO(const ConstSocketRef& socket, bool blocking)
    : mSocket(socket), mBlocking(true), mNaglesEnabled(true), mOutputStallLimit(kDefaultOutputStallLimitMicros) {
  if (SetSocketBlockingEnabled(mSocket, blocking).IsOK()) mBlocking = blocking;
}

TCPSocketDataIO::~TCPSocketDataIO() { Shutdown(); }

int32 TCPSocketDataIO::Read(void* buffer, uint32 size) { return ReceiveData(mSocket, buffer, size, mBlocking); }

int32 TCPSocketDataIO::Write(const void* bytes, uint32 size) { return SendData(mSocket, bytes, size, mBlocking); }

void TCPSocketDataIO::FlushOutput() {
  if (mSocket() == nullptr) return;
  if (mNaglesEnabled) {
    // Switching Nagle off and sending nothing makes the stack push out what it was holding back.
    (void)SetSocketNagleEnabled(mSocket, false);
    (void)SendData(mSocket, nullptr, 0, mBlocking);
    (void)SetSocketNagleEnabled(mSocket, true);
  }
}

void TCPSocketDataIO::Shutdown() { mSocket.Reset(); }

}  // namespace zorbel
