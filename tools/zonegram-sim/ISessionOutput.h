// zonegramsim::ISessionOutput: how the protocol services answer the sessions they serve.
//
// The Simulator implements it: it logs each Message, drops it while the system is silent and
// hands it to the worker thread that holds the session. Called on the simulator's loop thread.
#ifndef ZONEGRAMSIM_ISESSIONOUTPUT_H
#define ZONEGRAMSIM_ISESSIONOUTPUT_H

#include "message/Message.h"
#include "util/String.h"

namespace zonegramsim {

class ISessionOutput {
 public:
  virtual ~ISessionOutput() {}

  /** Queues msg for the session (nothing when the session has gone); msg is not changed later. */
  virtual void SendToSession(zorbel::uint32 sessionID, const zorbel::MessageRef& msg) = 0;

  /** The session sent something the system does not take (what says what); the first refusal of
   *  each session is logged at the warning level with the peer's address. */
  virtual void ReportRefusal(zorbel::uint32 sessionID, const zorbel::String& what) = 0;
};

}  // namespace zonegramsim

#endif
