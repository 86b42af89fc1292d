// A network transmitter for fuzzers of the gateway stacks: it takes every Message a gateway sends
// towards the system and drops it, is always ready, and names no request keys. Lives on the
// fuzzer's one thread.
#ifndef FUZZ_ORVACOMMON_DISCARDINGTRANSMITTER_H
#define FUZZ_ORVACOMMON_DISCARDINGTRANSMITTER_H

#include "glue/INetworkTransmitter.h"
#include "message/Message.h"

namespace fuzzsupport {

class DiscardingTransmitter : public orvacommon::INetworkTransmitter {
 public:
  void UndoGroupBegun(zorbel::uint32) override {}
  zorbel::status_t SendMessageToServer(const zorbel::MessageRef& m, zorbel::uint32) override {
    return m() ? zorbel::kOK : zorbel::kBadArgument;
  }
  void UndoGroupEnded(zorbel::uint32) override {}
  bool IsReadyToSend(zorbel::uint32) override { return true; }
  void SetPendingUndoTitle(const zorbel::String&) override {}
  void RequestDataGeneration(zorbel::uint32) override {}
  zorbel::String GetRequestKeyText(zorbel::uint32, const orvacommon::IControlPointAddressSet*,
                                   const orvacommon::IControlPointValueSet*,
                                   const orvacommon::IControlPointValueSet*, const zorbel::String&) override {
    return zorbel::String();
  }
};

}  // namespace fuzzsupport

#endif
