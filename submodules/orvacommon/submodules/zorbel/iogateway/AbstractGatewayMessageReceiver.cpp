#include "iogateway/AbstractGatewayMessageReceiver.h"

#include "system/TimeUtilityFunctions.h"

namespace zorbel {

void AbstractGatewayMessageReceiver::AfterMessageReceivedFromGateway(const MessageRef&, void*) {}

void AbstractGatewayMessageReceiver::BeginMessageReceivedFromGatewayBatch() {}

void AbstractGatewayMessageReceiver::EndMessageReceivedFromGatewayBatch() {}

void AbstractGatewayMessageReceiver::DeliverMessageFromGateway(const MessageRef& msg, void* userData) {
  if (mInputCallCount.IsInBatch() && !mInBatch) {
    mInBatch = true;
    BeginMessageReceivedFromGatewayBatch();
  }
  MessageReceivedFromGateway(msg, userData);
  AfterMessageReceivedFromGateway(msg, userData);
}

void AbstractGatewayMessageReceiver::BeginInputCall() {
  if (!mInputCallCount.IsInBatch()) mInputSliceEndsAt = GetSliceClockMicros() + mInputSliceMicros;
  mInputCallCount.Increment();
}

bool AbstractGatewayMessageReceiver::IsInputSliceOver() const {
  return mInputCallCount.IsInBatch() && (GetSliceClockMicros() >= mInputSliceEndsAt);
}

bool AbstractGatewayMessageReceiver::WasInputSliceUsedUp() const { return GetSliceClockMicros() >= mInputSliceEndsAt; }

void AbstractGatewayMessageReceiver::EndInputCall() {
  if (mInputCallCount.Decrement() && mInBatch) {
    // Cleared first: an input call made from inside the End callback then opens a batch of its
    // own instead of joining the one being closed.
    mInBatch = false;
    EndMessageReceivedFromGatewayBatch();
  }
}

}  // namespace zorbel
