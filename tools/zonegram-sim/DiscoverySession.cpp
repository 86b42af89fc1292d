/*
 * Answers the datagrams of the discovery port. MakeSocket prepares the socket, CreateDataIO wraps
 * it for the session, and DoInput reads from that DataIO directly, datagram by datagram. Each one
 * becomes a Message for the query callback, whose answers go back flattened to the sender before
 * the next datagram is read.
 */
#include "DiscoverySession.h"

#include <cstdio>
#include <new>

#include "dataio/UDPSocketDataIO.h"
#include "net/SocketFunctions.h"

namespace zonegramsim {

using zorbel::String;
using zorbel::uint32;

namespace {
constexpr char kTooLongText[] = "a datagram of more than %u bytes";
constexpr char kNoMessageText[] = "a datagram of %u bytes that holds no Message";

// Both texts fit with the largest uint32: the longer one takes 52 characters and the terminator.
String Describe(const char* format, uint32 numBytes) {
  char buf[64];
  snprintf(buf, sizeof(buf), format, unsigned(numBytes));
  return String(buf);
}
}  // namespace

zorbel::DataIORef DiscoverySession::CreateDataIO(const zorbel::ConstSocketRef& socket) {
  zorbel::DataIORef dataIO(new (std::nothrow) zorbel::UDPSocketDataIO(socket, false));
  if (dataIO() == nullptr) ZWARN_OUT_OF_MEMORY;
  return dataIO;
}

zorbel::int32 DiscoverySession::DoInput(zorbel::AbstractGatewayMessageReceiver&, uint32) {
  zorbel::PacketDataIO* io = dynamic_cast<zorbel::PacketDataIO*>(GetDataIO()());
  if (io == nullptr) return -1;
  zorbel::uint8 buffer[kReceiveBufferSize];
  zorbel::int32 total = 0;
  // Datagrams beyond the limit stay in the socket for a later turn, so a flood cannot hold the
  // loop.
  for (uint32 n = 0; n < kMaxDatagramsPerTurn; n++) {
    zorbel::IPAddressAndPort sender;
    const zorbel::int32 got = io->ReadFrom(buffer, sizeof(buffer), sender);
    if (got <= 0) break;  // nothing more waiting (or a failed read, which ends nothing here)
    total += got;
    const uint32 numBytes = static_cast<uint32>(got);
    // A 5000-byte datagram fills the buffer and reads as 4097 bytes, so it is refused; one of
    // exactly 4096 passes.
    if (numBytes > kMaxDatagramSize) {
      mOnRefused(sender, Describe(kTooLongText, kMaxDatagramSize));  // only its first part was read
      continue;
    }
    const zorbel::MessageRef query = zorbel::GetMessageFromPool(buffer, numBytes);
    if (query() == nullptr) {
      mOnRefused(sender, Describe(kNoMessageText, numBytes));
      continue;
    }
    zorbel::Queue<zorbel::MessageRef> answers;
    mOnQuery(*query(), sender, answers);
    for (uint32 i = 0; i < answers.GetNumItems(); i++) {
      const zorbel::ByteBufferRef flat = zorbel::FlattenToByteBuffer(*answers[i]());
      // A failed send is dropped; the remaining answers are still tried.
      if (flat()) (void)io->WriteTo(flat()->GetBuffer(), flat()->GetNumBytes(), sender);
    }
  }
  return total;
}

zorbel::ConstSocketRef DiscoverySession::MakeSocket(zorbel::uint16 port, const zorbel::Queue<zorbel::IPAddress>& groups,
                                                    String& retError) {
  zorbel::ConstSocketRef socket = zorbel::CreateUDPSocket();
  zorbel::status_t r = socket() ? zorbel::BindUDPSocket(socket, port, nullptr, nullptr, true) : zorbel::kIOError;
  // DoInput reads until nothing is waiting, so a blocking socket would stall the loop there.
  if (r.IsOK()) r = zorbel::SetSocketBlockingEnabled(socket, false);
  if (r.IsError()) {
    retError = String("cannot bind the discovery port (") + r.GetText() + ")";
    return zorbel::ConstSocketRef();
  }
  for (uint32 i = 0; i < groups.GetNumItems(); i++) {
    r = zorbel::AddSocketToMulticastGroup(socket, groups[i]);
    if (r.IsError()) {
      retError = String("cannot join ") + groups[i].ToString() + " (" + r.GetText() + ")";
      return zorbel::ConstSocketRef();
    }
  }
  return socket;
}

}  // namespace zonegramsim
