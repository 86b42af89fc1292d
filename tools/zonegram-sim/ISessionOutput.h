// zonegramsim::ISessionOutput: how the protocol services answer the sessions they serve.
//
// The Simulator implements it: it logs each Message, drops it while the system is silent and
// queues it on the session. Called on the simulator's loop thread.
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

  /** Answers a '!Pc9' (a ping, a keep-alive or a "sub_src" bracket) with a '!Pr5' of the same
   *  fields, unless keep-alives are switched off and it is one. */
  virtual void AnswerPing(zorbel::uint32 sessionID, const zorbel::Message& ping) = 0;

  /** The session sent something the system does not take (what says what); the first refusal of
   *  each session is logged at the warning level with the peer's address. */
  virtual void ReportRefusal(zorbel::uint32 sessionID, const zorbel::String& what) = 0;
};

}  // namespace zonegramsim

#endif
