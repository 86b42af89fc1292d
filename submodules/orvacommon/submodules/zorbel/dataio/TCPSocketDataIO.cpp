/*
 * Forwards stream calls to the socket functions, handing each transfer the blocking mode that the
 * constructor recorded.
 */
#include "dataio/TCPSocketDataIO.h"

#include "net/SocketFunctions.h"

namespace zorbel {

TCPSocketDataIO::TCPSocketDataIO(const ConstSocketRef& socket, bool blocking)
    : mSocket(socket), mBlocking(true), mNaglesEnabled(true), mOutputStallLimit(kDefaultOutputStallLimitMicros) {
  if (SetSocketBlockingEnabled(mSocket, blocking).IsOK()) mBlocking = blocking;
  // If the query fails, the flag keeps its initial true, so FlushOutput still pushes.
  bool enabled = true;
  if (GetSocketNagleEnabled(mSocket, enabled).IsOK()) mNaglesEnabled = enabled;
}

TCPSocketDataIO::~TCPSocketDataIO() { Shutdown(); }

int32 TCPSocketDataIO::Read(void* buffer, uint32 size) { return ReceiveData(mSocket, buffer, size, mBlocking); }

int32 TCPSocketDataIO::Write(const void* bytes, uint32 size) { return SendData(mSocket, bytes, size, mBlocking); }

int32 TCPSocketDataIO::WriteGather(const ByteRange* ranges, uint32 numRanges) {
  return SendDataGathered(mSocket, ranges, numRanges, mBlocking);
}

void TCPSocketDataIO::FlushOutput() {
  if ((mSocket() != nullptr) && mNaglesEnabled) (void)PushHeldBackOutput(mSocket);
}

status_t TCPSocketDataIO::SetNaglesAlgorithmEnabled(bool enabled) {
  // An error returns here, before the flag changes, so the flag FlushOutput relies on follows only
  // settings the socket accepted.
  ZRETURN_ON_ERROR(SetSocketNagleEnabled(mSocket, enabled));
  mNaglesEnabled = enabled;
  return kOK;
}

// The destructor calls this again after an explicit Shutdown; the reference is then already null.
void TCPSocketDataIO::Shutdown() { mSocket.Reset(); }

}  // namespace zorbel
