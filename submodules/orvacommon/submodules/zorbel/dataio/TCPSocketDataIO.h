// zorbel::TCPSocketDataIO: a DataIO over a TCP socket, the default stream of every session.
//
// Reads and writes pass the socket functions' byte counts on unchanged (0 = would block, -1 = error
// or the peer closed). Shutdown drops the socket reference, so the socket closes with its last
// reference and the select sockets become null. Used by one thread at a time; takes no lock.
#ifndef ZORBEL_DATAIO_TCPSOCKETDATAIO_H
#define ZORBEL_DATAIO_TCPSOCKETDATAIO_H

#include "dataio/DataIO.h"

namespace zorbel {

class TCPSocketDataIO : public DataIO {
 public:
  /** How long queued output may make no progress before the connection is given up: 180 s. */
  static constexpr uint64 kDefaultOutputStallLimitMicros = 180000000;

  /** Shares the socket and sets its blocking mode; the mode is taken only when the socket accepts
   *  it (otherwise this DataIO treats the socket as blocking). */
  TCPSocketDataIO(const ConstSocketRef& socket, bool blocking);
  ~TCPSocketDataIO() override;

  int32 Read(void* buffer, uint32 size) override;
  int32 Write(const void* bytes, uint32 size) override;
  uint64 GetOutputStallLimit() const override { return mOutputStallLimit; }

  /** Makes the stack send what Nagle's algorithm holds back. Nothing after Shutdown. */
  void FlushOutput() override;
  void Shutdown() override;

  const ConstSocketRef& GetReadSelectSocket() const override { return mSocket; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mSocket; }

  bool IsBlocking() const { return mBlocking; }

 private:
  ConstSocketRef mSocket;  // null after Shutdown
  bool mBlocking;          // the socket's mode as this DataIO knows it
  bool mNaglesEnabled;     // Nagle's algorithm is on for the socket
  uint64 mOutputStallLimit;
};

typedef Ref<TCPSocketDataIO> TCPSocketDataIORef;

}  // namespace zorbel

#endif
