// zonegramsim::IStreamSessionListener: what the simulator hears of its TCP sessions: each one's
// opening, every Message it decodes and its end.
//
// The Simulator implements it. Called on the simulator's loop thread, from inside the loop.
#ifndef ZONEGRAMSIM_ISTREAMSESSIONLISTENER_H
#define ZONEGRAMSIM_ISTREAMSESSIONLISTENER_H

#include "message/Message.h"

namespace zonegramsim {

class StreamSession;

class IStreamSessionListener {
 public:
  virtual ~IStreamSessionListener() {}

  /** The session is attached and reads from now on. */
  virtual void StreamSessionOpened(StreamSession& session) = 0;
  /** One Message of the session, in the order it came. */
  virtual void StreamMessageReceived(StreamSession& session, const zorbel::Message& msg) = 0;
  /** The session is leaving the loop; once for each session reported opened, never for another. */
  virtual void StreamSessionClosed(StreamSession& session) = 0;
};

}  // namespace zonegramsim

#endif
