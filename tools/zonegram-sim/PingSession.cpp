/*
 * Answers pings arriving on a UDP socket through the callback given at construction. The gateway
 * tags each incoming message with its sender; MessageReceivedFromGateway takes the tag off, asks
 * the callback, and puts the same address on the answer so that it goes back to that sender.
 */
#include "PingSession.h"

#include <new>

#include "dataio/UDPSocketDataIO.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"

namespace zonegramsim {

namespace {
// Where the framed channel's packet mode keeps a datagram's remote end.
constexpr char kRemoteLocationField[] = "_rl";
}

zorbel::DataIORef PingSession::CreateDataIO(const zorbel::ConstSocketRef& socket) {
  zorbel::DataIORef dataIO(new (std::nothrow) zorbel::UDPSocketDataIO(socket, false));
  if (dataIO() == nullptr) ZWARN_OUT_OF_MEMORY;
  return dataIO;
}

zorbel::AbstractMessageIOGatewayRef PingSession::CreateGateway() {
  zorbel::AbstractMessageIOGatewayRef gateway = AbstractReflectSession::CreateGateway();
  // Without the tagging, MessageReceivedFromGateway would find no sender and drop each ping.
  if (gateway()) gateway()->SetPacketRemoteLocationTaggingEnabled(true);
  return gateway;
}

void PingSession::MessageReceivedFromGateway(const zorbel::MessageRef& msg, void*) {
  if (msg() == nullptr) return;
  zorbel::IPAddressAndPort sender;
  const void* data = nullptr;
  zorbel::uint32 numBytes = 0;
  // Unflatten copies the address out of the message's own bytes, so it has to run before the field
  // is removed.
  if (msg()->FindData(kRemoteLocationField, zorbel::IPAddressAndPort::kTypeCode, &data, &numBytes).IsError() ||
      sender.Unflatten(static_cast<const zorbel::uint8*>(data), numBytes).IsError())
    return;
  (void)msg()->RemoveField(kRemoteLocationField);  // not part of what the peer sent
  zorbel::MessageRef answer = mOnPing(*msg(), sender);
  if (answer() == nullptr) return;
  zorbel::ByteBufferRef flat = zorbel::GetByteBufferFromPool(zorbel::IPAddressAndPort::kFlattenedSize);
  if (flat() == nullptr) return;
  sender.Flatten(flat()->GetBuffer());
  // The answer is queued only once it carries its destination; if adding the field fails, the ping
  // stays unanswered.
  if (answer()->AddFlatWithTypeCode(kRemoteLocationField, flat, zorbel::IPAddressAndPort::kTypeCode).IsOK())
    (void)AddOutgoingMessage(answer);
}

// Writes port only after all steps have succeeded, so a failed call leaves the caller's number
// unchanged. An invalid address is passed on as null, meaning no particular local address.
zorbel::ConstSocketRef PingSession::Bind(const zorbel::IPAddress& address, zorbel::uint16& port) {
  zorbel::ConstSocketRef socket = zorbel::CreateUDPSocket();
  zorbel::uint16 bound = 0;
  const zorbel::IPAddress* local = address.IsValid() ? &address : nullptr;
  if ((socket() == nullptr) || zorbel::BindUDPSocket(socket, port, &bound, local).IsError() ||
      zorbel::SetSocketBlockingEnabled(socket, false).IsError())
    return zorbel::ConstSocketRef();
  port = bound;
  return socket;
}

}  // namespace zonegramsim
