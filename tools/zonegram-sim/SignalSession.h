// zonegramsim::SignalSession: a session on one end of a wake-up socket pair that calls a function
// each time bytes arrive (the bytes themselves are dropped).
//
// The simulator's loop learns through one that someone asked it to stop (from another thread or a
// signal handler). Lives on the thread of its server's loop.
#ifndef ZONEGRAMSIM_SIGNALSESSION_H
#define ZONEGRAMSIM_SIGNALSESSION_H

#include <functional>

#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class SignalSession : public zorbel::AbstractReflectSession {
 public:
  explicit SignalSession(std::function<void()> onSignal) : mOnSignal(std::move(onSignal)) {}

  /** A zorbel::SignalMessageIOGateway. */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

 private:
  std::function<void()> mOnSignal;
};

}  // namespace zonegramsim

#endif
