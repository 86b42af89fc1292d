// zorbel::TCPSocketDataIO: a DataIO over a TCP socket, the default stream of every session.
//
// Reads and writes pass the socket functions' byte counts on unchanged (0 = would block, -1 = error
// or the peer closed); a gathered write hands all its ranges to the system in one call. Shutdown
// drops the socket reference, so the socket closes with its last reference and the select sockets
// become null. Used by one thread at a time; takes no lock.
//
// The DataIO knows whether Nagle's algorithm is on for its socket (it asks the system when it is
// made): only then is there held-back output for FlushOutput to push, and pushing leaves the
// algorithm as it was.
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
  int32 WriteGather(const ByteRange* ranges, uint32 numRanges) override;
  uint64 GetOutputStallLimit() const override { return mOutputStallLimit; }

  /** Makes the stack send what Nagle's algorithm holds back; nothing when the algorithm is off
   *  for the socket (nothing is held back then), and nothing after Shutdown. */
  void FlushOutput() override;
  void Shutdown() override;

  const ConstSocketRef& GetReadSelectSocket() const override { return mSocket; }
  const ConstSocketRef& GetWriteSelectSocket() const override { return mSocket; }

  bool IsBlocking() const { return mBlocking; }
  /** Whether Nagle's algorithm is on for the socket. */
  bool IsNaglesAlgorithmEnabled() const { return mNaglesEnabled; }
  /** Switches Nagle's algorithm on or off for the socket (and keeps track of it). */
  status_t SetNaglesAlgorithmEnabled(bool enabled);

 private:
  ConstSocketRef mSocket;  // null after Shutdown
  bool mBlocking;          // the socket's mode as this DataIO knows it
  bool mNaglesEnabled;     // Nagle's algorithm is on for the socket
  uint64 mOutputStallLimit;
};

typedef Ref<TCPSocketDataIO> TCPSocketDataIORef;

}  // namespace zorbel

#endif
