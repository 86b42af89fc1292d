/*
 * Turns arriving bytes into null-Message deliveries, while output merely empties the queue.
 */
#include "iogateway/SignalMessageIOGateway.h"

namespace zorbel {

namespace {
constexpr uint32 kLargestInt32 = 0x7FFFFFFF;
}

int32 SignalMessageIOGateway::DoOutputImplementation(uint32 maxBytes) {
  ClearOutgoingMessages();
  return static_cast<int32>((maxBytes > kLargestInt32) ? kLargestInt32 : maxBytes);
}

int32 SignalMessageIOGateway::DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) {
  DataIO* dataIO = GetDataIO()();
  if (dataIO == nullptr) return -1;
  uint8 scratch[kMaxBytesPerRead];
  // One call makes one read, so 600 waiting bytes need at least three calls and give at least
  // three signals.
  const int32 numRead = dataIO->Read(scratch, (maxBytes < kMaxBytesPerRead) ? maxBytes : kMaxBytesPerRead);
  // Zero or an error goes back unchanged, with no signal.
  if (numRead < 1) return numRead;
  receiver.DeliverMessageFromGateway(mSignalMessage, nullptr);
  return numRead;
}

}  // namespace zorbel
