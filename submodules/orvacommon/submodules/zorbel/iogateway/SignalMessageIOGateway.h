// zorbel::SignalMessageIOGateway: a gateway that carries no Messages, only "something arrived".
//
// Every read that finds bytes on the DataIO (at most 256 per input call, discarded) becomes one
// delivery of a null Message to the receiver; queued Messages are thrown away unsent. The worker
// threads' manager sessions read their wake-up socket through one: the owner writes a byte when it
// queues work, and the delivery tells the session to drain its Message queue.
//
// Used on the thread of its session's event loop; nothing here locks.
#ifndef ZORBEL_IOGATEWAY_SIGNALMESSAGEIOGATEWAY_H
#define ZORBEL_IOGATEWAY_SIGNALMESSAGEIOGATEWAY_H

#include "iogateway/AbstractMessageIOGateway.h"

namespace zorbel {

class SignalMessageIOGateway : public AbstractMessageIOGateway {
 public:
  /** Largest number of bytes one input call reads. */
  static constexpr uint32 kMaxBytesPerRead = 256;

  SignalMessageIOGateway() = default;

  bool HasBytesToOutput() const override { return false; }

 protected:
  /** Drops every queued Message and answers the budget as written: the largest int32 for a budget
   *  that does not fit (an unlimited budget would otherwise read as the failure value -1). */
  int32 DoOutputImplementation(uint32 maxBytes) override;

  /** Reads and discards up to min(maxBytes, 256) bytes; when it got some, delivers one signal.
   *  -1 without a DataIO; otherwise the read's result. */
  int32 DoInputImplementation(AbstractGatewayMessageReceiver& receiver, uint32 maxBytes) override;

 private:
  MessageRef mSignalMessage;  // stays null: the signal carries no content
};

typedef Ref<SignalMessageIOGateway> SignalMessageIOGatewayRef;

}  // namespace zorbel

#endif
