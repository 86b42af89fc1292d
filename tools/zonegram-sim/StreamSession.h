// zonegramsim::StreamSession: one TCP session of a client: it decodes the framed Messages of every
// encoding the channel reads, hands them to the simulator and sends the simulator's answers as
// plain frames.
//
// Made by a StreamSessionFactory for each accepted connection. Its opening and its end are told
// to its listener once each. A broken stream, or a client that leaves more than the session's
// outgoing byte limit unread, ends only this session (the server's loop closes it). A Message whose
// work outlasts the session's input slice is finished in the next slices before anything more of
// the client is read. Lives on the simulator's loop thread.
#ifndef ZONEGRAMSIM_STREAMSESSION_H
#define ZONEGRAMSIM_STREAMSESSION_H

#include "reflector/AbstractReflectSession.h"

namespace zonegramsim {

class IStreamSessionListener;

class StreamSession : public zorbel::AbstractReflectSession {
 public:
  /** Largest frame body a session accepts, and the most a compressed body may inflate to; a
   *  bigger one breaks the stream. */
  static constexpr zorbel::uint32 kMaxIncomingFrameBytes = 16 * 1024 * 1024;

  /** maxOutgoingBytes: what the session's outgoing queue may hold (its gateway's limit). */
  StreamSession(IStreamSessionListener& listener, zorbel::uint32 channel, zorbel::uint32 maxOutgoingBytes);

  zorbel::uint32 GetChannel() const { return mChannel; }
  /** The client's address ("::1"); known once the session is open. */
  const zorbel::String& GetPeer() const { return mPeer; }

  zorbel::status_t AttachedToServer() override;
  void AboutToDetachFromServer() override;
  /** The framed channel, its frames (and what they inflate to) bounded by kMaxIncomingFrameBytes
   *  and its queue by the outgoing byte limit. */
  zorbel::AbstractMessageIOGatewayRef CreateGateway() override;
  void MessageReceivedFromGateway(const zorbel::MessageRef& msg, void* userData) override;
  /** Unfinished work first; the client's next bytes only once it is done within the slice. */
  zorbel::int32 DoInput(zorbel::AbstractGatewayMessageReceiver& receiver, zorbel::uint32 maxBytes) override;
  /** Also while the work of a Message is unfinished. */
  bool HasPendingInput() const override;

 private:
  IStreamSessionListener& mListener;
  const zorbel::uint32 mChannel;
  const zorbel::uint32 mMaxOutgoingBytes;
  zorbel::String mPeer;
  bool mOpened;
  bool mWorkPending;  // the last Message's work outlasted its slice
};

}  // namespace zonegramsim

#endif
