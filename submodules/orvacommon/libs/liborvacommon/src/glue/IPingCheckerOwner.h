// orvacommon::IPingCheckerOwner: what a ping checker may ask of the TCP session that started it.
//
// The connection session that found its system by name starts a PingCheckerSession when its TCP
// connection has gone quiet; the checker answers back through these two calls only. Both run on
// the connection thread, inside the checker's own event-loop calls.
#ifndef ORVACOMMON_GLUE_IPINGCHECKEROWNER_H
#define ORVACOMMON_GLUE_IPINGCHECKEROWNER_H

namespace orvacommon {

class IPingCheckerOwner {
 public:
  virtual ~IPingCheckerOwner() {}

  /** With false: the system answered, the owner ends its checker and re-arms its keep-alive. */
  virtual void SetPingCheckerActive(bool active) = 0;

  /** The system did not answer in time (or the checker is being taken away while still bound):
   *  the owner closes its TCP connection, reports the loss and reconnects by its own rules. */
  virtual void ForceDisconnect() = 0;
};

}  // namespace orvacommon

#endif
