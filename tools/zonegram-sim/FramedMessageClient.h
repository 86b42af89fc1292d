// zonegramsim::FramedMessageClient: a client end of one framed Message TCP session, pumped by its
// caller: connect, send Messages, wait for the next one with a time limit.
//
// It plays the plug-in's side against the simulator in tests and benchmarks, and serves a probe of
// a running simulator. Used by one thread; blocks only inside Connect and the waits it is asked for.
//
//   FramedMessageClient c;
//   if (c.Connect(zorbel::kLocalhostIPv6Address, sim.GetControlPointPort()).IsOK() && c.Send(request).IsOK())
//     zorbel::MessageRef reply = c.ReceiveWhat(FourCC("qnr1"), 1000000);
#ifndef ZONEGRAMSIM_FRAMEDMESSAGECLIENT_H
#define ZONEGRAMSIM_FRAMEDMESSAGECLIENT_H

#include "iogateway/AbstractGatewayMessageReceiver.h"
#include "iogateway/MessageIOGateway.h"
#include "net/IPAddress.h"
#include "util/Queue.h"

namespace zonegramsim {

class FramedMessageClient : private zorbel::AbstractGatewayMessageReceiver {
 public:
  /** outgoingEncoding: as MessageIOGateway's ('Enc0' plain, 'Enc1'..'Enc9' compressed). */
  explicit FramedMessageClient(zorbel::uint32 outgoingEncoding = zorbel::kMessageEncodingPlain);

  /** Connects (waiting for the connection) to address and port. */
  zorbel::status_t Connect(const zorbel::IPAddress& address, zorbel::uint16 port);

  /** Frames msg and writes it all, waiting up to timeoutMicros for the socket to take it. */
  zorbel::status_t Send(const zorbel::MessageRef& msg, zorbel::uint64 timeoutMicros = 5000000);
  /** Writes bytes as they are (for streams that break the framing). */
  zorbel::status_t SendRawBytes(const void* bytes, zorbel::uint32 numBytes);

  /** The next Message received, waiting up to timeoutMicros; null when none came in time or the
   *  stream ended. */
  zorbel::MessageRef Receive(zorbel::uint64 timeoutMicros);
  /** The next Message of that what code; the others before it are dropped. */
  zorbel::MessageRef ReceiveWhat(zorbel::uint32 what, zorbel::uint64 timeoutMicros);
  /** Reads until the other end closes the stream or timeoutMicros pass: true when it closed. */
  bool WaitForClose(zorbel::uint64 timeoutMicros);

  bool IsClosed() const { return mClosed; }
  /** Closes the connection. */
  void Close();

 private:
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;
  /** One wait (until deadline at most) and the reading and writing it allows. */
  void Pump(zorbel::uint64 deadline);

  zorbel::uint32 mEncoding;
  zorbel::DataIORef mDataIO;
  zorbel::MessageIOGatewayRef mGateway;
  zorbel::Queue<zorbel::MessageRef> mReceived;  // oldest first
  bool mClosed;
};

}  // namespace zonegramsim

#endif
