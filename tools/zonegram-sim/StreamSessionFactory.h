// zonegramsim::StreamSessionFactory: the accept factory of one of the simulator's TCP ports: each
// connection it accepts gets a StreamSession of its channel.
//
// Lives on the simulator's loop thread.
#ifndef ZONEGRAMSIM_STREAMSESSIONFACTORY_H
#define ZONEGRAMSIM_STREAMSESSIONFACTORY_H

#include "reflector/ReflectSessionFactory.h"

namespace zonegramsim {

class IStreamSessionListener;

class StreamSessionFactory : public zorbel::ReflectSessionFactory {
 public:
  /** Sessions of the channel, told to the listener, with that outgoing byte limit. */
  StreamSessionFactory(IStreamSessionListener& listener, zorbel::uint32 channel, zorbel::uint32 maxOutgoingBytes)
      : mListener(listener), mChannel(channel), mMaxOutgoingBytes(maxOutgoingBytes) {}

  zorbel::AbstractReflectSessionRef CreateSession(const zorbel::String& clientAddressText,
                                                  const zorbel::IPAddressAndPort& acceptedAt) override;

 private:
  IStreamSessionListener& mListener;
  const zorbel::uint32 mChannel;
  const zorbel::uint32 mMaxOutgoingBytes;
};

}  // namespace zonegramsim

#endif
