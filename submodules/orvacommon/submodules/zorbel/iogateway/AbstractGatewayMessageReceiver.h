// zorbel::AbstractGatewayMessageReceiver: the interface through which a gateway hands received
// Messages to its owner (every session is one), with the batch protocol around them.
//
// Batch protocol: whoever runs an input call for a receiver brackets it with BeginInputCall and
// EndInputCall (GatewayInputCallGuard does both). A gateway delivers every Message through
// DeliverMessageFromGateway, which opens a batch (BeginMessageReceivedFromGatewayBatch) before the
// first Message delivered inside an input call; the outermost EndInputCall closes it
// (EndMessageReceivedFromGatewayBatch). So all Messages of one input call form one batch, nested
// input calls do not split it, and a call that delivers nothing opens none.
//
// Input slice: the outermost input call also starts a slice (kInputSliceMicros unless the owner
// set another length, SetInputSliceMicros). A gateway stops
// delivering once the slice is over (IsInputSliceOver) and keeps what it has read for the next
// call, so that one peer's input (its Messages and the work they cause) cannot hold an event loop
// away from the other sessions. A receiver whose own work on a Message does not fit the slice
// ends it (EndInputSlice), so that nothing more is delivered before that work is done. Outside an
// input call no slice runs: a gateway called without one delivers all it can.
//
// Used on the thread of the event loop that owns the receiver; nothing here locks.
#ifndef ZORBEL_IOGATEWAY_ABSTRACTGATEWAYMESSAGERECEIVER_H
#define ZORBEL_IOGATEWAY_ABSTRACTGATEWAYMESSAGERECEIVER_H

#include "message/Message.h"
#include "util/NestCount.h"

namespace zorbel {

class AbstractGatewayMessageReceiver {
 public:
  /** Length of the input slice (microseconds of the slice clock, GetSliceClockMicros). */
  static constexpr uint64 kInputSliceMicros = 8000;

  AbstractGatewayMessageReceiver() : mInBatch(false), mInputSliceMicros(kInputSliceMicros), mInputSliceEndsAt(0) {}
  virtual ~AbstractGatewayMessageReceiver() {}

  /** One received Message (a signal gateway delivers a null one); userData is the gateway's
   *  argument, null for the gateways of this library. */
  virtual void MessageReceivedFromGateway(const MessageRef& msg, void* userData) = 0;

  /** Called right after MessageReceivedFromGateway for the same Message. */
  virtual void AfterMessageReceivedFromGateway(const MessageRef& msg, void* userData);

  /** The first Message of an input call is about to arrive. */
  virtual void BeginMessageReceivedFromGatewayBatch();

  /** The outermost input call that delivered Messages has ended. */
  virtual void EndMessageReceivedFromGatewayBatch();

  /** The gateways' delivery step: opens the batch when inside an input call and not yet open, then
   *  MessageReceivedFromGateway and AfterMessageReceivedFromGateway. */
  void DeliverMessageFromGateway(const MessageRef& msg, void* userData);

  /** Raises the input-call count for an input call run for this receiver; the outermost call
   *  starts a new input slice. */
  void BeginInputCall();

  /** Lowers it; when the outermost call ends with a batch open, closes the batch. */
  void EndInputCall();

  bool IsInBatch() const { return mInBatch; }
  /** Nesting depth of the input calls running now (0 outside them). */
  uint32 GetInputCallDepth() const { return mInputCallCount.GetCount(); }

  /** Inside an input call: whether its slice is used up (or was ended). Always false outside one. */
  bool IsInputSliceOver() const;

  /** Ends the current input slice at once: the gateway delivers nothing more in this call. */
  void EndInputSlice() { mInputSliceEndsAt = 0; }

  /** Whether the last input slice ran out (or was ended): also after its input call is over. */
  bool WasInputSliceUsedUp() const;

  /** The length of the slices that the next outermost input calls start (the event loop shortens
   *  them while busy sessions wait for their turns). */
  void SetInputSliceMicros(uint64 micros) { mInputSliceMicros = micros; }
  uint64 GetInputSliceMicros() const { return mInputSliceMicros; }

 private:
  bool mInBatch;
  NestCount mInputCallCount;
  uint64 mInputSliceMicros;
  uint64 mInputSliceEndsAt;  // slice clock; 0: ended
};

/** Brackets one input call for a receiver (the receiver must outlive the guard). */
class GatewayInputCallGuard {
 public:
  explicit GatewayInputCallGuard(AbstractGatewayMessageReceiver& receiver) : mReceiver(receiver) {
    mReceiver.BeginInputCall();
  }
  ~GatewayInputCallGuard() { mReceiver.EndInputCall(); }
  GatewayInputCallGuard(const GatewayInputCallGuard&) = delete;
  GatewayInputCallGuard& operator=(const GatewayInputCallGuard&) = delete;

 private:
  AbstractGatewayMessageReceiver& mReceiver;
};

}  // namespace zorbel

#endif
