/*
 * Passes one client's Messages to the listener and holds back further input while the listener is
 * still working on one. When StreamMessageReceived returns false, mWorkPending is set and the
 * input slice ends. Later DoInput calls go to ContinueStreamWork until it returns true, and
 * HasPendingInput stays true meanwhile, even if the client sends nothing more.
 */
#include "StreamSession.h"

#include "IStreamSessionListener.h"
#include "iogateway/MessageIOGateway.h"
#include "net/SocketFunctions.h"

namespace zonegramsim {

StreamSession::StreamSession(IStreamSessionListener& listener, zorbel::uint32 channel, zorbel::uint32 maxOutgoingBytes)
    : mListener(listener), mChannel(channel), mMaxOutgoingBytes(maxOutgoingBytes), mOpened(false), mWorkPending(false) {}

zorbel::status_t StreamSession::AttachedToServer() {
  ZRETURN_ON_ERROR(AbstractReflectSession::AttachedToServer());
  // The address as it is: the log names loopback peers as such.
  mPeer = zorbel::FormatIPAddress(zorbel::GetPeerIPAddress(GetSessionReadSelectSocket(), false));
  // Set only once the base class has attached: after a failure there, the listener hears of
  // neither an opening nor an end.
  mOpened = true;
  mListener.StreamSessionOpened(*this);
  return zorbel::kOK;
}

void StreamSession::AboutToDetachFromServer() {
  if (mOpened) {
    // Cleared before the call, so that a repeated detach or a late Message no longer reaches the
    // listener.
    mOpened = false;
    mListener.StreamSessionClosed(*this);
  }
  AbstractReflectSession::AboutToDetachFromServer();
}

zorbel::AbstractMessageIOGatewayRef StreamSession::CreateGateway() {
  zorbel::AbstractMessageIOGatewayRef gateway = AbstractReflectSession::CreateGateway();
  zorbel::MessageIOGateway* framed = dynamic_cast<zorbel::MessageIOGateway*>(gateway());
  if (framed) {
    framed->SetMaxIncomingMessageSize(kMaxIncomingFrameBytes);
    framed->SetMaxInflatedMessageSize(kMaxIncomingFrameBytes);
  }
  if (gateway()) gateway()->SetMaxOutgoingBytes(mMaxOutgoingBytes);
  return gateway;
}

void StreamSession::MessageReceivedFromGateway(const zorbel::MessageRef& msg, void*) {
  if ((msg() == nullptr) || !mOpened || mListener.StreamMessageReceived(*this, msg)) return;
  // Nothing more of the client before this work is done.
  mWorkPending = true;
  EndInputSlice();
}

zorbel::int32 StreamSession::DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) {
  if (!mWorkPending) return AbstractReflectSession::DoInput(receiver, maxBytes);
  zorbel::GatewayInputCallGuard call(receiver);  // one slice for the work and what may follow it
  // A session that is no longer open drops its unfinished work here without asking the listener.
  mWorkPending = mOpened && !mListener.ContinueStreamWork(*this);
  if (mWorkPending || receiver.IsInputSliceOver()) return 0;
  return AbstractReflectSession::DoInput(receiver, maxBytes);
}

bool StreamSession::HasPendingInput() const { return mWorkPending || AbstractReflectSession::HasPendingInput(); }

}  // namespace zonegramsim
