/*
 * The gateway turns incoming bytes into Messages, and each one calls mOnSignal without being
 * looked at, so a signal carries no data.
 */
#include "SignalSession.h"

#include <new>

#include "iogateway/SignalMessageIOGateway.h"

namespace zonegramsim {

zorbel::AbstractMessageIOGatewayRef SignalSession::CreateGateway() {
  zorbel::AbstractMessageIOGatewayRef gateway(new (std::nothrow) zorbel::SignalMessageIOGateway());
  if (gateway() == nullptr) ZWARN_OUT_OF_MEMORY;
  return gateway;
}

void SignalSession::MessageReceivedFromGateway(const zorbel::MessageRef&, void*) { mOnSignal(); }

}  // namespace zonegramsim
