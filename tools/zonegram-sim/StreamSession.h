// zonegramsim::StreamSession: one TCP session of a client, on a worker thread: it decodes the framed
// Messages of every encoding the channel reads, reports them to the simulator and sends the
// simulator's answers as plain frames.
//
// Lives on its worker's thread. Its opening and its end are reported exactly once each (the end
// also when it never opened), so that the simulator can count the worker's sessions.
#ifndef ZONEGRAMSIM_STREAMSESSION_H
#define ZONEGRAMSIM_STREAMSESSION_H

#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class SessionWorker;

class StreamSession : public zorbel::AbstractReflectSession {
 public:
  StreamSession(SessionWorker& worker, zorbel::uint32 channel, const zorbel::String& peer);

  zorbel::status_t AttachedToServer() override;
  void AboutToDetachFromServer() override;
  /** The framed channel, with frames bounded by SessionWorker::kMaxIncomingFrameBytes. */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;

  /** The end report, unless one went already (for a session that could not be added). */
  void ReportClosed();

 private:
  SessionWorker& mWorker;
  const zorbel::uint32 mChannel;
  const zorbel::String mPeer;
  bool mClosedReported;
};

}  // namespace zonegramsim

#endif
