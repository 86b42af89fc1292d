#include "StreamSession.h"

#include "SessionWorker.h"
#include "iogateway/MessageIOGateway.h"

namespace zonegramsim {

StreamSession::StreamSession(SessionWorker& worker, zorbel::uint32 channel, const zorbel::String& peer)
    : mWorker(worker), mChannel(channel), mPeer(peer), mClosedReported(false) {}

zorbel::status_t StreamSession::AttachedToServer() {
  ZRETURN_ON_ERROR(AbstractReflectSession::AttachedToServer());
  mWorker.Report(kSessionOpenedReport, GetSessionID(), zorbel::MessageRef(), mChannel, &mPeer);
  return zorbel::kOK;
}

void StreamSession::AboutToDetachFromServer() {
  ReportClosed();
  AbstractReflectSession::AboutToDetachFromServer();
}

void StreamSession::ReportClosed() {
  if (mClosedReported) return;
  mClosedReported = true;
  mWorker.Report(kSessionClosedReport, GetSessionID());
}

zorbel::AbstractMessageIOGatewayRef StreamSession::CreateGateway() {
  zorbel::AbstractMessageIOGatewayRef gateway = AbstractReflectSession::CreateGateway();
  zorbel::MessageIOGateway* framed = dynamic_cast<zorbel::MessageIOGateway*>(gateway());
  if (framed) framed->SetMaxIncomingMessageSize(SessionWorker::kMaxIncomingFrameBytes);
  return gateway;
}

void StreamSession::MessageReceivedFromGateway(const zorbel::MessageRef& msg, void*) {
  if (msg()) mWorker.Report(kSessionMessageReport, GetSessionID(), msg);
}

}  // namespace zonegramsim
