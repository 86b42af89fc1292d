// zonegramsim::IStreamSessionListener: what the simulator hears of its TCP sessions: each one's
// opening, every Message it decodes and its end.
//
// The work a Message causes is served in the session's input slices (see
// zorbel::AbstractGatewayMessageReceiver), so that one client's large request cannot hold the loop
// away from the other sessions: work that is not done when the session's slice is over stays
// unfinished, and the session hears nothing more of its client until ContinueStreamWork says it is
// done. The Simulator implements it. Called on the simulator's loop thread, from inside the loop.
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
  /** One Message of the session, in the order it came: true when its work is done, false when
   *  the session's input slice ended first. */
  virtual bool StreamMessageReceived(StreamSession& session, const zorbel::MessageRef& msg) = 0;
  /** Goes on with the unfinished work of the session's last Message, within the session's input
   *  slice: true once it is done. */
  virtual bool ContinueStreamWork(StreamSession& session) = 0;
  /** The session is leaving the loop; once for each session reported opened, never for another. */
  virtual void StreamSessionClosed(StreamSession& session) = 0;
};

}  // namespace zonegramsim

#endif
