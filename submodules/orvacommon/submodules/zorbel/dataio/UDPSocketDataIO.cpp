/*
 * Exchanges datagrams over one socket and fans each Write out over a queue of destinations. The
 * constructor seeds the queue with one entry, the setters replace its contents, and Write passes
 * the entries one by one to WriteTo. ReadFrom stores the sender in the base class field that
 * GetSourceOfLastReadPacket returns.
 */
#include "dataio/UDPSocketDataIO.h"

#include "net/SocketFunctions.h"
#include "util/DefaultObject.h"

namespace zorbel {

UDPSocketDataIO::UDPSocketDataIO(const ConstSocketRef& socket, bool blocking)
    : mSocket(socket), mBlocking(true), mMaxPacketSize(kMaxPacketSize) {
  if (SetSocketBlockingEnabled(mSocket, blocking).IsOK()) mBlocking = blocking;
  (void)mDestinations.AddTail(IPAddressAndPort());  // the connected peer
}

UDPSocketDataIO::~UDPSocketDataIO() { Shutdown(); }

const IPAddressAndPort& UDPSocketDataIO::GetPacketSendDestination() const {
  // The result is a reference, so the empty case needs an object that outlives the call.
  return mDestinations.HasItems() ? mDestinations.Head() : GetDefaultObject<IPAddressAndPort>();
}

status_t UDPSocketDataIO::SetPacketSendDestination(const IPAddressAndPort& destination) {
  // Shrinking to one entry never needs memory: the queue keeps room for three inline.
  mDestinations.Clear();
  return mDestinations.AddTail(destination);
}

status_t UDPSocketDataIO::SetPacketSendDestinations(const Queue<IPAddressAndPort>& destinations) {
  // The copy is filled first, so running out of memory leaves the current destinations unchanged.
  Queue<IPAddressAndPort> copy;
  ZRETURN_ON_ERROR(copy.AddTailMulti(destinations));
  mDestinations.SwapContents(copy);
  return kOK;
}

int32 UDPSocketDataIO::ReadFrom(void* buffer, uint32 size, IPAddressAndPort& retSource) {
  IPAddress sender;
  uint16 senderPort = 0;
  const int32 ret = ReceiveDatagram(mSocket, buffer, size, mBlocking, &sender, &senderPort);
  retSource = IPAddressAndPort(sender, senderPort);
  // Read passes this very field as retSource; for direct callers of ReadFrom, this line is what
  // updates it.
  mLastPacketSource = retSource;
  return ret;
}

int32 UDPSocketDataIO::WriteTo(const void* bytes, uint32 size, const IPAddressAndPort& destination) {
  return SendDatagram(mSocket, bytes, size, mBlocking, destination.GetIPAddress(), destination.GetPort());
}

int32 UDPSocketDataIO::Write(const void* bytes, uint32 size) {
  bool anyFailed = false, anySucceeded = false;
  int32 largest = 0;
  // A failed destination does not stop the loop; later ones still get the datagram.
  for (uint32 i = 0; i < mDestinations.GetNumItems(); i++) {
    const int32 r = WriteTo(bytes, size, mDestinations[i]);
    if (r < 0) {
      anyFailed = true;
    } else {
      anySucceeded = true;
      if (r > largest) largest = r;
    }
  }
  // Results of -1, 0 and 100 give 100; -1 and 0 give 0, since would-block counts as success here.
  return (anyFailed && !anySucceeded) ? -1 : largest;
}

void UDPSocketDataIO::Shutdown() { mSocket.Reset(); }

}  // namespace zorbel
